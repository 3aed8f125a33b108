#!/usr/bin/env python3
"""Writes the scene documents "Parent" (the parent centre) and "PeMap" (the parent menu with the
settings screen) into assets/scenes/. The widgets carry the names and the child order the
screens' controllers look for. Run it again after a change and commit what it writes:
python3 tools/parent-content/make_parent_scenes.py
"""
import json
import os
import sys

# The scene document's building blocks are the sign-in screens' generator's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gen-login-scenes"))
from gen_login_scenes import node, picture, stretch, text  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ORANGE = "#FF8C29FF"
INK = "#4A3B2CFF"
SOFT_INK = "#8A7A66FF"
WHITE = "#FFFFFFFF"
CREAM = "#FFF8EBFF"
BLUE = "#2F7BD9FF"
RED = "#E2582BFF"
CLEAR = "#00000000"
TRACK = "#E8DCC8FF"
GREEN = "#4CC66BFF"

# The pictures come from tools/parent-art/.
PANEL = "Parent/panel"
TAB_SELECT = "Parent/tab_select"
TAB_UNSELECT = "Parent/tab_unselect"
BACK = "Parent/back"
SWITCH_ON = "Parent/switch_on"
SWITCH_OFF = "Parent/switch_off"
RADIO = "Parent/radio"
DOT = "Parent/dot"
KNOB = "Parent/knob"
BACKDROP = "Parent/backdrop"
GROWNUP = "Parent/grownup"
# The buttons of the sign-in screen, drawn in greys for the scene's colour to tint.
BUTTON = "Login/button"

# The age choices of the profile: the index is the age code the server keeps ("3岁" 1 ... "6岁及以上" 4);
# the first stands for none chosen.
AGES = ["未选择", "3岁", "4岁", "5岁", "6岁及以上"]


def label(name, value, pos, size, font=40, color=INK, align="MiddleCenter", **extra):
    return node(name, pos, size, [text(value, font, color, align)], **extra)


def button(name, caption, pos, size, color=ORANGE, font=40, caption_color=WHITE, sprite=BUTTON, children=()):
    image = picture(sprite, color) if sprite else {"type": "Image", "color": color}
    kids = [stretch("Text", [text(caption, font, caption_color)])] if caption else []
    return node(name, pos, size, [image, {"type": "Button"}], kids + list(children))


def link(name, caption, pos, width, font=36, color=BLUE):
    return button(name, caption, pos, (width, 70), color=CLEAR, font=font, caption_color=color, sprite=None)


def slider(name, path, pos, width):
    """A volume slider: a track, its filled part and a round handle."""
    return node(name, pos, (width, 60),
                [{"type": "Image", "color": CLEAR},
                 {"type": "Slider", "fillRect": {"ref": path + "/Fill Area/Fill"},
                  "handleRect": {"ref": path + "/Handle Slide Area/Handle"}}],
                [node("Track", (0, 0), (width, 20), [{"type": "Image", "color": TRACK, "raycastTarget": False}]),
                 node("Fill Area", (0, 0), (width, 20), [],
                      [stretch("Fill", [{"type": "Image", "color": ORANGE, "raycastTarget": False}])]),
                 node("Handle Slide Area", (0, 0), (width, 60), [],
                      # The slider gives its handle no width of its own; the knob hangs on it.
                      [node("Handle", (0, 0), (0, 72), [],
                            [node("Knob", (0, 0), (72, 72), [picture(KNOB, raycastTarget=False)])],
                            anchorMin=[0, 0.5], anchorMax=[0, 0.5])])])


def toggle(name, path, caption, pos, width):
    return node(name, pos, (width, 90),
                [{"type": "Image", "color": CLEAR},
                 {"type": "Toggle", "isOn": False, "graphic": {"ref": path + "/Box/Check"}}],
                [node("Box", (-width / 2 + 40, 0), (64, 64), [picture(RADIO, raycastTarget=False)],
                      [node("Check", (0, 0), (64, 64), [picture(DOT, raycastTarget=False)])]),
                 node("Text", (40, 0), (width - 80, 90), [text(caption, 40, INK, "MiddleLeft")])])


def card(name, pos, size, children, active=True, **extra):
    return node(name, pos, size, [picture(PANEL)], children, active=active, **extra)


# ---- "Parent": the parent centre -------------------------------------------------------------

CANVAS = "Canvas"
TABS = CANVAS + "/Tabs"
PAGES = CANVAS + "/Pages"
TAB_NAMES = [("StudyTab", "学习设置"), ("UserTab", "用户信息"), ("AboutTab", "关于我们"), ("ContactTab", "联系我们")]
FRAGMENT_NAMES = ["Study", "User", "About", "Contact"]
PAGE_SIZE = (1280, 800)


def tab(name, caption, y):
    # Each tab starts unselected; the centre selects the first one.
    return node(name, (0, y), (280, 110),
                [picture(TAB_UNSELECT), {"type": "Button", "transition": "None"},
                 {"type": "TableButton", "SelectBackground": TAB_SELECT, "UnSelectBackground": TAB_UNSELECT}],
                [node("Text", (-10, 0), (260, 100), [text(caption, 44)])])


def row_label(value, x=-420):
    return label("Label", value, (x, 0), (300, 80), 40, INK, "MiddleLeft")


def study_fragment():
    path = PAGES + "/Study"
    reading = node("Reading", (0, 270), (1160, 120), [], [
        row_label("拼音 o 的读法"),
        toggle("ReadO", path + "/Reading/ReadO", "读作 o", (20, 0), 300),
        toggle("ReadWo", path + "/Reading/ReadWo", "读作 wo", (360, 0), 300)])
    music = node("Music", (0, 120), (1160, 120), [], [
        row_label("背景音乐"), slider("Slider", path + "/Music/Slider", (200, 0), 600)])
    effect = node("Effect", (0, -30), (1160, 120), [], [
        row_label("音效音量"), slider("Slider", path + "/Effect/Slider", (200, 0), 600)])
    version = node("Version", (0, -180), (1160, 120), [], [
        row_label("当前版本"),
        node("Line", (0, 0), (1160, 120), [], [label("VersionText", "", (-40, 0), (300, 80), 40, SOFT_INK, "MiddleLeft")]),
        button("CheckButton", "检查更新", (400, 0), (260, 96), font=38)])
    return card("Study", (0, 0), PAGE_SIZE, [reading, music, effect, version], active=False)


def user_fragment():
    rows = [("NicknameLabel", "宝贝昵称", "NicknameText", 250), ("GenderLabel", "宝贝性别", "Gender", 150),
            ("AgeLabel", "宝贝年龄", "BirthdayText", 50), ("PhoneLabel", "手机号码", "PhoneText", -50)]
    line = []
    for label_name, caption, value_name, y in rows:
        line.append(label(label_name, caption, (-420, y), (300, 80), 40, INK, "MiddleLeft"))
        line.append(label(value_name, "", (-40, y), (500, 80), 40, SOFT_INK, "MiddleLeft"))
    line.append(button("ModifyInforButton", "修改资料", (400, 200), (260, 96), font=38))
    links = [link("Button1", "《用户协议》", (-400, -190), 300), link("Button2", "《隐私政策》", (-80, -190), 300),
             link("Button3", "注销账号", (220, -190), 240, color=RED)]
    logout = button("LogouButton", "退出登录", (0, -310), (420, 110), font=44)
    return card("User", (0, 0), PAGE_SIZE, [node("Line", (0, 0), PAGE_SIZE, [], line)] + links + [logout],
                active=False)


def about_fragment():
    return card("About", (0, 0), PAGE_SIZE, [
        node("Sign", (0, 200), (240, 240), [picture(GROWNUP, raycastTarget=False)]),
        label("Intro", "汀朵陪孩子一起认字、学拼音，\n关注服务号，获取学习资讯与活动。", (0, -20), (1100, 160), 40),
        button("FollowButton", "复制服务号", (0, -230), (420, 110), font=44)], active=False)


def contact_fragment():
    return card("Contact", (0, 0), PAGE_SIZE, [
        node("Phone", (0, 120), (1160, 140), [], [
            label("PhoneText1", "客服电话", (-420, 0), (300, 80), 40, INK, "MiddleLeft"),
            label("PhoneText2", "400-000-0000", (-40, 0), (500, 80), 40, SOFT_INK, "MiddleLeft"),
            button("CallButton", "拨打", (400, 0), (220, 96), font=38)]),
        node("WeiXin", (0, -60), (1160, 140), [], [
            label("WeiXinText1", "客服微信", (-420, 0), (300, 80), 40, INK, "MiddleLeft"),
            label("WeiXinText2", "", (-40, 0), (500, 80), 40, SOFT_INK, "MiddleLeft"),
            button("CopyButton", "复制", (400, 0), (220, 96), font=38)])], active=False)


def age_choice(path):
    """The age drop-down: a caption and a list whose one item is copied per option."""
    item = node("Item", (0, 0), (360, 70), [{"type": "Image", "color": CREAM}, {"type": "Button"}],
                [stretch("Text", [text("", 36)])])
    template = node("Template", (0, -240), (360, 380), [{"type": "Image", "color": WHITE},
                                                        {"type": "VerticalLayoutGroup", "spacing": 4}],
                    [item], active=False)
    return node("Age", (60, -20), (360, 90),
                [picture(BUTTON, CREAM),
                 {"type": "Dropdown", "options": AGES, "captionText": {"ref": path + "/Age/Label"},
                  "template": {"ref": path + "/Age/Template"}}],
                [label("Label", AGES[0], (0, 0), (340, 80), 40), template])


def edit_panel():
    path = PAGES + "/ModifyInfor"
    field = node("Nickname", (60, 220), (560, 96),
                 [picture("Login/field"),
                  {"type": "InputField", "characterLimit": 12, "textComponent": {"ref": path + "/Nickname/Text"},
                   "placeholder": {"ref": path + "/Nickname/Placeholder"}}],
                 [stretch("Placeholder", [text("", 40, "#B4A898FF")]), stretch("Text", [text("", 40)])])
    gender = node("Gender", (60, 100), (700, 100), [], [
        toggle("Boy", path + "/Gender/Boy", "小王子", (-170, 0), 320),
        toggle("Girl", path + "/Gender/Girl", "小公主", (170, 0), 320)])
    return card("ModifyInfor", (0, 0), PAGE_SIZE, [
        label("NicknameLabel", "宝贝昵称", (-420, 220), (300, 80), 40, INK, "MiddleLeft"),
        field,
        label("GenderLabel", "宝贝性别", (-420, 100), (300, 80), 40, INK, "MiddleLeft"),
        gender,
        label("AgeLabel", "宝贝年龄", (-420, -20), (300, 80), 40, INK, "MiddleLeft"),
        button("CancelButton", "取消", (-200, -280), (320, 110), color="#C9C2B8FF", font=44),
        button("SaveButton", "保存", (200, -280), (320, 110), font=44),
        # Last, so that its open list lies over the buttons below it.
        age_choice(path)], active=False)


def logout_panel():
    box = card("Box", (0, 0), (900, 520), [
        label("Title", "退出登录", (0, 150), (800, 90), 52),
        label("Message", "确定要退出当前账号吗？", (0, 30), (800, 90), 40, SOFT_INK),
        button("CancelButton", "取消", (-200, -150), (320, 110), color="#C9C2B8FF", font=44),
        button("OkButton", "退出", (200, -150), (320, 110), font=44)])
    return stretch("Black", [{"type": "Image", "color": "#000000A6"}], [box], active=False,
                   size=[4000, 4000])


def parent_scene():
    tabs = node("Tabs", (-740, -20), (300, 700), [],
                [tab(name, caption, 270 - i * 170) for i, (name, caption) in enumerate(TAB_NAMES)])
    pages = node("Pages", (160, -40), PAGE_SIZE, [],
                 [study_fragment(), user_fragment(), about_fragment(), contact_fragment(), edit_panel(),
                  card("EditDialog", (0, 0), (600, 300), [], active=False)])
    centre = {"type": "QovParents",
              "Buttons": [{"ref": "%s/%s" % (TABS, name)} for name, _ in TAB_NAMES],
              "Fragments": [{"ref": "%s/%s" % (PAGES, name)} for name in FRAGMENT_NAMES],
              "ModifyInforButton": {"ref": PAGES + "/User/Line/ModifyInforButton"},
              "ModifyInfor": {"ref": PAGES + "/ModifyInfor"},
              "EditDialog": {"ref": PAGES + "/EditDialog"},
              "Black": {"ref": CANVAS + "/Black"},
              "_nicknameText": {"ref": PAGES + "/User/Line/NicknameText"},
              "_sexText": {"ref": PAGES + "/User/Line/Gender"},
              "_birthdayText": {"ref": PAGES + "/User/Line/BirthdayText"}}
    canvas = {"name": CANVAS,
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                             centre],
              "children": [
                  stretch("Backdrop", [picture(BACKDROP, raycastTarget=False)], size=[2400, 0]),
                  node("BackButton", (110, -90), (130, 130), [picture(BACK), {"type": "Button"}],
                       anchorMin=[0, 1], anchorMax=[0, 1]),
                  label("Title", "家长中心", (0, 450), (600, 110), 64),
                  tabs, pages, logout_panel()]}
    # The agreements and the account deletion open over the centre in the app's page view.
    return {"nodes": [canvas, {"prefab": "Prefabs/Webview", "name": "WebviewController"}]}


# ---- "PeMap": the parent menu and the settings screen ----------------------------------------

SETTINGS = CANVAS + "/Setting"


def menu():
    buttons = [("BtnInfo", "宝贝信息", -450), ("BtnCenter", "家长中心", 0), ("BtnSetting", "设置", 450)]
    return stretch("Menu", [], [
        label("Title", "家长菜单", (0, 330), (800, 110), 64),
        node("Sign", (0, 130), (240, 240), [picture(GROWNUP, raycastTarget=False)])] +
        [button(name, caption, (x, -120), (380, 130), font=48) for name, caption, x in buttons] +
        [node("BtnBack", (110, -90), (130, 130), [picture(BACK), {"type": "Button"}],
              anchorMin=[0, 1], anchorMax=[0, 1])])


def page_tab(name, caption, x, y):
    return node(name, (x, y), (300, 110), [picture(TAB_UNSELECT), {"type": "Button", "transition": "None"}],
                [node("Text", (0, 0), (280, 100), [text(caption, 44)])])


def settings_page1():
    path = SETTINGS + "/Page1"
    radios = node("SpRadioGroup", (120, 250), (700, 100), [], [
        node("ReadO", (-150, 0), (300, 90), [{"type": "Image", "color": CLEAR}, {"type": "Button"}], [
            node("Ring", (-110, 0), (64, 64), [picture(RADIO, raycastTarget=False)]),
            node("Image", (-110, 0), (64, 64), [picture(DOT, raycastTarget=False)]),
            node("Text", (40, 0), (220, 90), [text("读作 o", 40, INK, "MiddleLeft")])]),
        node("ReadWo", (180, 0), (300, 90), [{"type": "Image", "color": CLEAR}, {"type": "Button"}], [
            node("Ring", (-110, 0), (64, 64), [picture(RADIO, raycastTarget=False)]),
            node("Image", (-110, 0), (64, 64), [picture(DOT, raycastTarget=False)]),
            node("Text", (40, 0), (220, 90), [text("读作 wo", 40, INK, "MiddleLeft")])])])
    return card("Page1", (0, -60), (1400, 760), [
        label("ReadingLabel", "拼音 o 的读法", (-440, 250), (360, 80), 40, INK, "MiddleLeft"),
        radios,
        label("GuideLabel", "引导手势", (-440, 130), (360, 80), 40, INK, "MiddleLeft"),
        node("GuideButton", (-60, 130), (160, 84), [{"type": "Image", "color": CLEAR}, {"type": "Button"}], [
            node("ShowStatus", (0, 0), (160, 84), [picture(SWITCH_ON, raycastTarget=False)])]),
        label("MusicLabel", "背景音乐", (-440, 10), (360, 80), 40, INK, "MiddleLeft"),
        slider("BackgroundMusicSlider", path + "/BackgroundMusicSlider", (140, 10), 640),
        label("EffectLabel", "音效音量", (-440, -110), (360, 80), 40, INK, "MiddleLeft"),
        slider("MainMusicSlider", path + "/MainMusicSlider", (140, -110), 640),
        label("VersionLabel", "当前版本", (-440, -240), (360, 80), 40, INK, "MiddleLeft"),
        label("VersionText", "", (-60, -240), (300, 80), 40, SOFT_INK, "MiddleLeft"),
        button("CheckVersionButton", "检查更新", (420, -240), (280, 100), font=38)])


def settings_page2():
    rows = [("PhoneLabel", "手机号码", "PhoneText", 250), ("NicknameLabel", "宝贝昵称", "NicknameText", 130),
            ("GenderLabel", "宝贝性别", None, 10), ("BirthdayLabel", "宝贝生日", "BirthdayText", -110)]
    children = []
    for label_name, caption, value_name, y in rows:
        children.append(label(label_name, caption, (-440, y), (360, 80), 40, INK, "MiddleLeft"))
        if value_name:
            children.append(label(value_name, "", (-40, y), (460, 80), 40, SOFT_INK, "MiddleLeft"))

    def gender(name, caption, x):
        return node(name, (x, 10), (260, 90), [{"type": "Image", "color": CLEAR}, {"type": "Button"}], [
            node("Ring", (-90, 0), (64, 64), [picture(RADIO, raycastTarget=False)]),
            node("Image", (-90, 0), (64, 64), [picture(DOT, raycastTarget=False)]),
            node("Text", (40, 0), (180, 90), [text(caption, 40, INK, "MiddleLeft")])])

    children += [gender("BoyButton", "男孩", -60), gender("GirlButton", "女孩", 240),
                 button("NicknameEditButton", "修改", (460, 130), (200, 90), font=36),
                 button("BirthdayButton", "选择", (460, -110), (200, 90), font=36),
                 button("LogoutButton", "注销账号", (0, -260), (420, 110), font=44)]
    return card("Page2", (0, -60), (1400, 760), children, active=False)


def nickname_dialog():
    path = SETTINGS + "/EditNicknameDialog"
    field = node("Nickname", (0, 30), (620, 100),
                 [picture("Login/field"),
                  {"type": "InputField", "characterLimit": 12, "textComponent": {"ref": path + "/Image/Nickname/Text"},
                   "placeholder": {"ref": path + "/Image/Nickname/Placeholder"}}],
                 [stretch("Placeholder", [text("请输入昵称", 40, "#B4A898FF")]), stretch("Text", [text("", 40)])])
    body = card("Image", (0, 0), (900, 480), [
        button("Submit", "确定", (0, -150), (340, 110), font=44),
        label("Title", "修改昵称", (0, 160), (800, 90), 52),
        field])
    cover = stretch("Cover", [{"type": "Image", "color": "#000000FF"}, {"type": "Button", "transition": "None"}],
                    size=[4000, 4000])
    return stretch("EditNicknameDialog", [], [cover, body], active=False)


def date_input():
    def drop(name, x, width):
        item = node("Item", (0, 0), (width, 64), [{"type": "Image", "color": CREAM}, {"type": "Button"}],
                    [stretch("Text", [text("", 34)])])
        template = node("Template", (0, -330), (width, 560),
                        [{"type": "Image", "color": WHITE},
                         {"type": "ScrollRect", "content": {"ref": "%s/DateInput/Box/%s/Template/Content" % (SETTINGS, name)},
                          "vertical": True, "horizontal": False},
                         {"type": "Mask"}],
                        [node("Content", (0, 0), (width, 560), [
                            {"type": "VerticalLayoutGroup", "spacing": 2}, {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                            [item], anchorMin=[0, 1], anchorMax=[1, 1], pivot=[0.5, 1])],
                        active=False)
        return node(name, (x, 40), (width, 90),
                    [picture(BUTTON, CREAM),
                     {"type": "Dropdown", "captionText": {"ref": "%s/DateInput/Box/%s/Label" % (SETTINGS, name)},
                      "template": {"ref": "%s/DateInput/Box/%s/Template" % (SETTINGS, name)}}],
                    [label("Label", "", (0, 0), (width - 20, 80), 40), template])

    box = card("Box", (0, 0), (1000, 520), [
        label("Title", "选择生日", (0, 170), (800, 90), 52),
        label("YearUnit", "年", (-80, 40), (60, 80), 40), label("MonthUnit", "月", (170, 40), (60, 80), 40),
        label("DayUnit", "日", (420, 40), (60, 80), 40),
        button("Cancel", "取消", (-200, -170), (320, 110), color="#C9C2B8FF", font=44),
        button("OK", "确定", (200, -170), (320, 110), font=44),
        drop("Year", -240, 240), drop("Month", 60, 180), drop("Day", 310, 180)])
    return stretch("DateInput", [{"type": "Image", "color": "#000000A6"}, {"type": "SettingsDateInput"}], [box],
                   active=False, size=[4000, 4000])


def settings_screen():
    refs = {name: {"ref": "%s/%s" % (SETTINGS, path)} for name, path in [
        ("Page1", "Page1"), ("Page2", "Page2"), ("Buttons", "Buttons"), ("SpRadioGroup", "Page1/SpRadioGroup"),
        ("BackgroundMusicSlider", "Page1/BackgroundMusicSlider"), ("MainMusicSlider", "Page1/MainMusicSlider"),
        ("VersionText", "Page1/VersionText"), ("CheckVersionButton", "Page1/CheckVersionButton"),
        ("PhoneText", "Page2/PhoneText"), ("NicknameText", "Page2/NicknameText"), ("BoyButton", "Page2/BoyButton"),
        ("GirlButton", "Page2/GirlButton"), ("LogoutButton", "Page2/LogoutButton"), ("BackButton", "BackButton"),
        ("EditNicknameDialog", "EditNicknameDialog"), ("NicknameEditButton", "Page2/NicknameEditButton"),
        ("BirthdayButton", "Page2/BirthdayButton"), ("BirthdayText", "Page2/BirthdayText"),
        ("GuideButton", "Page1/GuideButton"), ("ShowStatus", "Page1/GuideButton/ShowStatus"),
        ("DateInput", "DateInput")]}
    # "prefs_prompt" at 1 hides the guide hands: the switch then stands off.
    controller = dict({"type": "SettingsController", "OpenSprite": SWITCH_OFF, "CloseSprite": SWITCH_ON}, **refs)
    # The tabs stand on the page's upper edge; the raised one (y 29) is the current page's.
    tabs = node("Buttons", (-520, 380), (700, 140), [],
                [page_tab("Tab1", "基础设置", -160, 29), page_tab("Tab2", "宝贝资料", 160, 19)])
    return stretch("Setting", [{"type": "Image", "color": "#FFF3DCFF"}, controller], [
        stretch("Backdrop", [picture(BACKDROP, raycastTarget=False)], size=[2400, 0]),
        tabs, settings_page1(), settings_page2(),
        node("BackButton", (110, -90), (130, 130), [picture(BACK), {"type": "Button"}],
             anchorMin=[0, 1], anchorMax=[0, 1]),
        nickname_dialog(), date_input()])


def pemap_scene():
    canvas = {"name": CANVAS,
              "components": [{"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
                             {"type": "Image", "color": "#FFF3DCFF"},
                             {"type": "ParentController", "menu": {"ref": CANVAS + "/Menu"},
                              "setting": {"ref": SETTINGS}}],
              "children": [stretch("Backdrop", [picture(BACKDROP, raycastTarget=False)], size=[2400, 0]),
                           menu(), settings_screen()]}
    return {"nodes": [canvas]}


def write(name, doc):
    with open(os.path.join(ROOT, "assets", "scenes", name + ".json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("Parent", parent_scene())
    write("PeMap", pemap_scene())
