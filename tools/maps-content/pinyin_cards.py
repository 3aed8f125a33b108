"""The pinyin card panel: the course's 77 lesson positions (test positions "ce"), the three card
groups, and the panel as a scene node with its tabs, its four card groups and its return button.
Its pictures are drawn by make_card_art.py, its figures written by make_skeletons.py."""

LESSON_NAMES = ("a o e ce i u v ce y w yi wu yu ce b p m f ce d t n l ce g k h ce j q x ce z c s zi ci si ce "
                "zh ch sh r zhi chi shi ri ce ai ei ui ce ao ou iu ce ie ve er ye yue ce an en in un vn yuan yin "
                "yun ce ang eng ing ong ying ce").split()
SHENGMU = "b p m f d t n l g k h j q x z c s zh ch sh r y w".split()
YUNMU = "a o e i u v ai ei ui ao ou iu ie ve er an en in un vn ang eng ing ong".split()
ZHENGTI = "yi wu yu zi ci si zhi chi shi ri ye yue yuan yin yun ying".split()
CARDS = [n for n in LESSON_NAMES if n != "ce"]
TABS = [("whole", "全部", CARDS), ("shengmu", "声母", SHENGMU), ("yunmu", "韵母", YUNMU), ("zhengti", "整体认读", ZHENGTI)]
# How a card's letters are written: "v" is ü.
def letters(name):
    return name.replace("v", "ü")


COLUMNS = 11
CARD = (130, 150)
STEP = (140, 160)


def _image(sprite=None, colour="#FFFFFFFF", raycast=True):
    c = {"type": "Image", "color": colour}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycastTarget"] = False
    return c


def _text(value, size, colour):
    return {"type": "Text", "text": value, "fontSize": size, "alignment": "MiddleCenter", "color": colour,
            "raycastTarget": False}


def card(name, x, y):
    # Child 0 shows the letters (grey until the lesson is done), child 1 the glow of a lit card.
    return {"name": name, "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "position": [x, y], "size": list(CARD),
            "components": [_image("CardImgs/cardback_gray"), {"type": "Button"}],
            "children": [
                {"name": "Letters", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [110, 70],
                 "components": [{"type": "SkeletonGraphic", "skeletonDataAsset": "Anim/gray_SkeletonData",
                                 "initialSkinName": name, "raycastTarget": False}]},
                {"name": "Glow", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [160, 160], "z": -1,
                 "active": False, "components": [{"type": "SkeletonGraphic", "raycastTarget": False}]}]}


def group(index, names):
    cards = []
    width = (COLUMNS - 1) * STEP[0]
    for i, name in enumerate(names):
        r, c = divmod(i, COLUMNS)
        cards.append(card(name, -width / 2 + c * STEP[0], -CARD[1] / 2 - r * STEP[1]))
    return {"name": "CardGroup%d" % (index + 1), "anchorMin": [0, 0], "anchorMax": [1, 1], "active": index == 0,
            "children": cards}


def card_panel():
    tabs = []
    for i, (name, words, _) in enumerate(TABS):
        selected = i == 0
        tabs.append({"name": "Tab" + name.capitalize(), "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                     "position": [-450 + i * 300, 0], "size": [270, 96],
                     "components": [_image("CardImgs/selected" if selected else "CardImgs/unselected")],
                     "children": [{"name": name, "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [230, 70],
                                   "components": [_image("CardImgs/%s%d" % (name, 2 if selected else 1), raycast=False)],
                                   "children": [{"name": "Words", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                 "components": [_text(words, 42, "#FFFFFFFF")]}]}]})
    groups = [group(i, names) for i, (_, _, names) in enumerate(TABS)]
    return {"name": "PyCardPanel", "anchorMin": [0, 0], "anchorMax": [1, 1], "active": False, "scale": [0.8, 0.8, 1],
            "components": [_image(colour="#00000000"), {"type": "PyCardManager"}],
            "children": [
                {"name": "Frame", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [1640, 1240],
                 "components": [_image("CardImgs/panel", raycast=True)]},
                {"name": "SelectGroup", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, 500],
                 "size": [1300, 100], "children": tabs},
                {"name": "CardGroupList", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [0, -60],
                 "size": [1560, 980], "children": groups},
                {"name": "Return", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "position": [760, 560],
                 "size": [110, 110], "components": [_image("CardImgs/return"), {"type": "Button"}]}]}
