"""The pinyin card panel's voices: every card read through the character that teaches its sound
(b as 玻), the four tabs, the lock and the "wo" that some grown-ups want for "o"."""

# Card name: the character read for it.
TEACHING = {
    "a": "啊", "o": "喔", "e": "鹅", "i": "衣", "u": "乌", "v": "迂", "y": "衣", "w": "乌", "yi": "衣", "wu": "乌",
    "yu": "鱼", "b": "玻", "p": "坡", "m": "摸", "f": "佛", "d": "得", "t": "特", "n": "讷", "l": "勒", "g": "哥",
    "k": "科", "h": "喝", "j": "基", "q": "欺", "x": "希", "z": "资", "c": "雌", "s": "思", "zi": "资", "ci": "词",
    "si": "丝", "zh": "知", "ch": "吃", "sh": "诗", "r": "日", "zhi": "织", "chi": "吃", "shi": "狮", "ri": "日",
    "ai": "哀", "ei": "诶", "ui": "威", "ao": "熬", "ou": "欧", "iu": "优", "ie": "耶", "ve": "约", "er": "儿",
    "ye": "椰", "yue": "月", "an": "安", "en": "恩", "in": "因", "un": "温", "vn": "晕", "yuan": "圆", "yin": "音",
    "yun": "云", "ang": "昂", "eng": "鞥", "ing": "英", "ong": "翁", "ying": "鹰",
}
TABS = {"whole": "全部卡片", "shengmu": "声母", "yunmu": "韵母", "zhengti": "整体认读音节"}


def card_voice_lines():
    lines = ["svo_%s|%s" % (name, ch) for name, ch in TEACHING.items()]
    lines += ["svo_%s|%s" % (name, words) for name, words in TABS.items()]
    lines.append("svo_lock|学完这一课，就能点亮这张卡片哦")
    lines.append("svo_wo|窝")
    return lines
