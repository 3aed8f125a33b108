"""The pinyin course map "Lesson": 77 lesson nodes on nine pages in three stages; the stage edges
are the controller's content widths."""
import math

from scene_parts import image, text

STAGE_EDGES = [0, 5179, 10227, 14747]
STAGE_PAGES = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]
STAGE_LESSONS = [(1, 26), (27, 52), (53, 77)]
STAGE_COLOURS = ["#BFEAFFFF", "#FFE3A8FF", "#D9CCFFFF"]
PAGE_HEIGHT = 1080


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


def arrow(name, right):
    return {"name": name, "anchorMin": [1 if right else 0, 0.5], "anchorMax": [1 if right else 0, 0.5],
            "position": [-110 if right else 110, 0], "size": [140, 140], "rotation": 0 if right else 180,
            "components": [image("#FFFFFFFF", sprite="arrow"), {"type": "Button"}]}


def lesson_scene():
    content_path = "LessonController/Canvas/Scroll View/Viewport/Content"
    pages = []
    for stage, page_numbers in enumerate(STAGE_PAGES):
        left, right = STAGE_EDGES[stage], STAGE_EDGES[stage + 1]
        width = (right - left) / len(page_numbers)
        first, last = STAGE_LESSONS[stage]
        ids = list(range(first, last + 1))
        per_page = math.ceil(len(ids) / len(page_numbers))
        for i, page in enumerate(page_numbers):
            name = "Page%d" % page
            # Every page of a stage starts at the stage's left edge plus its share; the content moves
            # to x 0 at each stage switch, so positions are relative to the stage.
            page_node = {"name": name, "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                         "position": [i * width, 0], "size": [width, 0],
                         "components": [image(STAGE_COLOURS[stage], False)], "children": []}
            chunk = ids[i * per_page:(i + 1) * per_page]
            for k, n in enumerate(chunk):
                class_id = "l00py%03d" % n
                x = 160 + k * (width - 320) / max(1, len(chunk) - 1) if len(chunk) > 1 else width / 2
                y = 260 * math.sin((n - 1) * 0.9)
                page_node["children"].append(lesson_node(class_id, x, y, "%s/%s/%s" % (content_path, name, class_id)))
            if (page, "NextStage") in [(3, "NextStage"), (6, "NextStage")]:
                page_node["children"].append(arrow("NextStage", True))
            if page in (4, 7):
                page_node["children"].append(arrow("BackStage", False))
            pages.append(page_node)
    scroll = {"name": "Scroll View", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "components": [{"type": "ScrollRect", "content": {"ref": content_path},
                              "viewport": {"ref": "LessonController/Canvas/Scroll View/Viewport"},
                              "horizontal": True, "vertical": False}],
              "children": [{"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1],
                            "components": [image("#00000000")],
                            "children": [{"name": "Content", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                          "pivot": [0, 0.5], "size": [STAGE_EDGES[1], 0], "children": pages}]}]}
    head = {"name": "HeadPortrait", "anchorMin": [0, 1], "anchorMax": [0, 1], "position": [110, -110],
            "size": [140, 140], "components": [image("#FFFFFFFF", sprite="home"), {"type": "Button"}]}
    # The controller's object is the canvas root, so that the map it keeps across a lesson is
    # drawn again when the kept object is shown.
    canvas = {"name": "Canvas", "anchorMin": [0, 0], "anchorMax": [1, 1],
              "components": [image("#9ED8FFFF", False)], "children": [scroll, head]}
    return {"nodes": [{"name": "LessonController",
                       "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                                      {"type": "BaseLessonController"}],
                       "children": [canvas]}]}
