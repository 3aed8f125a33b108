#!/usr/bin/env python3
"""Writes the five sign-in scenes (assets/scenes/Login*.json): one screen, an edition's colours.

The screen's widgets carry the names the sign-in controller looks for. Run it again after a
change and commit the scenes it writes: python3 tools/gen-login-scenes/gen_login_scenes.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

EDITIONS = {
    "Login2": ("识字", "#FFD27FFF"),
    "LoginPy": ("拼音", "#9ED8FFFF"),
    "LoginSs": ("数学", "#B8E986FF"),
    "LoginSw": ("思维", "#FFB3C7FF"),
    "LoginYy": ("英语", "#C9B8FFFF"),
}

ORANGE = "#FF8C29FF"
CREAM = "#FFF8EBFF"
INK = "#4A3B2CFF"
BLUE = "#2F7BD9FF"
WHITE = "#FFFFFFFF"

# The pictures come from tools/login-art/; most are drawn in greys and white so that the colour
# given here tints them.
BUTTON = "Login/button"
# The main buttons' and the age picker's two looks each, drawn in full colour: the controller
# switches between them and a main button takes its picture's size, so the scene gives these
# buttons that size too.
BUTTON_ENABLE = "Login/button_enable"
BUTTON_DISABLE = "Login/button_disable"
MAIN_BUTTON_SIZE = (560, 130)
AGE_SELECT = "Login/age_select"
AGE_UNSELECT = "Login/age_unselect"
AGE_BUTTON_SIZE = (190, 110)
PANEL = "Login/panel"
FIELD = "Login/field"
CELL = "Login/cell"


def node(name, pos=(0, 0), size=(0, 0), components=(), children=(), active=True, **extra):
    n = {"name": name, "position": list(pos), "size": list(size), "components": list(components)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    n.update(extra)
    return n


def stretch(name, components=(), children=(), **extra):
    return node(name, components=components, children=children, anchorMin=[0, 0], anchorMax=[1, 1], **extra)


def text(value, size, color=INK, align="MiddleCenter"):
    return {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color,
            "raycastTarget": False}


def label(name, value, pos, size, font, color=INK, **extra):
    return node(name, pos, size, [text(value, font, color)], **extra)


def picture(sprite, color=WHITE, **extra):
    return dict({"type": "Image", "sprite": sprite, "color": color}, **extra)


def button(name, caption, pos, size, color=ORANGE, font=48, caption_color=WHITE, active=True, sprite=BUTTON,
           **behaviour):
    image = picture(sprite, color) if sprite else {"type": "Image", "color": color}
    return node(name, pos, size, [image, dict({"type": "Button"}, **behaviour)],
                [stretch("Text", [text(caption, font, caption_color)])], active=active)


def main_button(name, caption, pos):
    # Starts disabled; its disabled picture says so, so the button adds no dimming of its own.
    return button(name, caption, pos, MAIN_BUTTON_SIZE, color=WHITE, font=52, sprite=BUTTON_DISABLE,
                  disabledColor=WHITE)


def link(name, caption, pos, width, font=30):
    return button(name, caption, pos, (width, 60), color="#00000000", font=font, caption_color=BLUE, sprite=None)


def input_field(name, path, pos, size, hint, limit, content="Standard", font=52):
    return node(name, pos, size,
                [picture(FIELD),
                 {"type": "InputField", "characterLimit": limit, "contentType": content,
                  "textComponent": {"ref": path + "/Text"}, "placeholder": {"ref": path + "/Placeholder"}}],
                [stretch("Placeholder", [text(hint, font, "#B4A898FF")]), stretch("Text", [text("", font)])])


def toggle(name, path, caption, pos, width):
    return node(name, pos, (width, 80),
                [{"type": "Image", "color": "#00000000"},
                 {"type": "Toggle", "isOn": False, "graphic": {"ref": path + "/Box/Check"}}],
                [node("Box", (-width / 2 + 40, 0), (60, 60), [picture(CELL, "#D9CBB5FF")],
                      [node("Check", (0, 0), (40, 40), [{"type": "Image", "color": ORANGE, "raycastTarget": False}])]),
                 node("Text", (40, 0), (width - 80, 80), [text(caption, 40)])])


def fast_login_page():
    return stretch("FastLoginDialog", children=[
        label("PhoneText", "", (0, 170), (800, 80), 56),
        button("OneKeyLoginButton", "本机号码一键登录", (0, 20), (640, 140), font=52),
        button("OtherLoginButton", "其他方式登录", (0, -215), (230, 110), color="#FFC069FF", font=34),
        button("TouristLoginButton", "游客登录", (-120, -215), (230, 110), color="#8CC7FFFF", font=34, active=False),
        button("XiaomiLoginButton", "小米账号登录", (0, -330), (400, 110), font=42, active=False),
    ], active=False)


def phone_page(base):
    path = base + "/InputPhoneDialog"
    return stretch("InputPhoneDialog", children=[
        input_field("PhoneIF", path + "/PhoneIF", (0, 170), (820, 120), "请输入手机号", 11, "IntegerNumber"),
        label("TipsText", "未注册的手机号验证后将自动注册", (0, 70), (900, 60), 34, active=False),
        node("TipsImage", (0, 70), (900, 60), [{"type": "Image", "color": "#00000000", "raycastTarget": False}],
             [stretch("Text", [text("未注册的手机号验证后将自动注册", 34, "#8A7A66FF")])]),
        main_button("NextButton", "下一步", (0, -60)),
        toggle("agreeAgrTogBottom", path + "/agreeAgrTogBottom", "我已阅读并同意", (-330, -200), 360),
        link("userAgrBtnBottom", "《用户协议》", (40, -200), 260, 34),
        link("privacyAgrBtnBottom", "《隐私政策》", (300, -200), 260, 34),
        label("authenticationTxtBottom", "", (0, -270), (1000, 50), 30, "#8A7A66FF"),
    ], active=False)


def code_page(base):
    path = base + "/VCodeDialog/VCodeBox"
    cells = [node("Cell%d" % i, (-240 + 160 * i, 0), (130, 130), [picture(CELL, raycastTarget=False)],
                  [stretch("Digit", [text("", 72)])]) for i in range(4)]
    # The boxes show the digits; the field's own text stays unseen. The text input that edits the
    # field is laid over that text's rectangle, which has no size here, so the input draws neither
    # the digits nor a caret of its own over the row of boxes. It sits on the first box, where the
    # input method's window then opens.
    field = node("VCodeIF", (0, 0), (640, 130),
                 [{"type": "Image", "color": "#00000000"},
                  {"type": "InputField", "characterLimit": 4, "contentType": "IntegerNumber",
                   "textComponent": {"ref": path + "/VCodeIF/Text"}}],
                 [node("Text", (-240, 0), (0, 0), [text("", 10, "#00000000")])])
    return stretch("VCodeDialog", children=[
        label("VCodePhoneText", "", (0, 190), (900, 60), 38),
        node("VCodeBox", (0, 60), (640, 130), children=[node("VCodeItemText", children=cells), field]),
        main_button("LoginButton", "登录", (0, -110)),
        node("CountDownloadText", (0, -240), (600, 70), [text("发送验证码", 36, "#000000FF"), {"type": "Button"}]),
    ], active=False)


def profile_page(base):
    path = base + "/UserInfoDialog"
    ages = [button("Age%d" % a, "%d岁" % a, (-330 + 220 * i, 0), AGE_BUTTON_SIZE, color=WHITE, font=44,
                   caption_color="#585858FF", sprite=AGE_UNSELECT) for i, a in enumerate((3, 4, 5, 6))]
    return stretch("UserInfoDialog", children=[
        label("NicknameLabel", "宝宝昵称", (-400, 170), (260, 80), 44),
        input_field("nickname", path + "/nickname", (130, 170), (700, 110), "请输入宝宝昵称", 10, font=46),
        label("SexLabel", "性别", (-400, 40), (260, 80), 44),
        toggle("BoyToggle", path + "/BoyToggle", "男孩", (0, 40), 260),
        toggle("GirlToggle", path + "/GirlToggle", "女孩", (300, 40), 260),
        label("AgeLabel", "年龄", (-400, -90), (260, 80), 44),
        button("AgeText", "4岁    ", (130, -90), (700, 100), color=WHITE, font=46, caption_color=INK),
        main_button("InfoSaveButton", "保存", (0, -250)),
        node("AgeSelectDialog", (130, -90), (960, 170), [picture(PANEL, CREAM)], ages, active=False),
    ], active=False)


def panel():
    base = "Canvas/Dialogs"
    return node("Dialogs", (0, 0), (1400, 820), [picture(PANEL, CREAM)], [
        label("Title", "", (0, 330), (900, 100), 60),
        button("BackButton", "返回", (-580, 330), (170, 90), color="#FFC069FF", font=40, active=False),
        button("CloseButton", "关闭", (580, 330), (170, 90), color="#FFC069FF", font=40),
        fast_login_page(), phone_page(base), code_page(base), profile_page(base),
    ], active=False)


def agreement_pop():
    return stretch("agreementPop", [{"type": "Image", "color": "#00000099"}], [
        node("Panel", (0, 0), (1100, 560), [picture(PANEL, CREAM)], [
            label("Message", "请先阅读并同意以下协议", (0, 180), (1000, 80), 48),
            link("userAgrBtnPop", "《用户协议》", (-150, 70), 300, 38),
            link("privacyAgrBtnPop", "《隐私政策》", (150, 70), 300, 38),
            label("authenticationTxt", "", (0, -10), (1000, 60), 32, "#8A7A66FF"),
            button("cancelBtnPop", "取消", (-220, -170), (360, 120), color="#B8B8B8FF"),
            button("confirmBtnPop", "同意并继续", (220, -170), (360, 120)),
        ])], active=False)


def consent_dialog():
    return stretch("AgreementDialog", [{"type": "Image", "color": "#00000096"}], [
        node("Content", (0, 0), (1200, 680), [picture(PANEL, CREAM)], [
            node("Content", (0, 80), (1100, 360), children=[
                label("Title", "用户协议与隐私政策", (0, 130), (1000, 90), 56),
                label("Message", "请您在使用前仔细阅读以下协议，点击“同意”即表示您已阅读并同意。", (0, 20), (1000, 120), 38),
                link("Button1", "《用户协议》", (-170, -100), 320, 40),
                link("Button2", "《隐私政策》", (170, -100), 320, 40),
            ]),
            button("CancelButton", "不同意", (-230, -230), (380, 130), color="#B8B8B8FF"),
            button("OkButton", "同意", (230, -230), (380, 130)),
        ])], active=False)


def scene(word, colour):
    canvas = {"name": "Canvas",
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                             {"type": "Image", "color": colour}],
              "children": [
                  # Clear of the ribbon's tail and inside the reference area, which the canvas
                  # always shows whole: the cub stays beside the title at every shape.
                  node("Cub", (-720, 390), (240, 240), [picture("Login/mascot", raycastTarget=False)]),
                  node("SkySun", (600, 420), (200, 200), [picture("Login/sun", raycastTarget=False)]),
                  node("Cloud1", (-250, 440), (320, 160), [picture("Login/cloud", raycastTarget=False)]),
                  node("Cloud2", (300, 450), (260, 130), [picture("Login/cloud", raycastTarget=False)]),
                  # On the bottom edge, so that the ground reaches the bottom when a narrower
                  # screen adds room above and below the reference area.
                  node("Hill", (0, 20), (2600, 300), [picture("Login/hills", raycastTarget=False)],
                       anchorMin=[0.5, 0], anchorMax=[0.5, 0]),
                  node("Ribbon", (0, 200), (1360, 236), [picture("Login/ribbon", raycastTarget=False)]),
                  label("Logo", "汀朵" + word, (0, 200), (1400, 200), 150, INK),
                  button("Button", "开始学习", (0, -150), (600, 180), font=76),
                  link("AgreementButton", "《用户协议》", (0, -310), 300, 34),
                  panel(), agreement_pop(), consent_dialog(),
              ]}
    controller = {"name": "Login2Controller",
                  "components": [{"type": "ScenePreload", "scene": "Home"},
                                 {"type": "Login2Controller", "AgeButtonSelect": AGE_SELECT,
                                  "AgeButtonUnSelect": AGE_UNSELECT, "ButtonEnable": BUTTON_ENABLE,
                                  "ButtonDisable": BUTTON_DISABLE}]}
    # The agreements open in the app's page view, a top-level object of the scene.
    web_view = {"prefab": "Prefabs/Webview", "name": "WebviewController"}
    return {"nodes": [canvas, controller, web_view]}


def main():
    for name, (word, colour) in EDITIONS.items():
        with open(os.path.join(ROOT, "assets", "scenes", name + ".json"), "w", encoding="utf-8") as f:
            json.dump(scene(word, colour), f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
