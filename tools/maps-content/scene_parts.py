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


# The grown-ups' side that every screen with menu buttons carries: the parental gate over its
# buttons, and the in-app page view as a top-level object of the scene.
def parent_window():
    return {"prefab": "Prefabs/ParentWindow", "name": "ParentWindow"}


def web_view():
    return {"prefab": "Prefabs/Webview", "name": "WebviewController"}
