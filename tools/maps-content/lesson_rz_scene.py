"""The literacy course map "LessonRz": a meadow under a sky, one page per textbook unit, the 946
lesson balls winding along it (each with its character, or "测" on a test), 300 trees, flowers,
balloons and stars, and the menu around it: home, the volume selector, the word cards, the arrows
back to the next lesson and the grown-ups' buttons. The map itself is a template of its own
(Prefabs/LessonRzContent), built into the scroll view when the screen starts, and so is the guide
hand (Prefabs/FingerHint).

Node x in the map: volume 1's node p at 300 + 150 (p - 1), volume 2's at 54660 + 150 (p - 357), so
the first node of volume 2 stands 500 units from the left edge when the map is at -54160."""
import math

from scene_parts import image, parent_window, text, web_view
from textbook import build_table

BAND = 1080
SPACING = 150
VOLUME2_FIRST = 357
VOLUME2_X = 54660
NODE_SIZE = 130
DECORATIONS = 300
# The decorations by name, drawn from these shared figures in turn.
DECOR_FIGURES = ["rz_tree", "rz_flower", "rz_balloon", "rz_star", "rz_flower", "rz_tree"]
CANVAS = "Canvas"
MENU = CANVAS + "/MenuGroup"
DIALOG = CANVAS + "/SzDialog"


def ref(path):
    return {"ref": path}


def box(name, anchor, position, size, components=None, children=None, **extra):
    n = {"name": name, "anchorMin": anchor, "anchorMax": anchor, "position": position, "size": size}
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    n.update(extra)
    return n


def centred(name, position, size, components=None, children=None, **extra):
    return box(name, [0.5, 0.5], position, size, components, children, **extra)


def node_x(p):
    return 300 + SPACING * (p - 1) if p < VOLUME2_FIRST else VOLUME2_X + SPACING * (p - VOLUME2_FIRST)


def node_y(p):
    # A winding path through the middle of the band.
    return round(-40 + 190 * math.sin(p * 0.42), 1)


def lesson_node(p, label):
    test = label == "测"
    return {
        "name": "l00sz%03d" % p, "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "size": [NODE_SIZE, NODE_SIZE],
        "components": [image("#00000000"), {"type": "RzButton"}],
        "children": [
            centred("Background", [0, 0], [NODE_SIZE, NODE_SIZE], children=[
                centred("ball", [0, 0], [NODE_SIZE, NODE_SIZE], [{"type": "SkeletonGraphic",
                                                                  "skeletonDataAsset": "Anim/rz_node_SkeletonData",
                                                                  "initialSkinName": "ce2" if test else "hui2"}])]),
            centred("Bone", [0, 0], [NODE_SIZE, NODE_SIZE], [{"type": "BoneFollower", "followBoneRotation": False,
                                                             "boneName": "guadiance" if test else "guadian"}],
                    [centred("Text", [0, 0], [110, 90], [text(label, 64 if not test else 56, "#FFFFFFFF")])]),
            box("ProgressBar", [0.5, 0], [0, -26], [180, 40],
                [image("#FFFFFFFF", False), {"type": "ProgressBar2", "progressColor": [0.25, 0.75, 0.35, 1],
                                             "backgroundColor": [1, 1, 1, 1]}],
                [{"name": "Progress", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "size": [180, 0],
                  "components": [image("#4CC66BFF", False)]},
                 {"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text("", 26, "#333333FF")]}],
                active=False),
        ],
    }


def pages(volumes):
    """One page per unit; a page starts half a step before its first node."""
    out = []
    p = 0
    number = 0
    for units in volumes:
        for name, data in units:
            number += 1
            first = p + 1
            last = p + len(data)
            left = node_x(first) - SPACING / 2
            width = node_x(last) - node_x(first) + SPACING
            children = [{"name": "Ground", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                         "position": [0, 0], "size": [4, 420], "components": [image("#FFFFFFFF", False, "rz_ground")]}]
            for k, ch in enumerate(data):
                q = first + k
                node = lesson_node(q, "测" if ch == "#" else ch)
                node["position"] = [round(node_x(q) - left, 1), node_y(q)]
                children.append(node)
            out.append({"name": "Page%d" % number, "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                        "position": [left, 0], "size": [width, 0], "children": children})
            p = last
    return out


def decorate(page_list, total_width):
    """Spreads the decorations evenly along the map, each on the page it stands over: balloons and
    stars in the sky where the path dips, trees and flowers on the meadow below it, always clear of
    the balls and of the buttons along the top edge."""
    step = total_width / DECORATIONS
    for i in range(DECORATIONS):
        x = step * (i + 0.5)
        # The page it stands over, or the one before a gap.
        page = page_list[0]
        for pg in page_list:
            if pg["position"][0] <= x:
                page = pg
        p = max(1, min(946, round((x - 300) / SPACING) + 1 if x < VOLUME2_X - SPACING
                       else round((x - VOLUME2_X) / SPACING) + VOLUME2_FIRST))
        path = node_y(p)
        # A figure's y is its foot (its middle for a star); the balls are 130 high.
        if path < -60:
            figure = "rz_balloon" if i % 2 else "rz_star"
            y = min(path + 120, 170) if figure == "rz_balloon" else min(path + 200, 250)
        else:
            figure = "rz_tree" if i % 3 == 0 else "rz_flower"
            y = max(path - (320 if figure == "rz_tree" else 220), -470)
        page["children"].insert(1, {
            "name": "Decoration%d" % (i + 1), "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
            "position": [round(x - page["position"][0], 1), round(y, 1)], "size": [120, 120],
            "components": [{"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/%s_SkeletonData" % figure,
                            "startingAnimation": "animation", "startingLoop": True, "raycastTarget": False}]})


def map_content():
    volumes = build_table()
    page_list = pages(volumes)
    width = node_x(946) + 300
    decorate(page_list, width)
    # Before the second book's first lesson, where the selector's jump shows it: a sign.
    first2 = page_list[len(volumes[0])]
    first2["children"].append(
        box("Volume2Sign", [0, 0.5], [round(VOLUME2_X - 200 - first2["position"][0], 1), 300], [300, 110],
            [image("#FFB627FF", False)],
            [{"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text("第二册", 60)]}]))
    # The meadow's lower part runs under every page, past both ends and through the gap between the
    # volumes, and on below the band for taller screens; the pages' hills stand on it.
    meadow = {"name": "Meadow", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 1], "position": [-2000, 330],
              "size": [width + 4000, 330 + 4000], "components": [image("#5DB33AFF", False)]}
    hills = {"name": "Hills", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [-2000, 0],
             "size": [2000 + 230, 420], "components": [image("#FFFFFFFF", False, "rz_ground")]}
    gap_left = page_list[len(volumes[0]) - 1]["position"][0] + page_list[len(volumes[0]) - 1]["size"][0] - 2
    gap = dict(hills, name="HillsBetween", position=[gap_left, 0],
               size=[page_list[len(volumes[0])]["position"][0] - gap_left + 2, 420])
    tail = dict(hills, name="HillsAfter", position=[width - 302, 0], size=[2302, 420])
    content = {"name": "Content", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0], "position": [0, -BAND / 2],
               "size": [width, BAND], "children": [meadow, hills, gap, tail] + page_list}
    return {"nodes": [content]}


def finger_hint():
    return {"nodes": [{"name": "FingerHint", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [140, 160],
                       "components": [{"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/rz_hand_SkeletonData",
                                       "startingAnimation": "idle", "raycastTarget": False},
                                      {"type": "FingerHint"}],
                       "children": [centred("Light", [0, 0], [160, 160], [
                           {"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/rz_light_SkeletonData",
                            "raycastTarget": False}], z=-1)]}]}


def corner(name, sprite, anchor, x, y=-110, size=(140, 140), extra=None, **kw):
    comps = [image("#FFFFFFFF", sprite=sprite), {"type": "Button"}]
    return box(name, anchor, [x, y], list(size), comps + (extra or []), **kw)


def level_item(name, title, lock):
    icon_children = [centred("Location", [0, 70], [50, 64], [image("#FFFFFFFF", False, "rz_location")])]
    icon_children.append(centred("Lock", [30, -30], [60, 60], [image("#FFFFFFFF", False, "rz_lock")], active=lock))
    return centred(name, [0, 0], [280, 140], [image("#FFFFFFFF", sprite="rz_level_off"), {"type": "Button"}], [
        centred("Icon", [-80, 0], [100, 100], [image("#FFFFFFFF", False, "rz_icon_off")], icon_children),
        centred("Title", [50, 0], [160, 60], [image("#FFFFFFFF", False, "rz_title_off")],
                [{"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text(title, 38)]}])])


def level_menu():
    item1 = level_item("Item1", "第一册", False)
    item1["position"] = [-155, 0]
    item2 = level_item("Item2", "第二册", True)
    item2["position"] = [155, 0]
    sprites = {"backgroundSelectSprite": "Maps/rz_level_on", "backgroundUnselectSprite": "Maps/rz_level_off",
               "titleSelectSprite": "Maps/rz_title_on", "titleUnselectSprite": "Maps/rz_title_off",
               "titleSelectSprite1": "Maps/rz_title_on", "titleUnselectSprite1": "Maps/rz_title_off",
               "iconSelectSprite": "Maps/rz_icon_on", "iconUnselectSprite": "Maps/rz_icon_off"}
    return {"name": "LevelMenu", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [200, -200],
            "size": [0, 164], "active": False,
            "components": [image("#FFFFFFFF", sprite="rz_level_panel"), {"type": "RectMask2D"},
                           dict({"type": "SzLevelMenuC"}, **sprites)],
            # Anchored to the left edge, so the items stay put while the selector grows to its width.
            "children": [box("Background", [0, 0.5], [328, 0], [620, 150], children=[item1, item2]),
                         box("Close", [0, 1], [618, -36], [56, 56], [image("#FFFFFFFF", sprite="rz_close"), {"type": "Button"}])]}


def card_button():
    # The word card waits at the middle of the screen, hidden, until a lesson sends it here.
    card = centred("card", [0, 0], [160, 200], [image("#FFFFFFFF", False, "rz_card")])
    base = centred("base", [700, -430], [160, 200], children=[card], active=False)
    return box("CardButton", [0, 1], [430, -110], [150, 140],
               [{"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/rz_cardbutton_SkeletonData"}, {"type": "Button"}],
               [base])


def menu_group():
    arrows = [box("LeftButton", [0, 0.5], [110, 0], [140, 140], [image("#FFFFFFFF", sprite="rz_arrow"), {"type": "Button"}],
                  rotation=180, active=False),
              box("RightButton", [1, 0.5], [-110, 0], [140, 140], [image("#FFFFFFFF", sprite="rz_arrow"), {"type": "Button"}],
                  active=False)]
    return {"name": "MenuGroup", "anchorMin": [0, 0], "anchorMax": [1, 1], "children": [
        corner("BackButton", "rz_btn_back", [0, 1], 110),
        corner("LevelButton", "rz_btn_level", [0, 1], 270),
        card_button(),
        corner("SettingsButton", "map_settings", [1, 1], -110),
        corner("ActivityButton", "map_activity", [1, 1], -270),
        corner("Customer", "map_customer", [1, 1], -430),
    ] + arrows + [level_menu(), parent_window()]}


def dialog():
    def label(value, size, colour="#7A4A12FF"):
        return {"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [text(value, size, colour)]}

    row = box("MenuItem", [0.5, 1], [0, -39], [300, 70], children=[
        box("Background", [0.5, 0.5], [30, 0], [240, 64], [image("#FFFFFFFF", sprite="rz_row")],
            [dict(label("", 34), name="Title")]),
        box("Star", [0, 0.5], [32, 0], [64, 64], [image("#FFFFFFFF", False, "rz_star_off")],
            [dict(label("", 26, "#7A4A12FF"), name="Num")])], active=False)
    unit_list = centred("MenuScrollView", [-180, -120], [320, 420],
                        [image("#00000000"), {"type": "ScrollRect", "horizontal": False, "vertical": True,
                                                      "content": ref(DIALOG + "/MenuScrollView/Viewport/Content"),
                                                      "viewport": ref(DIALOG + "/MenuScrollView/Viewport")},
                         {"type": "LeftMenuC", "starEnableSprite": "Maps/rz_star_on", "starDisableSprite": "Maps/rz_star_off",
                          "menuItem": ref(DIALOG + "/MenuScrollView/MenuItem"),
                          "sinogramCardC": ref(DIALOG + "/SinogramCard")}],
                        [{"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1],
                          "components": [image("#00000000"), {"type": "RectMask2D"}],
                          "children": [{"name": "Content", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                        "size": [0, 0]}]},
                         row,
                         centred("tab1", [-80, 225], [150, 60], [image("#FFFFFFFF", sprite="rz_vol_tab"), {"type": "Button"}],
                                 [label("第一册", 32, "#FFFFFFFF")]),
                         centred("tab2", [80, 225], [150, 60], [image("#FFFFFFFF", sprite="rz_vol_tab"), {"type": "Button"}],
                                 [label("第二册", 32, "#FFFFFFFF")])])
    card = centred("Card", [0, 0], [130, 130], [image("#FFFFFFFF", sprite="rz_word"),
                                                {"type": "Button", "disabledColor": [0.45, 0.3, 0.2, 0.55]}],
                   [label("", 84, "#FFFFFFFF")])
    line = box("Line", [0.5, 1], [0, -75], [450, 150], children=[
        dict(card, name="Card1", position=[-150, 0]), dict(card, name="Card2", position=[0, 0]),
        dict(card, name="Card3", position=[150, 0])], active=False)
    grid = centred("SinogramCard", [260, -60], [480, 600], [{"type": "SinogramCardC", "line": ref(DIALOG + "/SinogramCard/Line")}], [
        {"name": "Scroll View", "anchorMin": [0, 0], "anchorMax": [1, 1],
         "components": [image("#00000000"), {"type": "ScrollRect", "horizontal": False, "vertical": True,
                                             "content": ref(DIALOG + "/SinogramCard/Scroll View/Viewport/Content"),
                                             "viewport": ref(DIALOG + "/SinogramCard/Scroll View/Viewport")}],
         "children": [{"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1],
                       "components": [image("#00000000"), {"type": "RectMask2D"}],
                       "children": [{"name": "Content", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                     "size": [0, 0]}]}]},
        line])
    groups = []
    for g in range(10):
        tiles = []
        for t in range(5):
            n = g * 5 + t + 1
            tiles.append(centred("Tile%d" % n, [-360 + t * 180, 0], [170, 170],
                                 [image("#FFFFFFFF", sprite="rz_tile_off"), {"type": "Button"}],
                                 [centred("Treasure", [0, 0], [130, 130], [image("#FFFFFFFF", False, "rz_treasure%d" % n)])]))
        groups.append(box("Group%d" % (g + 1), [0.5, 1], [0, -95 - 190 * g], [900, 180], children=tiles))
    treasures = centred("FrameBackground", [160, -40], [940, 680], children=[
        {"name": "Scroll View", "anchorMin": [0, 0], "anchorMax": [1, 1],
         "components": [image("#00000000"), {"type": "ScrollRect", "horizontal": False, "vertical": True,
                                             "content": ref(DIALOG + "/FrameBackground/Scroll View/Viewport/Content"),
                                             "viewport": ref(DIALOG + "/FrameBackground/Scroll View/Viewport")}],
         "children": [{"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1],
                       "components": [image("#00000000"), {"type": "RectMask2D"}],
                       "children": [{"name": "Content", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                     "size": [0, 190 * 10],
                                     "components": [{"type": "TreasureC", "backgroundEnableSprite": "Maps/rz_tile_on",
                                                     "backgroundDisableSprite": "Maps/rz_tile_off"}],
                                     "children": groups}]}]}])
    # The tabs stand behind the panel's left edge; their words sit on the part that shows.
    def tab(name, y, words):
        words_box = {"name": "Label", "anchorMin": [0, 0], "anchorMax": [0.62, 1],
                     "components": [text(words, 40, "#FFFFFFFF")]}
        return centred(name, [-300, y], [240, 120], [image("#FFFFFFFF", sprite="rz_tab"), {"type": "Button"}], [words_box])
    return {"name": "SzDialog", "anchorMin": [0, 0], "anchorMax": [1, 1], "active": False,
            "components": [image("#00000099"), {"type": "SzDialogC",
                                                "treasureC": ref(DIALOG + "/FrameBackground/Scroll View/Viewport/Content")}],
            "children": [tab("Tab1", 230, "识字卡"), tab("Tab2", 70, "宝藏"),
                         centred("Panel", [160, -20], [1000, 860], [image("#FFFFFFFF", sprite="rz_dialog_panel")]),
                         centred("Title1", [160, 340], [600, 90], [text("我的识字卡", 60, "#E85D04FF")]),
                         centred("Title2", [160, 340], [600, 90], [text("我的宝藏", 60, "#E85D04FF")], active=False),
                         unit_list, grid, treasures,
                         centred("BackButton", [620, 380], [90, 90], [image("#FFFFFFFF", sprite="rz_close"), {"type": "Button"}])]}


def lesson_rz_scene():
    sky = {"name": "Sky", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [image("#FFFFFFFF", False, "rz_sky")]}
    # The viewport's left edge is its pivot, so the content's local x is its distance from that edge.
    scroll = {"name": "Scroll View", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "components": [{"type": "ScrollRect", "viewport": ref(CANVAS + "/Scroll View/Viewport"),
                              "horizontal": True, "vertical": False, "decelerationRate": 0.3}],
              "children": [{"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0, 0.5],
                            "components": [image("#00000000")]}]}
    controller = {"type": "LessonRzC", "szDialogC": ref(DIALOG), "mapContent": "Prefabs/LessonRzContent",
                  "fingerHint": "Prefabs/FingerHint"}
    return {"nodes": [{"name": CANVAS, "anchorMin": [0, 0], "anchorMax": [1, 1],
                       "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                                      controller],
                       "children": [sky, scroll, menu_group(), dialog()]},
                      web_view()]}
