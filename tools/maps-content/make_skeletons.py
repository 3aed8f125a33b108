#!/usr/bin/env python3
"""Writes the skeletal figures of the pinyin map to assets/Anim/: the two goats' figure, the
mummy, the train, and the card panel's letters (lit and grey) and glow. Their parts are drawings in tools/maps-art/ (rendered to assets/Maps/ by the
build). Lengths are skeleton units (100 canvas units each), y up, angles in degrees, times in
seconds. Run from anywhere:  tools/maps-content/make_skeletons.py
"""
import json
import os

PARTS = "../Maps/"


def bone(name, parent=None, x=0, y=0, rotation=0):
    b = {"name": name}
    if parent:
        b["parent"] = parent
    if x:
        b["x"] = x
    if y:
        b["y"] = y
    if rotation:
        b["rotation"] = rotation
    return b


def part(image, width, height, x=0, y=0):
    a = {"image": PARTS + image + ".png", "width": width, "height": height}
    if x:
        a["x"] = x
    if y:
        a["y"] = y
    return a


def swing(period, amplitude, phase=0):
    """A limb swinging to and fro once per period, starting at `phase` (0 or 0.5 of a period)."""
    sign = -1 if phase else 1
    return [{"time": 0, "angle": sign * amplitude}, {"time": period / 2, "angle": -sign * amplitude},
            {"time": period, "angle": sign * amplitude}]


def bob(period, height, steps=2):
    keys = []
    for i in range(steps * 2 + 1):
        keys.append({"time": round(period * i / (steps * 2), 4), "y": height if i % 2 else 0})
    return keys


def figure(bones, slots, attachments, animations, mix=0.1):
    return {"defaultMix": mix, "bones": bones,
            "slots": [{"name": name, "bone": b, "attachment": name} for name, b in slots],
            "skins": {"default": {name: {name: attachments[name]} for name, _ in slots}},
            "animations": animations}


def goat():
    # Drawn facing right; the node mirrors it to face left.
    bones = [bone("root"), bone("body", "root", y=0.05), bone("head", "body", x=0.68, y=0.32),
             bone("tail", "body", x=-0.8, y=0.22)]
    for name, x in (("legFront", 0.45), ("legFront2", 0.3), ("legBack", -0.45), ("legBack2", -0.3)):
        bones.append(bone(name, "body", x=x, y=-0.3))
    slots = [("legFront2", "legFront2"), ("legBack2", "legBack2"), ("tail", "tail"), ("body", "body"),
             ("legFront", "legFront"), ("legBack", "legBack"), ("head", "head")]
    leg = part("map_goat_leg", 0.22, 0.6, y=-0.28)
    attachments = {"body": part("map_goat_body", 1.7, 1.1), "head": part("map_goat_head", 1.0, 0.9, x=0.2, y=0.12),
                   "tail": part("map_goat_tail", 0.34, 0.34), "legFront": leg, "legFront2": leg,
                   "legBack": leg, "legBack2": leg}
    walk = 0.6
    animations = {
        "zoulu": {"duration": walk, "bones": {
            "legFront": {"rotate": swing(walk, 22)}, "legBack2": {"rotate": swing(walk, 22)},
            "legFront2": {"rotate": swing(walk, 22, 0.5)}, "legBack": {"rotate": swing(walk, 22, 0.5)},
            "body": {"translate": bob(walk, 0.05)},
            "head": {"rotate": swing(walk, 4)}}},
        "chicao": {"duration": 1.8, "bones": {
            "head": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.35, "angle": -55}, {"time": 0.6, "angle": -48},
                                {"time": 0.85, "angle": -55}, {"time": 1.1, "angle": -48}, {"time": 1.35, "angle": -55},
                                {"time": 1.8, "angle": 0}],
                     "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.35, "x": 0.05, "y": -0.25},
                                   {"time": 1.35, "x": 0.05, "y": -0.25}, {"time": 1.8, "x": 0, "y": 0}]},
            "tail": {"rotate": swing(0.6, 18) + [{"time": 1.8, "angle": 0}]}}},
        "daiji": {"duration": 1.4, "bones": {
            "body": {"translate": [{"time": 0, "y": 0}, {"time": 0.7, "y": 0.03}, {"time": 1.4, "y": 0}]},
            "head": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.7, "angle": 6}, {"time": 1.4, "angle": 0}]},
            "tail": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.35, "angle": 22}, {"time": 0.7, "angle": 0}]}}},
    }
    return figure(bones, slots, attachments, animations)


def mummy():
    # Drawn facing right with its arms held out; the node mirrors it to walk left.
    bones = [bone("root"), bone("hip", "root", y=-0.25), bone("body", "hip", y=0.5), bone("head", "body", y=0.62),
             bone("armBack", "body", x=0.05, y=0.3), bone("armFront", "body", x=0.12, y=0.25),
             bone("legBack", "hip", x=-0.12), bone("legFront", "hip", x=0.12)]
    slots = [("armBack", "armBack"), ("legBack", "legBack"), ("body", "body"), ("legFront", "legFront"),
             ("head", "head"), ("armFront", "armFront")]
    arm = part("map_mummy_arm", 0.74, 0.26, x=0.34)
    leg = part("map_mummy_leg", 0.3, 0.76, y=-0.36)
    attachments = {"body": part("map_mummy_body", 0.9, 1.1), "head": part("map_mummy_head", 0.84, 0.84, y=0.3),
                   "armBack": arm, "armFront": arm, "legBack": leg, "legFront": leg}
    walk = 0.8
    animations = {
        "xingzou": {"duration": walk, "bones": {
            "legFront": {"rotate": swing(walk, 20)}, "legBack": {"rotate": swing(walk, 20, 0.5)},
            "hip": {"translate": bob(walk, 0.05)},
            "armFront": {"rotate": swing(walk, 8)}, "armBack": {"rotate": swing(walk, 8, 0.5)},
            "body": {"rotate": swing(walk, 3)}}},
        "idle": {"duration": 1.6, "bones": {
            "armFront": {"rotate": [{"time": 0, "angle": -25}, {"time": 0.8, "angle": -15}, {"time": 1.6, "angle": -25}]},
            "armBack": {"rotate": [{"time": 0, "angle": -30}, {"time": 0.8, "angle": -20}, {"time": 1.6, "angle": -30}]},
            "head": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.8, "angle": 8}, {"time": 1.6, "angle": 0}]}}},
    }
    return figure(bones, slots, attachments, animations)


def train():
    # Driving right: two wagons behind the engine.
    cars = [("wagon2", -2.45, 0.0), ("wagon1", -0.35, 0.0), ("engine", 1.95, 0.2)]
    bones = [bone("root")]
    for name, x, y in cars:
        bones.append(bone(name, "root", x=x, y=y))
    wheels = []
    for car, _, _ in cars:
        spread = 0.85 if car == "engine" else 0.6
        for k, wx in enumerate((-spread, spread)):
            name = "%sWheel%d" % (car, k + 1)
            wheels.append(name)
            bones.append(bone(name, car, x=wx, y=-0.6 if car == "engine" else -0.45))
    bones.append(bone("smoke", "engine", x=0.52, y=1.0))
    slots = [(c, c) for c, _, _ in cars] + [(w, w) for w in wheels] + [("smoke", "smoke")]
    wheel = part("map_train_wheel", 0.5, 0.5)
    attachments = {"wagon2": part("map_train_wagon", 2.0, 1.1), "wagon1": part("map_train_wagon", 2.0, 1.1),
                   "engine": part("map_train_engine", 2.6, 1.5), "smoke": part("map_train_smoke", 0.7, 0.54)}
    for w in wheels:
        attachments[w] = wheel

    def turning(period):
        return [{"time": 0, "angle": 0}, {"time": period / 2, "angle": -180}, {"time": period, "angle": -360}]

    def puff(period, rise):
        return {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": period, "x": -0.4, "y": rise}],
                "scale": [{"time": 0, "x": 0.5, "y": 0.5}, {"time": period, "x": 1.4, "y": 1.4}]}

    run = 0.5
    run_bones = {w: {"rotate": turning(run)} for w in wheels}
    for i, (car, _, _) in enumerate(cars):
        run_bones[car] = {"translate": bob(run, 0.03, 1) if i % 2 else
                          [{"time": 0, "y": 0.03}, {"time": run / 2, "y": 0}, {"time": run, "y": 0.03}]}
    run_bones["smoke"] = puff(run, 0.5)
    animations = {
        "run": {"duration": run, "bones": run_bones,
                "slots": {"smoke": {"color": [{"time": 0, "color": [1, 1, 1, 1]},
                                              {"time": run, "color": [1, 1, 1, 0]}]}}},
        "idle": {"duration": 1.5, "bones": {"smoke": puff(1.5, 0.3)},
                 "slots": {"smoke": {"color": [{"time": 0, "color": [1, 1, 1, 0.8]},
                                               {"time": 1.5, "color": [1, 1, 1, 0]}]}}},
    }
    return figure(bones, slots, attachments, animations, mix=0.15)


def card_letters(grey):
    """The pinyin cards' letters, one skin a card; the grey figure shows the same letters dimmed."""
    from pinyin_cards import CARDS
    doc = {"defaultMix": 0, "bones": [bone("root"), bone("letters", "root")],
           "slots": [{"name": "letters", "bone": "letters", "attachment": "letters"}],
           "skins": {name: {"letters": {"letters": part("py_letter_" + name, 1.1, 0.7)}} for name in CARDS},
           "animations": {"animation": {"duration": 1.2, "bones": {"letters": {"scale": [
               {"time": 0, "x": 1, "y": 1}, {"time": 0.6, "x": 1.08, "y": 1.08}, {"time": 1.2, "x": 1, "y": 1}]}}}}}
    if grey:
        doc["slots"][0]["color"] = [0.55, 0.58, 0.62, 0.8]
        doc["animations"]["animation"] = {"duration": 1, "bones": {}}
    return doc


def card_glow():
    return {"defaultMix": 0, "bones": [bone("root"), bone("glow", "root")],
            "slots": [{"name": "glow", "bone": "glow", "attachment": "glow"}],
            "skins": {"default": {"glow": {"glow": part("py_card_glow", 1.3, 1.3)}}},
            "animations": {"animation": {"duration": 4, "bones": {"glow": {"rotate": [
                {"time": 0, "angle": 0}, {"time": 2, "angle": -180}, {"time": 4, "angle": -360}]}}}}}


FIGURES = {"map_goat": goat, "map_mummy": mummy, "map_train": train, "color": lambda: card_letters(False),
           "gray": lambda: card_letters(True), "texiao": card_glow}


if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Anim")
    os.makedirs(root, exist_ok=True)
    for name, make in FIGURES.items():
        with open(os.path.join(root, name + "_SkeletonData.json"), "w", encoding="utf-8") as f:
            json.dump(make(), f, indent=1)
            f.write("\n")
