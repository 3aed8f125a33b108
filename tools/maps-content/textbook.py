#!/usr/bin/env python3
"""The literacy course's textbook table: the units of its two volumes, each a run of lesson
positions holding the character whose card that lesson earns, with '#' where a lesson (a test) has
no character. The shapes and a few units are the textbook's own; every other position gets a common
character: one of the 3500 of the general table (Unihan kTGH), the more frequent in speech first
(Unihan kHanyuPinlu).

Volume 1 brings 300 characters, none of those the textbook writes out for volume 2; volume 2 brings
400 new ones and reviews 100 of volume 1, which stand first in its 语文园地 units.

Writes maps/menu_data.cpp. Needs Debian's unicode-data (/usr/share/unicode).
Run from anywhere:  tools/maps-content/textbook.py
"""
import bz2
import os
import re

UNIHAN = "/usr/share/unicode"
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")

# Name and shape of every unit: a number is that many characters, "#" one position without one.
VOLUME1 = [
    ("识字.1", "6 #"), ("识字.2", "7 #"), ("识字.3", "7 #"), ("识字.4", "4 # 4 #"), ("识字.5", "7 #"),
    ("语文园地.1", "5 #"), ("拼音.3", "2"), ("拼音.4", "3 #"), ("拼音.5", "2"), ("拼音.6", "2"),
    ("拼音.7", "1 # 4"), ("拼音.8", "2 #"), ("语文园地.2", "5 #"), ("拼音.9", "4 #"), ("拼音.10", "3"),
    ("拼音.11", "2 #"), ("拼音.12", "3"), ("拼音.13", "4 #"), ("课文.1", "5 # 5 #"), ("课文.2", "5 # 5 #"),
    ("课文.3", "4 # 5 #"), ("课文.4", "4 # 5 #"), ("语文园地.4", "6 #"), ("识字.6", "5 # 5 #"),
    ("识字.7", "6 # 6 #"), ("识字.8", "6 # 5 #"), ("识字.9", "5 # 6 #"), ("识字.10", "5 # 6 #"),
    ("语文园地.5", "5 #"), ("课文.5", "5 # 6 #"), ("课文.6", "5 # 6 #"), ("课文.7", "5 # 6 #"),
    ("课文.8", "5 # 5 #"), ("课文.9", "5 # 6 #"), ("课文.10", "5 # 6 #"), ("课文.11", "5 # 6 #"),
    ("语文园地.7", "5 #"), ("课文.12", "5 # 5 #"), ("课文.13", "5 # 6 #"), ("课文.14", "6 # 6 #"),
    ("语文园地.8", "5 #"),
]
VOLUME2 = [
    ("识字.1", "7 # 7 #"), ("识字.2", "6 # 5 # 6 #"), ("识字.3", "5 # 5 # 5 #"), ("识字.4", "7 # 5 # 5 #"),
    ("语文园地.1", "7 #"), ("课文.1", "5 # 5 # 7 #"), ("课文.2", "6 # 5 # 4 #"), ("课文.3", "7 # 7 #"),
    ("课文.4", "6 # 5 # 6 #"), ("语文园地.2", "7 #"), ("课文.5", "7 # 5 # 6 #"), ("课文.6", "6 # 6 #"),
    ("课文.7", "6 # 6 # 6 #"), ("课文.8", "5 # 5 #"), ("课文.9", "5 # 5 # 7 #"), ("课文.10", "5 # 5 # 6 #"),
    ("课文.11", "5 # 5 # 7 #"), ("语文园地.4", "4 # 4 #"), ("识字.5", "5 # 7 #"), ("识字.6", "6 # 7 #"),
    ("识字.7", "5 # 5 # 5 #"), ("识字.8", "6 # 4 # 5 #"), ("语文园地.5", "4 # 4 #"), ("课文.12", "6 # 4 # 6 #"),
    ("课文.13", "5 # 5 # 7 #"), ("课文.14", "5 # 5 # 8 #"), ("语文园地.6", "4 # 4 #"), ("课文.15", "6 # 5 # 6 #"),
    ("课文.16", "7 # 7 #"), ("课文.17", "5 # 5 # 6 #"), ("课文.18", "6 # 7 #"), ("语文园地.7", "4 # 4 #"),
    ("课文.19", "6 # 5 # 5 #"), ("课文.20", "7 # 7 #"), ("课文.21", "6 # 5 # 5 #"), ("语文园地.8", "4 # 4 #"),
]
# The units the textbook writes out, by volume and unit number (from 1).
WRITTEN = {
    (1, 1): "天地人你我他#", (1, 4): "日月水火#山石田禾#", (1, 7): "爸妈", (1, 11): "子#字词语句",
    (1, 41): "工厂医院生#", (2, 1): "春冬风雪花飞入#霜吹落降飘游池#", (2, 36): "卫刷梳巾#擦皂澡盆#",
}
REVIEWED = 100  # characters of volume 1 that volume 2 brings again


def pattern(shape):
    return "".join("#" if part == "#" else "?" * int(part) for part in shape.split())


def unihan(name, field):
    with bz2.open(os.path.join(UNIHAN, "Unihan_%s.txt.bz2" % name), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("U+") and ("\t%s\t" % field) in line:
                code, _, value = line.rstrip("\n").split("\t", 2)
                yield chr(int(code[2:], 16)), value


def common_characters():
    """The 3500 of the general table, the most frequent in speech first, then in table order."""
    index = {}
    for ch, value in unihan("OtherMappings", "kTGH"):
        for entry in value.split():
            n = int(entry.split(":")[1])
            index[ch] = min(index.get(ch, n), n)
    frequency = {}
    for ch, value in unihan("Readings", "kHanyuPinlu"):
        frequency[ch] = sum(int(n) for n in re.findall(r"\((\d+)\)", value))
    chosen = [ch for ch, n in index.items() if n <= 3500]
    return sorted(chosen, key=lambda ch: (-frequency.get(ch, 0), index[ch]))


def build_table():
    """[(volume 1 units), (volume 2 units)], each unit (name, data text)."""
    ranked = common_characters()
    written = set(ch for text in WRITTEN.values() for ch in text if ch != "#")
    fresh = iter([ch for ch in ranked if ch not in written])
    volumes = []
    # Volume 1: the written units as they are, every other character new.
    units1 = []
    for number, (name, shape) in enumerate(VOLUME1, 1):
        text = WRITTEN.get((1, number)) or "".join("#" if c == "#" else next(fresh) for c in pattern(shape))
        assert len(text) == len(pattern(shape)), name
        units1.append([name, text])
    volumes.append(units1)
    first = [ch for _, text in units1 for ch in text if ch != "#"]
    assert len(first) == len(set(first)) == 300
    # Volume 2: the reviewed characters, the most frequent of volume 1, fill its 语文园地 units
    # first and then one free position in each other unit, from the end of the volume back.
    order = {ch: i for i, ch in enumerate(ranked)}
    reviewed = iter(sorted(first, key=order.get)[:REVIEWED])
    units2 = [[name, WRITTEN.get((2, number)) or pattern(shape)] for number, (name, shape) in enumerate(VOLUME2, 1)]
    placed = 0

    def place(unit):
        nonlocal placed
        text = units2[unit][1]
        at = text.find("?")
        if at < 0 or placed == REVIEWED:
            return False
        units2[unit][1] = text[:at] + next(reviewed) + text[at + 1:]
        placed += 1
        return True

    for unit, (name, _) in enumerate(units2):
        if name.startswith("语文园地"):
            while place(unit):
                pass
    while placed < REVIEWED:
        moved = False
        for unit in reversed(range(len(units2))):
            moved = place(unit) or moved
        assert moved, "volume 2 has no room for its reviewed characters"
    for unit in units2:
        unit[1] = "".join(next(fresh) if c == "?" else c for c in unit[1])
    volumes.append(units2)
    check(volumes)
    return volumes


def check(volumes):
    positions = sum(len(text) for units in volumes for _, text in units)
    marks = sum(text.count("#") for units in volumes for _, text in units)
    characters = [ch for units in volumes for _, text in units for ch in text if ch != "#"]
    assert (positions, marks, len(characters), len(set(characters))) == (946, 146, 800, 700)
    for units in volumes:
        for name, text in units:
            chars = text.replace("#", "")
            assert len(chars) == len(set(chars)), name
    second = set(ch for _, text in volumes[1] for ch in text if ch != "#")
    first = set(ch for _, text in volumes[0] for ch in text if ch != "#")
    written2 = set(WRITTEN[(2, 1)] + WRITTEN[(2, 36)]) - {"#"}
    assert not first & written2 and len(first & second) == REVIEWED


def characters_by_position(volumes):
    """Lesson position (from 1) to its character, marks left out."""
    out = {}
    p = 0
    for units in volumes:
        for _, text in units:
            for ch in text:
                p += 1
                if ch != "#":
                    out[p] = ch
    return out


def cpp_text(text):
    return 'u"' + text + '"'


def write_cpp(volumes, path):
    lines = ["// Written by tools/maps-content/textbook.py; edit the tool, not this file.",
             '#include "maps/menu.h"', "", "namespace maps {", "", "const Menu::Table& Menu::Units() {",
             "  static const Table table = [] {", "    Table t;"]
    for v, units in enumerate(volumes, 1):
        for name, text in units:
            lines.append("    t.volume%d.push_back(Unit(%s, %s));" % (v, cpp_text(name), cpp_text(text)))
    lines += ["    Number(t);", "    return t;", "  }();", "  return table;", "}", "", "}  // namespace maps", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    write_cpp(build_table(), os.path.join(ROOT, "maps", "menu_data.cpp"))
