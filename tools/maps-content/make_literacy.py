#!/usr/bin/env python3
"""Writes everything the literacy map is made of that is not code: the scene "LessonRz" with its two
templates (the map content and the guide hand), the map's skeletal figures, the textbook table as
C++ (maps/menu_data.cpp) and the lists of the voices the build speaks (tools/maps-art/voices_*.txt).
Needs Debian's unicode-data for the table. Run from anywhere:  tools/maps-content/make_literacy.py
"""
import json
import os

from card_voices import card_voice_lines
from lesson_rz_scene import finger_hint, lesson_rz_scene, map_content
from literacy_figures import figure_documents
from textbook import ROOT, build_table, characters_by_position, write_cpp
from treasures import names as treasure_names

ASSETS = os.path.join(ROOT, "assets")
ART = os.path.join(ROOT, "tools", "maps-art")


def write(path, doc, indent=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        if indent is None:
            # The map content is large: a line a page keeps its changes readable.
            text = json.dumps(doc, ensure_ascii=False, separators=(",", ":"))
            f.write(text.replace(',{"name":"Page', ',\n{"name":"Page'))
        else:
            json.dump(doc, f, ensure_ascii=False, indent=indent)
        f.write("\n")


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    volumes = build_table()
    write_cpp(volumes, os.path.join(ROOT, "maps", "menu_data.cpp"))
    write(os.path.join(ASSETS, "scenes", "LessonRz.json"), lesson_rz_scene(), indent=1)
    write(os.path.join(ASSETS, "Prefabs", "LessonRzContent.json"), map_content())
    write(os.path.join(ASSETS, "Prefabs", "FingerHint.json"), finger_hint(), indent=1)
    for name, doc in figure_documents().items():
        write(os.path.join(ASSETS, "Anim", name + "_SkeletonData.json"), doc, indent=1)
    words = ["%d|%s" % (p, ch) for p, ch in sorted(characters_by_position(volumes).items())]
    words.append("noword|学完这一课，就能得到这张字卡哦")
    write_lines(os.path.join(ART, "voices_word.txt"), words)
    prizes = ["%d|%s" % (n, name) for n, name in sorted(treasure_names().items())]
    prizes.append("notreasure|继续学习，就能得到这个宝藏哦")
    write_lines(os.path.join(ART, "voices_prize.txt"), prizes)
    write_lines(os.path.join(ART, "voices_guidance.txt"), ["guidance2|点一点亮亮的小球，开始学习吧"])
    write_lines(os.path.join(ART, "voices_card.txt"), card_voice_lines())


if __name__ == "__main__":
    main()
