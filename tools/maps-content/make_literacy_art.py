#!/usr/bin/env python3
"""Draws the literacy map's pictures as SVG files in tools/maps-art/ (the build renders them to
PNG): the lesson balls in their colours, the glow and the badges, the decorations, the menu
buttons, the volume selector's parts, the guide hand, the word card and the dialog's parts, and
the fifty treasures (ten things in five colours, named in treasures.py).
Run from anywhere:  tools/maps-content/make_literacy_art.py
"""
import os

from treasures import COLOURS, THINGS

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maps-art")


def svg(name, w, h, body, note):
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' % (w, h, w, h))
        f.write("  <!-- %s -->\n" % note)
        f.write(body)
        f.write("</svg>\n")


def ball(name, rim, face, note):
    svg(name, 160, 160,
        '  <ellipse cx="80" cy="146" rx="54" ry="10" fill="#000" opacity="0.15"/>\n'
        '  <circle cx="80" cy="76" r="68" fill="%s"/>\n'
        '  <circle cx="80" cy="70" r="62" fill="%s"/>\n'
        '  <ellipse cx="56" cy="40" rx="20" ry="11" fill="#FFF" opacity="0.5"/>\n' % (rim, face), note)


def star_path(cx, cy, r, inner=0.45, points=5):
    import math
    pts = []
    for i in range(points * 2):
        a = math.pi / 2 + i * math.pi / points
        rr = r if i % 2 == 0 else r * inner
        pts.append("%.1f,%.1f" % (cx + rr * math.cos(a), cy - rr * math.sin(a)))
    return " ".join(pts)


def thing(kind, colour, dark):
    """One treasure, drawn in a 200 x 200 box."""
    if kind == "gem":
        return ('<polygon points="40,80 70,40 130,40 160,80 100,170" fill="%s" stroke="%s" stroke-width="6"/>'
                '<polygon points="70,40 100,80 130,40" fill="#FFF" opacity="0.35"/>' % (colour, dark))
    if kind == "crown":
        return ('<polygon points="30,160 30,70 70,110 100,50 130,110 170,70 170,160" fill="%s" stroke="%s" '
                'stroke-width="6"/><circle cx="100" cy="130" r="12" fill="#FFF" opacity="0.6"/>' % (colour, dark))
    if kind == "shell":
        return ('<path d="M100 170 L30 80 Q100 10 170 80 Z" fill="%s" stroke="%s" stroke-width="6"/>'
                '<path d="M100 170 L70 60 M100 170 L100 45 M100 170 L130 60" stroke="%s" stroke-width="5"/>' % (colour, dark, dark))
    if kind == "star":
        return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="6"/>' % (star_path(100, 105, 80), colour, dark)
    if kind == "coin":
        return ('<circle cx="100" cy="100" r="72" fill="%s" stroke="%s" stroke-width="8"/>'
                '<circle cx="100" cy="100" r="44" fill="none" stroke="#FFF" stroke-width="6" opacity="0.6"/>' % (colour, dark))
    if kind == "heart":
        return ('<path d="M100 170 C20 110 30 40 80 45 C95 47 100 60 100 65 C100 60 105 47 120 45 C170 40 180 110 100 170 Z" '
                'fill="%s" stroke="%s" stroke-width="6"/>' % (colour, dark))
    if kind == "ball":
        return ('<circle cx="100" cy="100" r="74" fill="%s" stroke="%s" stroke-width="6"/>'
                '<path d="M30 90 Q100 130 170 90" stroke="#FFF" stroke-width="10" fill="none" opacity="0.7"/>' % (colour, dark))
    if kind == "bell":
        return ('<path d="M50 150 Q50 60 100 50 Q150 60 150 150 Z" fill="%s" stroke="%s" stroke-width="6"/>'
                '<circle cx="100" cy="162" r="14" fill="%s"/><rect x="92" y="32" width="16" height="22" fill="%s"/>' % (colour, dark, dark, dark))
    if kind == "fish":
        return ('<ellipse cx="90" cy="100" rx="62" ry="42" fill="%s" stroke="%s" stroke-width="6"/>'
                '<polygon points="148,100 185,65 185,135" fill="%s" stroke="%s" stroke-width="6"/>'
                '<circle cx="62" cy="90" r="9" fill="#333"/>' % (colour, dark, colour, dark))
    if kind == "flower":
        petals = "".join('<circle cx="%d" cy="%d" r="30" fill="%s" stroke="%s" stroke-width="5"/>' % (x, y, colour, dark)
                         for x, y in ((100, 50), (150, 88), (130, 148), (70, 148), (50, 88)))
        return petals + '<circle cx="100" cy="100" r="26" fill="#FFD23F"/>'
    raise ValueError(kind)


def main():
    ball("rz_ball_blue", "#1F7FD8", "#41A8FF", "An open lesson: a bright blue ball.")
    ball("rz_ball_purple", "#7A3FC8", "#A067F0", "An open test: a purple ball.")
    ball("rz_ball_grey", "#6F7B88", "#8E9AA8", "A lesson not open yet: a grey ball.")
    ball("rz_ball_greypurple", "#7D6D99", "#9C8BBA", "A test not open yet: a pale violet ball.")
    svg("rz_glow", 240, 240,
        '  <circle cx="120" cy="120" r="108" fill="#FFE45C" opacity="0.35"/>\n'
        '  <circle cx="120" cy="120" r="92" fill="none" stroke="#FFD000" stroke-width="10" opacity="0.9"/>\n',
        "The next lesson's glow: a warm yellow ring.")
    svg("rz_badge_lock", 64, 64,
        '  <circle cx="32" cy="32" r="30" fill="#FFFFFF"/>\n'
        '  <rect x="18" y="28" width="28" height="22" rx="4" fill="#6B7785"/>\n'
        '  <path d="M23 28 V22 a9 9 0 0 1 18 0 V28" stroke="#6B7785" stroke-width="5" fill="none"/>\n',
        "A small padlock on a white disc.")
    svg("rz_badge_download", 64, 64,
        '  <circle cx="32" cy="32" r="30" fill="#FFFFFF"/>\n'
        '  <path d="M32 14 V40 M20 30 L32 42 L44 30" stroke="#2FA84F" stroke-width="7" fill="none" stroke-linecap="round"/>\n'
        '  <rect x="18" y="46" width="28" height="6" rx="3" fill="#2FA84F"/>\n',
        "A green download arrow on a white disc.")
    svg("rz_ground", 400, 420,
        '  <path d="M0 70 Q100 20 200 60 T400 70 V420 H0 Z" fill="#7CCB4A"/>\n'
        '  <path d="M0 100 Q100 60 200 95 T400 100 V420 H0 Z" fill="#5DB33A"/>\n',
        "The map's meadow: two green hills, tiled along the map.")
    svg("rz_sky", 64, 256,
        '  <defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7FD3FF"/>'
        '<stop offset="1" stop-color="#DDF4FF"/></linearGradient></defs>\n'
        '  <rect width="64" height="256" fill="url(#s)"/>\n', "The sky behind the map.")
    svg("rz_tree", 160, 220,
        '  <rect x="70" y="130" width="20" height="80" rx="6" fill="#9C6B3C"/>\n'
        '  <circle cx="80" cy="90" r="62" fill="#3FAE4F"/><circle cx="50" cy="110" r="36" fill="#4FC25E"/>\n'
        '  <circle cx="112" cy="108" r="38" fill="#4FC25E"/><circle cx="62" cy="70" r="12" fill="#FF5E5E"/>\n'
        '  <circle cx="104" cy="80" r="12" fill="#FF5E5E"/>\n', "A round apple tree.")
    svg("rz_flower", 100, 140,
        '  <rect x="46" y="60" width="8" height="76" fill="#3FAE4F"/>\n'
        '  <ellipse cx="34" cy="104" rx="16" ry="8" fill="#4FC25E"/>\n' +
        "".join('  <circle cx="%d" cy="%d" r="17" fill="#FF7BB5"/>\n' % (x, y)
                for x, y in ((50, 22), (72, 40), (64, 64), (36, 64), (28, 40))) +
        '  <circle cx="50" cy="44" r="14" fill="#FFD23F"/>\n', "A pink flower.")
    svg("rz_balloon", 120, 220,
        '  <path d="M60 140 Q52 180 66 214" stroke="#666" stroke-width="3" fill="none"/>\n'
        '  <ellipse cx="60" cy="72" rx="50" ry="64" fill="#FF6A4D"/><polygon points="52,134 68,134 60,146" fill="#E5533A"/>\n'
        '  <ellipse cx="42" cy="46" rx="12" ry="20" fill="#FFF" opacity="0.45"/>\n', "A red balloon on a string.")
    svg("rz_star", 120, 120, '  <polygon points="%s" fill="#FFD23F" stroke="#F2A900" stroke-width="5"/>\n'
        % star_path(60, 62, 54), "A golden star.")
    svg("rz_btn_back", 140, 140,
        '  <circle cx="70" cy="70" r="64" fill="#FF9F1C"/>\n'
        '  <polygon points="70,28 110,64 100,64 100,104 40,104 40,64 30,64" fill="#FFF"/>\n'
        '  <rect x="60" y="76" width="20" height="28" fill="#FF9F1C"/>\n', "Back home: a white house on orange.")
    svg("rz_btn_level", 140, 140,
        '  <circle cx="70" cy="70" r="64" fill="#2EC4B6"/>\n'
        '  <rect x="34" y="36" width="34" height="66" rx="4" fill="#FFF"/><rect x="72" y="36" width="34" height="66" rx="4" fill="#FFF"/>\n'
        '  <rect x="44" y="50" width="14" height="6" fill="#2EC4B6"/><rect x="82" y="50" width="14" height="6" fill="#2EC4B6"/>\n',
        "The two volumes: two white books on teal.")
    svg("rz_btn_card", 150, 140,
        '  <circle cx="75" cy="70" r="64" fill="#E71D73"/>\n'
        '  <rect x="44" y="30" width="62" height="80" rx="8" fill="#FFF" transform="rotate(-8 75 70)"/>\n'
        '  <polygon points="%s" fill="#FFD23F"/>\n' % star_path(75, 70, 22), "The word cards: a card with a star on pink.")
    svg("rz_arrow", 140, 140,
        '  <circle cx="70" cy="70" r="64" fill="#FFFFFF" opacity="0.9"/>\n'
        '  <polygon points="52,34 100,70 52,106" fill="#FF7B00"/>\n', "An arrow to the next lesson, pointing right.")
    svg("rz_card", 160, 200,
        '  <rect x="8" y="8" width="144" height="184" rx="18" fill="#FFF6D8" stroke="#FFB627" stroke-width="8"/>\n'
        '  <polygon points="%s" fill="#FFD23F" stroke="#F2A900" stroke-width="4"/>\n' % star_path(80, 100, 48),
        "The word card that flies to the card button.")
    svg("rz_level_panel", 700, 180, '  <rect x="4" y="4" width="692" height="172" rx="40" fill="#FFFFFF" opacity="0.95"/>\n',
        "The volume selector's panel.")
    svg("rz_level_on", 280, 140, '  <rect x="4" y="4" width="272" height="132" rx="30" fill="#FFB627"/>\n',
        "A chosen volume's background.")
    svg("rz_level_off", 280, 140, '  <rect x="4" y="4" width="272" height="132" rx="30" fill="#D9E2EA"/>\n',
        "A volume not in view.")
    svg("rz_title_on", 160, 60, '  <rect x="2" y="2" width="156" height="56" rx="28" fill="#E85D04"/>\n', "A chosen volume's title.")
    svg("rz_title_off", 160, 60, '  <rect x="2" y="2" width="156" height="56" rx="28" fill="#8A97A5"/>\n', "A title not in view.")
    svg("rz_icon_on", 100, 100,
        '  <rect x="14" y="10" width="72" height="80" rx="8" fill="#FFF"/><rect x="14" y="10" width="16" height="80" fill="#E85D04"/>\n',
        "A book, chosen.")
    svg("rz_icon_off", 100, 100,
        '  <rect x="14" y="10" width="72" height="80" rx="8" fill="#FFF"/><rect x="14" y="10" width="16" height="80" fill="#8A97A5"/>\n',
        "A book, not in view.")
    svg("rz_location", 50, 64, '  <path d="M25 62 C5 36 4 26 4 22 a21 21 0 0 1 42 0 C46 26 45 36 25 62 Z" fill="#E63946"/>\n'
        '  <circle cx="25" cy="22" r="8" fill="#FFF"/>\n', "A pin: the volume in view.")
    svg("rz_lock", 60, 60,
        '  <rect x="10" y="26" width="40" height="30" rx="6" fill="#6B7785"/>\n'
        '  <path d="M18 26 V18 a12 12 0 0 1 24 0 V26" stroke="#6B7785" stroke-width="6" fill="none"/>\n',
        "A padlock on the second volume.")
    svg("rz_close", 80, 80, '  <circle cx="40" cy="40" r="36" fill="#FF5E5E"/>\n'
        '  <path d="M26 26 L54 54 M54 26 L26 54" stroke="#FFF" stroke-width="9" stroke-linecap="round"/>\n',
        "A close button.")
    svg("rz_hand", 140, 160,
        '  <path d="M52 10 a14 14 0 0 1 28 0 V70 L84 48 a12 12 0 0 1 24 4 L108 66 a12 12 0 0 1 22 8 V110 '
        'Q130 150 92 154 L64 154 Q36 150 28 120 L14 88 a12 12 0 0 1 22 -10 L52 100 Z" fill="#FFE0C2" stroke="#8C5A3C" stroke-width="5"/>\n',
        "The guide hand, its finger tip at the top.")
    svg("rz_light", 160, 160,
        '  <circle cx="80" cy="80" r="70" fill="#FFFFFF" opacity="0.55"/>\n'
        '  <circle cx="80" cy="80" r="44" fill="#FFF7A8" opacity="0.9"/>\n', "The flash of a tap.")
    svg("rz_dialog_panel", 1000, 860, '  <rect x="6" y="6" width="988" height="848" rx="60" fill="#FFF7E6" stroke="#FFB627" stroke-width="12"/>\n',
        "The word-card dialog's panel.")
    svg("rz_tab", 240, 120, '  <rect x="4" y="4" width="232" height="112" rx="36" fill="#FF9F1C"/>\n', "A tab of the dialog.")
    svg("rz_row", 300, 70, '  <rect x="2" y="2" width="296" height="66" rx="30" fill="#FFE2A8"/>\n', "A unit in the list.")
    svg("rz_star_on", 70, 70, '  <polygon points="%s" fill="#FFD23F" stroke="#F2A900" stroke-width="4"/>\n' % star_path(35, 37, 32),
        "The chosen unit's star.")
    svg("rz_star_off", 70, 70, '  <polygon points="%s" fill="#D9E2EA" stroke="#AAB4BE" stroke-width="4"/>\n' % star_path(35, 37, 32),
        "Another unit's star.")
    svg("rz_vol_tab", 150, 60, '  <rect x="2" y="2" width="146" height="70" rx="22" fill="#2EC4B6"/>\n', "A volume tab of the list.")
    svg("rz_word", 140, 140, '  <rect x="6" y="6" width="128" height="128" rx="26" fill="#FF8A3D"/>\n'
        '  <rect x="14" y="14" width="112" height="112" rx="20" fill="none" stroke="#FFF" stroke-width="3" opacity="0.6"/>\n',
        "A character card.")
    svg("rz_tile_on", 170, 170, '  <rect x="6" y="6" width="158" height="158" rx="30" fill="#FFE45C" stroke="#FFB627" stroke-width="6"/>\n',
        "A won treasure's tile.")
    svg("rz_tile_off", 170, 170, '  <rect x="6" y="6" width="158" height="158" rx="30" fill="#E3E8EE" stroke="#C2CBD4" stroke-width="6"/>\n',
        "A treasure's tile, not won yet.")
    for k, (kind, _) in enumerate(THINGS):
        for c, (colour, dark, _) in enumerate(COLOURS):
            n = k * len(COLOURS) + c + 1
            svg("rz_treasure%d" % n, 200, 200, "  " + thing(kind, colour, dark) + "\n", "Treasure %d." % n)


if __name__ == "__main__":
    main()
