"""The main menu's animated figures as skeleton documents: one bone carrying one picture each, and
the two clips every figure has, "idle" (calm, looping) and "chufa" (lively). Sizes and moves are
in skeleton units (100 scene units); a key is (time, value)."""

FOLDER = "Anim/Home"


def keys(track, pairs):
    out = []
    for t, v in pairs:
        k = {"time": t}
        if track == "rotate":
            k["angle"] = v
        else:
            k["x"], k["y"] = v
        out.append(k)
    return out


def clip(**tracks):
    return {"bones": {"body": {name: keys(name, pairs) for name, pairs in tracks.items()}}}


def bob(height, period):
    return clip(translate=[(0, (0, 0)), (period / 2, (0, height)), (period, (0, 0))])


def sway(angle, period):
    return clip(rotate=[(0, 0), (period / 4, angle), (period * 3 / 4, -angle), (period, 0)])


def hop(height, time, spin=0):
    tracks = {"translate": [(0, (0, 0)), (time / 2, (0, height)), (time, (0, 0))],
              "scale": [(0, (1, 1)), (time * 0.1, (1.15, 0.85)), (time * 0.5, (0.95, 1.08)), (time, (1, 1))]}
    if spin:
        tracks["rotate"] = [(0, 0), (time, spin)]
    return clip(**tracks)


def launch(height, up, hold, down):
    """Up into the sky, a pause out of sight, and gently back onto the pad, all before the calm step
    3 s after the lift-off."""
    return clip(translate=[(0, (0, 0)), (0.15, (0, -0.08)), (up, (0, height)), (up + hold, (0, height)),
                           (up + hold + down, (0, 0))],
                scale=[(0, (1, 1)), (0.15, (1.08, 0.9)), (0.4, (0.95, 1.1)), (up + hold + down, (1, 1))])


# name: (picture, width, height, idle, chufa)
FIGURES = {
    "a": ("home_fig_a", 1.6, 1.6, bob(0.08, 1.2), hop(0.7, 0.8)),
    "o": ("home_fig_o", 1.6, 1.6, bob(0.08, 1.4), hop(0.8, 0.8, 360)),
    "e": ("home_fig_e", 1.6, 1.6, bob(0.08, 1.0), hop(0.7, 0.8)),
    "bear": ("home_fig_bear", 2.4, 3.0, sway(4, 2.0), hop(0.5, 1.0)),
    "worm1": ("home_fig_worm", 2.6, 1.6, clip(scale=[(0, (1, 1)), (0.6, (1.08, 0.94)), (1.2, (1, 1))]),
              hop(0.6, 0.9)),
    "rocket": ("home_fig_rocket", 1.6, 3.0, clip(rotate=[(0, 0), (0.1, 1.5), (0.2, -1.5), (0.3, 0)]),
               launch(9, 0.8, 0.4, 0.8)),
    "spaceman": ("home_fig_spaceman", 2.0, 2.6, bob(0.15, 2.4), hop(0.9, 1.2, 360)),
    "ball": ("home_fig_ball", 1.3, 1.3, bob(0.06, 1.0), hop(0.9, 0.7)),
    "missile": ("home_fig_missile", 1.0, 1.8, sway(3, 1.6), hop(0.6, 0.9)),
    "shi": ("home_fig_shi", 1.5, 1.5, bob(0.1, 1.6), hop(0.4, 0.8, 360)),
    "zi": ("home_fig_zi", 1.5, 1.5, bob(0.1, 1.8), hop(0.4, 0.8, -360)),
    # The sign has only its calm clip: it rocks to say "tap me".
    "sign": ("home_sign", 3.6, 3.12, sway(3, 1.6), None),
}


def skeleton(picture, width, height, idle, chufa):
    """The bone stands at the figure's feet, so that it hops and sways from the ground."""
    animations = {"idle": idle}
    if chufa:
        animations["chufa"] = chufa
    return {
        "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": -height / 2}],
        "slots": [{"name": "body", "bone": "body", "attachment": picture}],
        "skins": {"default": {"body": {picture: {"image": "../../Maps/%s.png" % picture, "y": height / 2,
                                                 "width": width, "height": height}}}},
        "animations": animations,
    }


def figure_documents():
    return {name: skeleton(*figure) for name, figure in FIGURES.items()}


def figure_size(name):
    _, width, height, _, _ = FIGURES[name]
    return [width * 100, height * 100]
