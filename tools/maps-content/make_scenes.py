#!/usr/bin/env python3
"""Writes the scene documents "Lesson" (the pinyin course map, lesson_scene.py) and "Home" (the
subject wheel, home_scene.py) with the figures of its islands (home_figures.py). Run from anywhere:  tools/maps-content/make_scenes.py
"""
import json
import os

from home_figures import FOLDER, figure_documents
from home_scene import home_scene
from lesson_scene import lesson_scene


def write(path, doc):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")



if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes")
    write(os.path.join(root, "Lesson.json"), lesson_scene())
    write(os.path.join(root, "Home.json"), home_scene())
    figures = os.path.join(root, "..", FOLDER)
    os.makedirs(figures, exist_ok=True)
    for name, doc in figure_documents().items():
        write(os.path.join(figures, name + ".json"), doc)
