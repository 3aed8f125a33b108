"""The pinyin course map "Lesson": 77 lesson nodes on nine pages in three stages (a meadow with
goats, a desert with a train and a mummy, a night in space), stepping stones from each lesson to
the next, the drifting clouds, and the buttons along the top. The stage edges are the
controller's content widths."""
import math

from scene_parts import image, text

STAGE_EDGES = [0, 5179, 10227, 14747]
STAGE_PAGES = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]
STAGE_LESSONS = [(1, 26), (27, 52), (53, 77)]
# Each stage's ground, one drawing per page; the desert's ground is the backdrop behind the map.
STAGE_GROUNDS = ["map_meadow", None, "map_moon_ground"]
# The desert's lessons sit higher, clear of the railway along the bottom.
STAGE_LIFT = [(0, 260), (70, 220), (0, 260)]
PAGE_HEIGHT = 1080
NODE_RADIUS = 95
STONE_STEP = 70
GROUND_OVERSHOOT = 400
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
            {"name": "ProgressBar", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, -30],
             "size": [170, 30],
             "components": [image("#FFFFFFFF", False),
                            {"type": "ProgressBar", "ProgressTransform": {"ref": path + "/ProgressBar/Fill"},
                             "Text": {"ref": path + "/ProgressBar/Label"}}],
             "children": [
                 {"name": "Fill", "anchorMin": [0, 0], "anchorMax": [0, 1], "components": [image("#4CC66BFF", False)]},
                 {"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text("", 20, "#333333FF")]},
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


def stage_pages(stage):
    width, layout = stage_layout(stage)
    pages = []
    for i, page in enumerate(STAGE_PAGES[stage]):
        name = "Page%d" % page
        pages.append({"name": name, "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                      "position": [i * width, 0], "size": [width, 0], "children": []})
    ground = STAGE_GROUNDS[stage]
    if ground:
        # All of a stage's ground lies on its first page, under every later page's stones and nodes;
        # the outer pieces reach past the stage's ends for the scroll view's overshoot.
        last = len(pages) - 1
        for i in range(len(pages)):
            left = i * width - (GROUND_OVERSHOOT if i == 0 else 1)
            right = (i + 1) * width + (GROUND_OVERSHOOT if i == last else 1)
            pages[0]["children"].append({
                "name": "Ground%d" % (i + 1), "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                "position": [round(left, 2), 0], "size": [round(right - left, 2), 0],
                "components": [image("#FFFFFFFF", False, ground)]})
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
    # Both layers hang from the bottom edge of the map (the content's pivot), so the desert keeps
    # to the bottom of the screen on any shape; the train runs along the middle of bgFollow.
    rails = [{"name": "Rails%d" % (k + 1), "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
              "position": [-500 + k * 1000, -76], "size": [1000, 24], "components": [image("#FFFFFFFF", False, "map_rails")]}
             for k in range(7)]
    follow = {"name": "bgFollow", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [0, 324],
              "children": [centred("Sand", [2524, -117], [7048, 370], [image("#FFFFFFFF", False, "map_sand")])] + rails +
                          [centred("Train", [-1900, 0], [760, 260], [dict(figure("map_train", "idle"), raycastTarget=False)],
                                   active=False)]}
    hills = {"name": "bg", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [3600, PAGE_HEIGHT],
             "active": False, "components": [image("#FFFFFFFF", False, "map_dunes")], "children": [follow]}
    clouds = {"name": "Clouds", "anchorMin": [0, 0], "anchorMax": [1, 1]}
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
                            "children": [{"name": "Content", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                          "pivot": [0, 0], "size": [STAGE_EDGES[1], 0], "children": pages}]}]}
    head = {"name": "HeadPortrait", "anchorMin": [0, 1], "anchorMax": [0, 1], "position": [110, -110],
            "size": [140, 140], "components": [image("#FFFFFFFF", sprite="home"), {"type": "Button"}]}
    buttons = [corner_button("CardButton", "map_card", [0, 1], 280, (160, 140)),
               corner_button("SettingsButton", "map_settings", [1, 1], -110),
               corner_button("ActivityButton", "map_activity", [1, 1], -270),
               corner_button("CustomerButton", "map_customer", [1, 1], -430)]
    # The card panel's place; the panel itself comes with its own screen.
    card_panel = {"name": "PyCardPanel", "anchorMin": [0, 0], "anchorMax": [1, 1], "active": False}
    sky = {"name": "Sky", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [image("#FFFFFFFF", False, "map_sky_day")]}
    # The controller's object is the canvas root, so that the map it keeps across a lesson is
    # drawn again when the kept object is shown.
    canvas = {"name": "Canvas", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "children": [sky, backdrop(), scroll, head] + buttons + [card_panel]}
    controller = {"type": "BaseLessonController",
                  "SettingsButton": ref(CANVAS + "/SettingsButton"), "ActivityButton": ref(CANVAS + "/ActivityButton"),
                  "CustomerButton": ref(CANVAS + "/CustomerButton"),
                  "goats": [ref(CONTENT + "/Page2/Goats/Goat1"), ref(CONTENT + "/Page2/Goats/Goat2")],
                  "cloud": ref(BACKDROP), "smsky": "Maps/map_sky_night", "xdsky": "Maps/map_sky_day",
                  "bg": ref(CANVAS + "/Sky"), "pyCardTransform": ref(CANVAS + "/PyCardPanel"),
                  "pyCardButton": ref(CANVAS + "/CardButton")}
    return {"nodes": [{"name": CONTROLLER,
                       "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                                      controller],
                       "children": [canvas]}]}
