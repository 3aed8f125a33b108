"""The literacy map's skeletal figures: the lesson ball with its ten skins, the four decorations
the map is strewn with, the guide hand with its flash, and the card button. Parts are drawings of
tools/maps-art/ (rendered to assets/Maps/); lengths are skeleton units (100 scene units), y up."""

PARTS = "../Maps/"

# Skin: ball picture, badge (None, "lock" or "download"), glow.
NODE_SKINS = {
    "hui2": ("rz_ball_grey", "lock", False), "ce2": ("rz_ball_greypurple", "lock", False),
    "hui4": ("rz_ball_grey", "download", False), "ce4": ("rz_ball_greypurple", "download", False),
    "lan": ("rz_ball_blue", None, False), "zi": ("rz_ball_purple", None, False),
    "lan_texiao": ("rz_ball_blue", None, True), "zi_texiao": ("rz_ball_purple", None, True),
    "hui3": ("rz_ball_grey", "download", True), "ce3": ("rz_ball_greypurple", "download", True),
}


def part(image, width, height, x=0, y=0):
    a = {"image": PARTS + image + ".png", "width": width, "height": height}
    if x:
        a["x"] = x
    if y:
        a["y"] = y
    return a


def node():
    bones = [{"name": "root"}, {"name": "glow", "parent": "root"}, {"name": "ball", "parent": "root"},
             {"name": "badge", "parent": "ball", "x": 0.46, "y": -0.42},
             # The label rides on these: a lesson's character in the middle of the ball, a test's
             # "测" a little higher, clear of the badge.
             {"name": "guadian", "parent": "ball", "y": 0.04}, {"name": "guadiance", "parent": "ball", "y": 0.1}]
    slots = [{"name": "glow", "bone": "glow", "attachment": "glow"}, {"name": "ball", "bone": "ball", "attachment": "ball"},
             {"name": "badge", "bone": "badge", "attachment": "badge"}]
    skins = {}
    for name, (picture, badge, glow) in NODE_SKINS.items():
        skin = {"ball": {"ball": part(picture, 1.3, 1.3)}}
        if badge:
            skin["badge"] = {"badge": part("rz_badge_" + badge, 0.48, 0.48)}
        if glow:
            skin["glow"] = {"glow": part("rz_glow", 2.0, 2.0)}
        skins[name] = skin
    period = 1.6
    animation = {"duration": period, "bones": {
        "ball": {"translate": [{"time": 0, "y": 0}, {"time": period / 2, "y": 0.05}, {"time": period, "y": 0}]},
        "glow": {"scale": [{"time": 0, "x": 0.92, "y": 0.92}, {"time": period / 2, "x": 1.08, "y": 1.08},
                           {"time": period, "x": 0.92, "y": 0.92}]}}}
    return {"defaultMix": 0, "bones": bones, "slots": slots, "skins": skins, "animations": {"animation": animation}}


def single(picture, width, height, y, animation):
    """One picture on one bone, with the one clip "animation"."""
    return {"defaultMix": 0, "bones": [{"name": "root"}, {"name": "body", "parent": "root"}],
            "slots": [{"name": "body", "bone": "body", "attachment": "body"}],
            "skins": {"default": {"body": {"body": part(picture, width, height, y=y)}}},
            "animations": {"animation": animation}}


def sway(period, angle):
    return {"duration": period, "bones": {"body": {"rotate": [
        {"time": 0, "angle": 0}, {"time": period / 4, "angle": angle}, {"time": period * 3 / 4, "angle": -angle},
        {"time": period, "angle": 0}]}}}


def bob(period, height):
    return {"duration": period, "bones": {"body": {"translate": [
        {"time": 0, "y": 0}, {"time": period / 2, "y": height}, {"time": period, "y": 0}]}}}


def twinkle(period):
    return {"duration": period, "bones": {"body": {
        "scale": [{"time": 0, "x": 1, "y": 1}, {"time": period / 2, "x": 1.2, "y": 1.2}, {"time": period, "x": 1, "y": 1}],
        "rotate": [{"time": 0, "angle": 0}, {"time": period, "angle": -72}]}}}


def hand():
    # The finger tip is the bone's origin, so the hand's node stands on the point it taps.
    def press(time):
        return {"duration": time, "bones": {"body": {"scale": [
            {"time": 0, "x": 1, "y": 1}, {"time": time * 0.4, "x": 0.86, "y": 0.86}, {"time": time, "x": 1, "y": 1}],
            "translate": [{"time": 0, "y": 0}, {"time": time * 0.4, "y": -0.08}, {"time": time, "y": 0}]}}}
    doc = single("rz_hand", 1.05, 1.2, -0.56, press(0.6))
    doc["animations"] = {"idle": {"duration": 1, "bones": {}}, "idle2": press(0.3), "idle3": press(0.6)}
    return doc


def light():
    def flash(time):
        return {"duration": time, "bones": {"body": {"scale": [{"time": 0, "x": 0.3, "y": 0.3},
                                                               {"time": time, "x": 1.3, "y": 1.3}]}},
                "slots": {"body": {"color": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": time, "color": [1, 1, 1, 0]}]}}}
    doc = single("rz_light", 1.2, 1.2, 0, flash(0.6))
    doc["slots"][0]["color"] = [1, 1, 1, 0]
    doc["animations"] = {"idle": flash(0.6), "idle2": flash(0.35)}
    return doc


def card_button():
    bounce = {"duration": 0.5, "bones": {"body": {"scale": [
        {"time": 0, "x": 1, "y": 1}, {"time": 0.2, "x": 1.2, "y": 1.2}, {"time": 0.5, "x": 1, "y": 1}]}}}
    return single("rz_btn_card", 1.5, 1.4, 0, bounce)


# The decorations: picture, size, height of its middle above its foot, clip.
DECORATIONS = {
    "rz_tree": ("rz_tree", 1.6, 2.2, 1.1, sway(3.2, 2)),
    "rz_flower": ("rz_flower", 0.8, 1.12, 0.56, sway(2.0, 6)),
    "rz_balloon": ("rz_balloon", 1.0, 1.83, 0.9, bob(2.6, 0.12)),
    "rz_star": ("rz_star", 0.8, 0.8, 0, twinkle(2.4)),
}


def figure_documents():
    docs = {"rz_node": node(), "rz_hand": hand(), "rz_light": light(), "rz_cardbutton": card_button()}
    for name, (picture, w, h, y, clip) in DECORATIONS.items():
        docs[name] = single(picture, w, h, y, clip)
    return docs
