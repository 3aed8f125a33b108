"""The main menu "Home": the subject wheel with one island per subject."""
from scene_parts import image, text


ISLANDS = [("IslandsRz", "识字", "island_rz", "Sz"), ("IslandsPy", "拼音", "island_py", "Py"),
           ("IslandsSx", "数学", "island_sx", None), ("IslandsSw", "思维", "island_sw", None),
           ("IslandsYy", "英语", "island_yy", None)]


def home_scene():
    islands = []
    for name, label, art, lesson in ISLANDS:
        content_components = [{"type": "IslandsC", "lesson": lesson}] if lesson else []
        islands.append({
            "name": name, "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [520, 420], "active": False,
            "children": [{"name": "content", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": content_components,
                          "children": [
                              {"name": "islands", "anchorMin": [0, 0], "anchorMax": [1, 1],
                               "components": [image("#FFFFFFFF", sprite=art), {"type": "Button"}],
                               "children": [{"name": "Title", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                             "position": [0, -100], "size": [280, 120],
                                             "components": [text(label, 84)]}]},
                              {"name": "sign", "anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-20, -40],
                               "size": [120, 120], "components": [image("#FFFFFFFF", sprite="sign")]}]}]})
    wheel = {"name": "Ball", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "position": [0, -1000],
             "size": [2800, 2800], "components": [image("#FFFFFFFF", sprite="wheel"), {"type": "BallRotateC"}],
             "children": [{"name": "circle", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "children": islands}]}
    canvas = {"name": "Canvas",
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                             image("#CFEFFFFF", False)],
              "children": [wheel]}
    return {"nodes": [canvas]}
