"""The pinyin course map "Lesson": 77 lesson nodes on nine pages in three stages (a meadow with
goats, a desert with a train and a mummy, a night in space), stepping stones from each lesson to
the next, the drifting clouds, and the buttons along the top. The stage edges are the
controller's content widths.

The map is a band of the reference height across the middle of the screen, so that every picture
keeps its shape on any screen: a screen of another shape shows more sky above the band and more
ground below it."""
import math

from pinyin_cards import card_panel as pinyin_card_panel
from scene_parts import image, parent_window, text, web_view

STAGE_EDGES = [0, 5179, 10227, 14747]
STAGE_PAGES = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]
STAGE_LESSONS = [(1, 26), (27, 52), (53, 77)]
# Each stage's ground, one drawing per page; the desert's ground is the backdrop behind the map.
STAGE_GROUNDS = ["map_meadow", None, "map_moon_ground"]
# The colour at each ground's lower edge, which carries on below the band on taller screens.
GROUND_FILLS = {"map_meadow": "#58B03CFF", "map_moon_ground": "#8463D1FF"}
SAND_FILL = "#FFBE55FF"
# How far the ground reaches below the band: more than any screen shape shows.
UNDERGROUND = 4000
# The clouds keep below the buttons along the top edge.
BUTTON_STRIP = 200
# The desert's lessons sit higher, clear of the railway along the bottom.
STAGE_LIFT = [(0, 260), (70, 220), (0, 260)]
PAGE_HEIGHT = 1080
NODE_RADIUS = 95
STONE_STEP = 70
CONTROLLER = "LessonController"
CANVAS = CONTROLLER + "/Canvas"
CONTENT = CANVAS + "/Scroll View/Viewport/Content"
BACKDROP = CANVAS + "/Backdrop"


def ref(path):
    return {"ref": path}


def centred(name, position, size, components, **extra):
    node = {"name": name, "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": position, "size": size,
            "components": components}
    node.update(extra)
    return node


def figure(data, animation):
    return {"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/%s_SkeletonData" % data,
            "startingAnimation": animation, "startingLoop": True}


def lesson_node(class_id, x, y, path):
    number = str(int(class_id[-3:]))
    return {
        "name": class_id, "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "position": [x, y], "size": [150, 150],
        "components": [image("#FFFFFFFF", sprite="node"), {"type": "LButton"}],
        "children": [
            {"name": "Effect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [220, 220], "z": -1,
             "components": [image("#FFFFFFFF", False, "effect")]},
            {"name": "Letter", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, 6], "size": [104, 104],
             "components": [image("#FFFFFFFF", False, "letter")],
             "children": [{"name": "Number", "anchorMin": [0, 0], "anchorMax": [1, 1],
                           "components": [text(number, 64, "#E2582BFF")]}]},
            {"name": "Lock", "anchorMin": [1, 0], "anchorMax": [1, 0], "position": [-22, 22], "size": [64, 64],
             "components": [image("#FFFFFFFF", False, "lock")]},
            # The star of a completed lesson, on the disc's upper right, where the lock never is.
            {"name": "Done", "anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-18, -18], "size": [76, 76],
             "components": [image("#FFFFFFFF", False, "done")]},
            {"name": "ProgressBar", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, -36],
             "size": [210, 44],
             "components": [image("#FFFFFFFF", False),
                            {"type": "ProgressBar", "ProgressTransform": {"ref": path + "/ProgressBar/Fill"},
                             "Text": {"ref": path + "/ProgressBar/Label"}}],
             "children": [
                 {"name": "Fill", "anchorMin": [0, 0], "anchorMax": [0, 1], "components": [image("#4CC66BFF", False)]},
                 {"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text("", 30, "#333333FF")]},
             ]},
        ],
    }


# How high each stage arrow sits: clear of the first or last lesson of its stage, of the buttons
# along the top and of the desert's train.
ARROW_HEIGHTS = {(0, "NextStage"): -380, (1, "BackStage"): 200, (1, "NextStage"): -180, (2, "BackStage"): -380}


def arrow(name, right, y):
    return {"name": name, "anchorMin": [1 if right else 0, 0.5], "anchorMax": [1 if right else 0, 0.5],
            "position": [-110 if right else 110, y], "size": [160, 160], "rotation": 0 if right else 180,
            "components": [image("#FFFFFFFF", sprite="map_arrow"), {"type": "Button"}]}


def stage_layout(stage):
    """Where each lesson of the stage sits: (class id, page, x on the page, y)."""
    left, right = STAGE_EDGES[stage], STAGE_EDGES[stage + 1]
    pages = STAGE_PAGES[stage]
    width = (right - left) / len(pages)
    first, last = STAGE_LESSONS[stage]
    ids = list(range(first, last + 1))
    per_page = math.ceil(len(ids) / len(pages))
    lift, swing = STAGE_LIFT[stage]
    out = []
    for i, page in enumerate(pages):
        chunk = ids[i * per_page:(i + 1) * per_page]
        for k, n in enumerate(chunk):
            x = 160 + k * (width - 320) / max(1, len(chunk) - 1) if len(chunk) > 1 else width / 2
            out.append(("l00py%03d" % n, i, x, lift + swing * math.sin((n - 1) * 0.9)))
    return width, out


def stones(a, b, width):
    """Stepping stones from lesson a to lesson b, on a's page, clear of both discs."""
    ax, ay = a[1] * width + a[2], a[3]
    bx, by = b[1] * width + b[2], b[3]
    length = math.hypot(bx - ax, by - ay)
    free = length - 2 * NODE_RADIUS
    count = max(1, int(free // STONE_STEP))
    out = []
    for s in range(count):
        t = (NODE_RADIUS + free * (s + 0.5) / count) / length
        out.append([ax + (bx - ax) * t - a[1] * width, ay + (by - ay) * t])
    return out


# The space stage's planets and rockets stand apart from the ground drawing, each where it covers
# no lesson, stone or arrow and stays clear of the buttons along the top. Name, picture, size, the
# heights its middle may take.
MOON_DECOR = {"Planet": ("map_planet", (272, 152), (150, PAGE_HEIGHT / 2 - BUTTON_STRIP - 76)),
              "Rocket": ("map_rocket", (168, 208), (-PAGE_HEIGHT / 2 + 104 + 40, -220))}
MOON_PAGES = {7: ["Planet", "Rocket"], 8: ["Planet"], 9: ["Rocket"]}
DECOR_CLEARANCE = 30


def node_box(x, y):
    """What a lesson node covers: its glow, its disc and the progress bar under it (centre, size)."""
    top, bottom = y + 110, y - NODE_RADIUS + 20 - 36 - 22
    return (x, (top + bottom) / 2, 220, top - bottom)


def gap(a, b):
    """The free space between two boxes (centre x, centre y, width, height); negative when they overlap."""
    dx = abs(a[0] - b[0]) - (a[2] + b[2]) / 2
    dy = abs(a[1] - b[1]) - (a[3] + b[3]) / 2
    return max(dx, dy)


def place_decor(page_left, width, size, heights, obstacles):
    """The free place on the page (centre in stage units) farthest from every obstacle."""
    best = None
    w, h = size
    x = page_left + w / 2 + 40
    while x <= page_left + width - w / 2 - 40:
        y = heights[0]
        while y <= heights[1]:
            box = (x, y, w, h)
            room = min(gap(box, o) for o in obstacles)
            if best is None or room > best[0]:
                best = (room, x, y)
            y += 8
        x += 8
    if best is None or best[0] < DECOR_CLEARANCE:
        raise SystemExit("no free place for a decoration on the page at %d" % page_left)
    return best[1], best[2]


def stage_pages(stage):
    width, layout = stage_layout(stage)
    pages = []
    for i, page in enumerate(STAGE_PAGES[stage]):
        name = "Page%d" % page
        pages.append({"name": name, "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                      "position": [i * width, 0], "size": [width, 0], "children": []})
    ground = STAGE_GROUNDS[stage]
    if ground:
        # All of a stage's ground lies on its first page, under every later page's stones and nodes:
        # one picture a page at the picture's own shape (a unit of overlap hides the seams), one more
        # past each end for the scroll view's overshoot, and under them the ground's own colour
        # reaching down past the bottom of any screen.
        n = len(pages)
        pages[0]["children"].append({
            "name": "Underground", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 1],
            "position": [round(-width, 2), 1], "size": [round(width * (n + 2), 2), UNDERGROUND],
            "components": [image(GROUND_FILLS[ground], False)]})
        for i in range(-1, n + 1):
            pages[0]["children"].append({
                "name": "Ground%d" % (i + 2), "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                "position": [round(i * width - 1, 2), 0], "size": [round(width + 2, 2), 0],
                "components": [image("#FFFFFFFF", False, ground)]})
    if stage == 2:
        obstacles = [node_box(i * width + x, y) for _, i, x, y in layout]
        for a, b in zip(layout, layout[1:]):
            obstacles += [(a[1] * width + at[0], at[1], 44, 30) for at in stones(a, b, width)]
        obstacles.append((110, ARROW_HEIGHTS[(2, "BackStage")], 160, 160))
        for i, page in enumerate(STAGE_PAGES[stage]):
            for name in MOON_PAGES[page]:
                picture, size, heights = MOON_DECOR[name]
                x, y = place_decor(i * width, width, size, heights, obstacles)
                obstacles.append((x, y, size[0], size[1]))
                pages[i]["children"].append({
                    "name": name, "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "position": [round(x - i * width, 1), y],
                    "size": list(size), "components": [image("#FFFFFFFF", False, picture)]})
    for a, b in zip(layout, layout[1:]):
        for k, at in enumerate(stones(a, b, width)):
            pages[a[1]]["children"].append({
                "name": "Stone", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "position": [round(at[0], 1), round(at[1], 1)],
                "size": [44, 30], "components": [image("#FFFFFFFF", False, "map_stone")]})
    for class_id, i, x, y in layout:
        name = pages[i]["name"]
        pages[i]["children"].append(lesson_node(class_id, round(x, 2), round(y, 2), "%s/%s/%s" % (CONTENT, name, class_id)))
    if stage < 2:
        pages[-1]["children"].append(arrow("NextStage", True, ARROW_HEIGHTS[(stage, "NextStage")]))
    if stage > 0:
        pages[0]["children"].append(arrow("BackStage", False, ARROW_HEIGHTS[(stage, "BackStage")]))
    return pages


def goats():
    # Goat 1 starts mirrored at the right end of their walk, facing goat 0.
    return {"name": "Goats", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, 110], "children": [
        centred("Goat1", [-350, 0], [240, 170], [figure("map_goat", "daiji"), {"type": "Button", "transition": "None"}]),
        centred("Goat2", [400, -20], [240, 170], [figure("map_goat", "daiji"), {"type": "Button", "transition": "None"}], scale=[-1, 1, 1]),
    ]}


def mummy():
    # Its walk runs from the right edge of its page to 3000 units left of it.
    return {"name": "Mummy", "anchorMin": [1, 0], "anchorMax": [1, 0], "position": [-1050, 150], "size": [160, 240],
            "components": [figure("map_mummy", "idle"), {"type": "Button", "transition": "None"}]}


def backdrop():
    # Both layers hang from the bottom edge of the map's band (the content's pivot), so the desert
    # stays under the lessons on any shape; the train runs along the middle of bgFollow.
    rails = [{"name": "Rails%d" % (k + 1), "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
              "position": [-500 + k * 1000, -76], "size": [1000, 24], "components": [image("#FFFFFFFF", False, "map_rails")]}
             for k in range(7)]
    follow = {"name": "bgFollow", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [0, 324],
              "children": [centred("Sand", [2524, -117], [7048, 370], [image("#FFFFFFFF", False, "map_sand")])] + rails +
                          [centred("Train", [-1900, 0], [760, 260], [dict(figure("map_train", "idle"), raycastTarget=False)],
                                   active=False)]}
    # The sand carries on below the band, under the sand the train runs on; the hills move at a
    # third of the map's speed, so the fill reaches well past both of their ends.
    under = {"name": "Underground", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 1],
             "position": [-2000, 1], "size": [7600, UNDERGROUND], "components": [image(SAND_FILL, False)]}
    hills = {"name": "bg", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [3600, PAGE_HEIGHT],
             "active": False, "components": [image("#FFFFFFFF", False, "map_dunes")], "children": [under, follow]}
    # The clouds cross the sky below the buttons along the top: the group is the viewport without
    # that strip at the top and as much at the bottom, so its middle is the strip's height lower.
    clouds = {"name": "Clouds", "anchorMin": [0, 0], "anchorMax": [1, 1], "position": [0, -BUTTON_STRIP],
              "size": [0, -2 * BUTTON_STRIP]}
    return {"name": "Backdrop", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "components": [{"type": "Cloud", "cloudGroup": ref(BACKDROP + "/Clouds"),
                            "viewport": ref(CANVAS + "/Scroll View/Viewport"), "content": ref(CONTENT),
                            "cloudTexture2D": "Maps/map_cloud", "train": ref(BACKDROP + "/bg/bgFollow/Train"),
                            "mummy": ref(CONTENT + "/Page5/Mummy"), "bg": ref(BACKDROP + "/bg"),
                            "bgFollow": ref(BACKDROP + "/bg/bgFollow")}],
            "children": [clouds, hills]}


def corner_button(name, sprite, corner, x, size=(140, 140)):
    return {"name": name, "anchorMin": corner, "anchorMax": corner, "position": [x, -110], "size": list(size),
            "components": [image("#FFFFFFFF", sprite=sprite), {"type": "Button"}]}


def lesson_scene():
    pages = []
    for stage in range(3):
        pages += stage_pages(stage)
    pages[1]["children"].append(goats())
    pages[4]["children"].append(mummy())
    scroll = {"name": "Scroll View", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "components": [{"type": "ScrollRect", "content": ref(CONTENT),
                              "viewport": ref(CANVAS + "/Scroll View/Viewport"),
                              "horizontal": True, "vertical": False}],
              "children": [{"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1],
                            "components": [image("#00000000")],
                            "children": [{"name": "Content", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                                          "pivot": [0, 0], "position": [0, -PAGE_HEIGHT / 2],
                                          "size": [STAGE_EDGES[1], PAGE_HEIGHT], "children": pages}]}]}
    head = {"name": "HeadPortrait", "anchorMin": [0, 1], "anchorMax": [0, 1], "position": [110, -110],
            "size": [140, 140], "components": [image("#FFFFFFFF", sprite="home"), {"type": "Button"}]}
    buttons = [corner_button("CardButton", "map_card", [0, 1], 280, (160, 140)),
               corner_button("SettingsButton", "map_settings", [1, 1], -110),
               corner_button("ActivityButton", "map_activity", [1, 1], -270),
               corner_button("CustomerButton", "map_customer", [1, 1], -430)]
    card_panel = pinyin_card_panel()
    manager = card_panel["components"][1]
    manager["_selectGroup"] = ref(CANVAS + "/PyCardPanel/SelectGroup")
    manager["_cardGroup"] = ref(CANVAS + "/PyCardPanel/CardGroupList")
    sky = {"name": "Sky", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [image("#FFFFFFFF", False, "map_sky_day")]}
    # The controller's object is the canvas root, so that the map it keeps across a lesson is
    # drawn again when the kept object is shown.
    canvas = {"name": "Canvas", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "children": [sky, backdrop(), scroll, head] + buttons + [card_panel, parent_window()]}
    controller = {"type": "BaseLessonController",
                  "SettingsButton": ref(CANVAS + "/SettingsButton"), "ActivityButton": ref(CANVAS + "/ActivityButton"),
                  "CustomerButton": ref(CANVAS + "/CustomerButton"),
                  "goats": [ref(CONTENT + "/Page2/Goats/Goat1"), ref(CONTENT + "/Page2/Goats/Goat2")],
                  "cloud": ref(BACKDROP), "smsky": "Maps/map_sky_night", "xdsky": "Maps/map_sky_day",
                  "bg": ref(CANVAS + "/Sky"), "pyCardTransform": ref(CANVAS + "/PyCardPanel"),
                  "pyCardButton": ref(CANVAS + "/CardButton"), "ParentWindow": ref(CANVAS + "/ParentWindow")}
    return {"nodes": [{"name": CONTROLLER,
                       "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                                      controller],
                       "children": [canvas]},
                      web_view()]}
