#!/usr/bin/env python3
"""Draws the pinyin card panel's pictures as SVG: the card backs, tabs, panel and return button in
tools/maps-art/card-imgs/ (rendered to assets/CardImgs/), and each card's letters and the glow of a
lit card in tools/maps-art/ (rendered to assets/Maps/, the parts of the card figures).
Run from anywhere:  tools/maps-content/make_card_art.py
"""
import os

from pinyin_cards import CARDS, TABS, letters

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maps-art")
CARD_IMGS = os.path.join(ART, "card-imgs")


def svg(folder, name, w, h, body, note):
    with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' % (w, h, w, h))
        f.write("  <!-- %s -->\n" % note)
        f.write(body)
        f.write("</svg>\n")


def main():
    os.makedirs(CARD_IMGS, exist_ok=True)
    svg(CARD_IMGS, "cardback_color", 130, 150,
        '  <rect x="4" y="4" width="122" height="142" rx="22" fill="#FFF3C4" stroke="#FF9F1C" stroke-width="7"/>\n'
        '  <circle cx="104" cy="26" r="9" fill="#FF5E8A"/>\n', "A lit card: cream with an orange edge.")
    svg(CARD_IMGS, "cardback_gray", 130, 150,
        '  <rect x="4" y="4" width="122" height="142" rx="22" fill="#E6EAEE" stroke="#B7C0C9" stroke-width="7"/>\n',
        "A card not lit yet: pale grey.")
    svg(CARD_IMGS, "selected", 270, 96, '  <rect x="3" y="3" width="264" height="90" rx="45" fill="#FF9F1C"/>\n',
        "The chosen tab.")
    svg(CARD_IMGS, "unselected", 270, 96, '  <rect x="3" y="3" width="264" height="90" rx="45" fill="#FFD89A"/>\n',
        "Another tab.")
    for name, _, _ in TABS:
        svg(CARD_IMGS, name + "1", 230, 70, '  <rect x="2" y="2" width="226" height="66" rx="33" fill="#E8A54A"/>\n',
            "The %s tab's label, not chosen." % name)
        svg(CARD_IMGS, name + "2", 230, 70, '  <rect x="2" y="2" width="226" height="66" rx="33" fill="#E85D04"/>\n',
            "The %s tab's label, chosen." % name)
    svg(CARD_IMGS, "panel", 1640, 1240,
        '  <rect x="10" y="10" width="1620" height="1220" rx="80" fill="#FFFDF5" stroke="#FFB627" stroke-width="16"/>\n',
        "The card panel.")
    svg(CARD_IMGS, "return", 110, 110, '  <circle cx="55" cy="55" r="50" fill="#FF5E5E"/>\n'
        '  <path d="M36 36 L74 74 M74 36 L36 74" stroke="#FFF" stroke-width="12" stroke-linecap="round"/>\n',
        "The return button.")
    for name in CARDS:
        word = letters(name)
        size = 64 if len(word) <= 2 else 48 if len(word) == 3 else 40
        svg(ART, "py_letter_" + name, 220, 140,
            '  <text x="110" y="%d" font-family="DejaVu Sans" font-weight="bold" font-size="%d" fill="#E85D04" '
            'text-anchor="middle">%s</text>\n' % (70 + size * 0.36, size * 2, word),
            "The letters of the card %s." % name)
    svg(ART, "py_card_glow", 200, 200,
        '  <circle cx="100" cy="100" r="92" fill="#FFE45C" opacity="0.35"/>\n' +
        "".join('  <polygon points="100,100 %d,%d %d,%d" fill="#FFD000" opacity="0.3"/>\n' % p
                for p in ((100, 2, 128, 8), (198, 100, 192, 128), (100, 198, 72, 192), (2, 100, 8, 72))),
        "The glow behind a lit card.")


if __name__ == "__main__":
    main()
