"""The fifty treasures of the literacy map: ten things in five colours, numbered thing by thing.
The pictures are drawn by make_literacy_art.py and the names spoken by make_literacy_voices.py."""

THINGS = [("gem", "宝石"), ("crown", "皇冠"), ("shell", "贝壳"), ("star", "星星"), ("coin", "金币"),
          ("heart", "爱心"), ("ball", "皮球"), ("bell", "铃铛"), ("fish", "小鱼"), ("flower", "花朵")]
COLOURS = [("#FF4D4D", "#B81E1E", "红"), ("#FFC21A", "#B7850A", "黄"), ("#3D8BFF", "#1A4FA8", "蓝"),
           ("#3CC46B", "#1E7A3F", "绿"), ("#A25BFF", "#5E2AA8", "紫")]


def names():
    """Treasure number (from 1) to its name: "红宝石", "黄宝石", ..."""
    out = {}
    for k, (_, thing) in enumerate(THINGS):
        for c, (_, _, colour) in enumerate(COLOURS):
            out[k * len(COLOURS) + c + 1] = "%s色的%s" % (colour, thing)
    return out
