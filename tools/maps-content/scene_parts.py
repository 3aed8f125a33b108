"""Shared building blocks of the map scene documents."""


def image(colour, raycast=True, sprite=None):
    c = {"type": "Image", "color": colour}
    if sprite:
        c["sprite"] = "Maps/" + sprite
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(value, size, colour="#FFFFFFFF"):
    return {"type": "Text", "text": value, "fontSize": size, "alignment": "MiddleCenter", "color": colour,
            "raycastTarget": False}
