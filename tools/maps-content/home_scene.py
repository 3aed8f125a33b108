"""The main menu "Home": a sky over a little round world, the subject wheel with one island per
subject, the sign that turns the wheel and the four menu buttons."""
from home_figures import FOLDER, figure_size
from scene_parts import image, parent_window, text, web_view

# name, title, picture, title plate colour, lesson of the island's figures
ISLANDS = [("IslandsRz", "识字", "home_island_rz", "#FF5A5AFF", "Sz"),
           ("IslandsPy", "拼音", "home_island_py", "#FFB23DFF", "Py"),
           ("IslandsSx", "数学", "home_island_sx", "#3D7FE9FF", None),
           ("IslandsSw", "思维", "home_island_sw", "#8C5BE0FF", None),
           ("IslandsYy", "英语", "home_island_yy", "#1FA58CFF", None)]

# Figures on the islands: name, position on the island, whether a tap plays it.
FIGURES = {
    "Py": [("a", (-330, 120), False), ("o", (-150, 150), False), ("e", (30, 120), False),
           ("bear", (260, 170), False)],
    "Sz": [("worm1", (-300, 90), True), ("ball", (-120, 80), False), ("rocket", (20, 170), True),
           ("missile", (170, 110), False), ("spaceman", (320, 150), True), ("shi", (-330, 330), False),
           ("zi", (330, 360), False)],
}
EDU_BUTTONS = {"IslandsSx": "buttonSx", "IslandsSw": "buttonSw", "IslandsYy": "buttonEn"}
WHEEL_PATH = "Canvas/Ball"
MENU = [("ActivityButton", "activity", "活动", (0, 1), (110, -110)),
        ("SettingsButton", "settings", "家长", (1, 1), (-110, -110)),
        ("Customer", "customer", "客服", (1, 1), (-290, -110)),
        ("JuBao", "jubao", "举报", (1, 1), (-470, -110))]


def centred(name, position, size, components, children=None, **extra):
    n = {"name": name, "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": list(position),
         "size": list(size), "components": components}
    if children:
        n["children"] = children
    n.update(extra)
    return n


def figure(name, position, tappable, starting="idle"):
    graphic = {"type": "SkeletonGraphic", "skeletonDataAsset": "%s/%s" % (FOLDER, name),
               "startingAnimation": starting, "startingLoop": True}
    if not tappable:
        graphic["raycastTarget"] = False
    components = [graphic] + ([{"type": "Button", "transition": "None"}] if tappable else [])
    return centred(name, position, figure_size(name), components)


def island(name, label, art, plate, lesson):
    content_components = [{"type": "IslandsC", "lesson": lesson}] if lesson else []
    title = centred("Title", (0, -190), (440, 160), [image(plate, False, "home_plate")],
                    [{"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text(label, 110)]}])
    island_children = [title]
    if name in EDU_BUTTONS:
        # At the foot of the island, right of its name: well clear of the letters and shapes on
        # its top, also when the island leans at the side of the wheel.
        island_children.append(centred("Go", (300, -290), (150, 150), [image("#FFFFFFFF", False, "home_play")]))
    content_children = [
        {"name": "islands", "anchorMin": [0, 0], "anchorMax": [1, 1],
         "components": [image("#FFFFFFFF", sprite=art), {"type": "Button"}], "children": island_children}]
    content_children += [figure(*f) for f in FIGURES.get(lesson, [])]
    content_children.append(figure("sign", (600, 100), True))
    return centred(name, (0, 0), (1000, 840),
                   [], [{"name": "content", "anchorMin": [0, 0], "anchorMax": [1, 1],
                         "components": content_components, "children": content_children}], active=False)


def menu_button(name, art, label, anchor, position):
    components = [image("#FFFFFFFF", sprite="home_btn_" + art), {"type": "Button"}]
    if name == "Customer":
        components.append({"type": "VerifyMode"})
    return {"name": name, "anchorMin": list(anchor), "anchorMax": list(anchor), "position": list(position),
            "size": [150, 150], "components": components,
            "children": [{"name": "Label", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, -24],
                          "size": [160, 44], "components": [text(label, 32, "#22577AFF")]}]}


def sky():
    clouds = [((0.24, 1), (0, -130), (300, 150)), ((0.66, 1), (0, -230), (380, 190)),
              ((0.9, 1), (0, -420), (260, 130)), ((0.06, 1), (0, -440), (240, 120))]
    nodes = [{"name": "Sky", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [image("#FFFFFFFF", False, "home_sky")]},
             {"name": "Sun", "anchorMin": [0, 1], "anchorMax": [0, 1], "position": [330, -150], "size": [240, 240],
              "components": [image("#FFFFFFFF", False, "home_sun")]}]
    for i, (anchor, position, size) in enumerate(clouds):
        nodes.append({"name": "Cloud%d" % (i + 1), "anchorMin": list(anchor), "anchorMax": list(anchor),
                      "position": list(position), "size": list(size), "components": [image("#FFFFFFFF", False, "home_cloud")]})
    return nodes


def home_scene():
    islands = [island(*i) for i in ISLANDS]
    refs = {field: {"ref": "%s/circle/%s/content/islands" % (WHEEL_PATH, name)} for name, field in EDU_BUTTONS.items()}
    # The wheel is drawn smaller than its own units, so that the tilted neighbours show at the sides of the screen.
    wheel = {"name": "Ball", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, -299], "scale": [0.6, 0.6],
             "size": [2300, 2300],
             "components": [image("#FFFFFFFF", sprite="home_planet"), dict({"type": "BallRotateC"}, **refs)],
             "children": [{"name": "circle", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "children": islands}]}
    menu = {"name": "MenuGroup", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "children": [menu_button(*m) for m in MENU] + [parent_window()]}
    canvas = {"name": "Canvas",
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1}],
              "children": sky() + [wheel, menu]}
    holder = {"name": "ContentHolder", "components": [{"type": "ContentC"}]}
    return {"nodes": [canvas, holder, web_view()]}
