#!/usr/bin/env python3
"""Writes the literacy course (class type 102) into the development server's catalogue
classes.json beside this file, leaving the other courses as they are: all 946 lessons of the two
textbook volumes, of which the first few carry the signed sample packages and the rest have no
address yet. One line a lesson, as the pinyin course is written.
Run from anywhere:  tools/lesson-pack/dev-content/make_classes.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LESSONS = 946
# Written by hand: 1 to 3; made from content/literacy/textbook.txt: the rest of its units.
SAMPLES = set(range(1, 42))


def literacy():
    out = []
    for p in range(1, LESSONS + 1):
        class_id = "l00sz%03d" % p
        entry = {"classId": 1000 + p, "className": "识字第%d课" % p, "pkgName": "com.vantrel." + class_id,
                 "title": class_id, "classVersion": 1, "lessions": 1}
        if p in SAMPLES:
            entry["resUrl"] = "packages/%s.zip" % class_id
        out.append(entry)
    return out


def main():
    path = os.path.join(HERE, "classes.json")
    with open(path, encoding="utf-8") as f:
        catalogue = json.load(f)
    catalogue["classList"]["102"] = literacy()
    lines = ["{", '  "classList": {']
    courses = list(catalogue["classList"].items())
    for i, (kind, entries) in enumerate(courses):
        lines.append('    "%s": [' % kind)
        for k, entry in enumerate(entries):
            lines.append("      " + json.dumps(entry, ensure_ascii=False) + ("," if k + 1 < len(entries) else ""))
        lines.append("    ]" + ("," if i + 1 < len(courses) else ""))
    lines.append("  },")
    rest = [(k, v) for k, v in catalogue.items() if k != "classList"]
    for i, (key, value) in enumerate(rest):
        lines.append("  %s: %s%s" % (json.dumps(key), json.dumps(value, ensure_ascii=False), "," if i + 1 < len(rest) else ""))
    lines.append("}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
