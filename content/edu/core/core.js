// The sample core of the edu runtime: one screen per subject (maths "Sx", thinking "Sw", English
// "En"), built from its content group's bundle scene. The group is downloaded on the first entry,
// with the loading bar; the back key leads home. The grown-ups' button hands off to the app: it asks
// for the customer-service page ("Settings" 4), adds the app's scene "interim" over this one, and
// waits until the app says through "Shopping" that the page has closed.
(function () {
  "use strict";
  var T = Plugins.Tamsor;

  var SUBJECTS = {
    Sx: { title: "数学乐园", items: ["apple", "pear", "orange", "grape"], target: "basket",
          labels: ["1", "2", "3", "4", "5", "6", "7", "8"], voices: ["n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"],
          page: "数一数" },
    Sw: { title: "思维乐园", items: ["circle", "square", "triangle", "heart"], target: "box",
          labels: ["圆形", "正方形", "三角形", "爱心", "圆形", "正方形", "三角形", "爱心"],
          voices: ["i0", "i1", "i2", "i3", "i0", "i1", "i2", "i3"], page: "找一找" },
    En: { title: "快乐英语", items: ["apple", "cat", "sun", "ball"], target: "basket",
          labels: ["apple", "cat", "sun", "ball", "apple", "cat", "sun", "ball"],
          voices: ["i0", "i1", "i2", "i3", "i0", "i1", "i2", "i3"], page: "读一读" }
  };
  var PAGES = 5;
  // Where the dragged picture starts and where it counts as dropped: its centre, in canvas units
  // from the canvas centre, as the scene places it.
  var DRAG_START = 200, DRAG_Y = -420, DRAG_DROP = 620;

  var code = "Sx", subject = SUBJECTS.Sx, low = "sx";
  var panel = null, loader = null, panelTitle = null;
  var download = null, sceneHandle = null, screen = null, failed = false;
  var handles = {};
  var voice = null;
  // The page the grown-ups' button asks the app for: customer service.
  var GROWNUPS_PAGE = 4;
  var waitingForPage = false, pageJustClosed = false;

  function picture(name) { return "Assets/" + code + "/Pictures/" + name + ".png"; }
  function sound(name) { return "Assets/" + code + "/Voices/" + name + ".wav"; }

  // Assets stay loaded while the screen lives: the same handle is used for every show.
  function asset(path, type) {
    if (!handles[path]) handles[path] = T.Assets.Load(path, type);
    return handles[path];
  }
  function show(name, node) {
    var a = asset(picture(name), "Texture");
    if (a && a.hasAsset && node) a.ShowOn(GameObject.GetComponent(node, "Image"));
  }
  function say(name) {
    var a = asset(sound(name), "AudioClip");
    if (a && a.hasAsset && voice) a.PlayOn(voice);
  }
  function text(node, value) {
    if (node) GameObject.GetComponent(node, "Text").text = value;
  }
  function goHome() { SceneManager.LoadScene("Home"); }
  function backKey() {
    // While a page is open the back key is the page's, and so is the press that closed it.
    if (!waitingForPage && !pageJustClosed) goHome();
  }

  function openGrownups() {
    if (waitingForPage) return;
    // The page speaks for itself: the friend does not talk over it.
    if (voice) voice.Stop();
    // A mark left by an earlier page must not end this wait at once.
    PlayerPrefs.DeleteKey("Shopping");
    PlayerPrefs.SetInt("Settings", GROWNUPS_PAGE);
    try {
      SceneManager.LoadScene("interim", true);
    } catch (e) {
      PlayerPrefs.DeleteKey("Settings");
      Debug.LogError("grown-ups' page: " + e);
      return;
    }
    waitingForPage = true;
    Debug.Log("grown-ups' page asked for");
  }
  function watchHandOff() {
    pageJustClosed = false;
    if (!waitingForPage || PlayerPrefs.GetInt("Shopping", 0) !== 1) return;
    PlayerPrefs.DeleteKey("Shopping");
    waitingForPage = false;
    pageJustClosed = true;
    Debug.Log("back from the grown-ups' page");
  }

  // The panel's bar and percentage belong to a download that goes on; a message stands alone.
  function showBar(shown) {
    GameObject.SetActive(GameObject.Child(panel, "Slider"), shown);
    GameObject.SetActive(GameObject.Child(panel, "Percent"), shown);
  }
  function tell(message) {
    GameObject.SetActive(panel, true);
    showBar(false);
    text(panelTitle, message);
  }

  function startDownload() {
    GameObject.SetActive(panel, true);
    showBar(true);
    text(panelTitle, "正在下载" + subject.title);
    loader.UpdateSlider(0);
    download = new T.Download();
    download.url = T.Utility.DefaultDownLoadURL + T.Utility.GetPlatform() + "/" + low + ".zip";
    download.path = "edu-" + low;
    download.fileDownLoadMode = T.Download.DownLoadMode.Zip;
    download.savePath = T.Utility.updatePath + low + ".zip";
    download.completed = function (error) {
      download = null;
      if (error) {
        Debug.LogWarning("content group " + code + ": " + error);
        failed = true;
        tell("没有下载成功，请检查网络后再来");
        return;
      }
      loader.UpdateSlider(1);
      openScreen();
    };
    download.Start();
  }

  function openScreen() {
    if (!T.Versions.CheckFilesExsit(code)) {
      failed = true;
      tell("内容还没有准备好，请稍后再来");
      return;
    }
    sceneHandle = T.Assets.LoadScene("Assets/" + code + "/Scenes/Main.json", false, true);
    if (sceneHandle.error) {
      failed = true;
      Debug.LogError(sceneHandle.error);
      tell("内容没能打开，请稍后再来");
    }
  }

  // The scene is built; its objects are there from the frame after the load.
  function buildScreen(root) {
    screen = root;
    GameObject.SetActive(panel, false);
    voice = GameObject.GetComponent(GameObject.Child(root, "Voice"), "AudioSource");
    text(GameObject.Child(root, "Title"), subject.title);
    var back = GameObject.Child(root, "Back");
    show("back", back);
    GameObject.OnClick(GameObject.GetComponent(back, "Button"), goHome);
    var grownups = GameObject.Child(root, "Grownups");
    show("grownups", grownups);
    GameObject.OnClick(GameObject.GetComponent(grownups, "Button"), openGrownups);

    // The class list: zig-zag cells, a tap speaks and selects.
    var classNode = GameObject.Child(root, "ClassList");
    var classes = GameObject.GetComponent(classNode, "ClassItemScrollView");
    var template = GameObject.GetComponent(GameObject.Child(classNode, "Cell"), "ClassItemCell");
    var cells = [], shown = [];
    template.ContentUpdateAction = function (index, cell) {
      var at = cells.indexOf(cell);
      if (at < 0) {
        at = cells.length;
        cells.push(cell);
        GameObject.OnClick(GameObject.GetComponent(cell, "Button"), function () { classes.CellClicked(shown[at]); });
      }
      shown[at] = index;
      text(GameObject.Child(cell, "Label"), subject.labels[index]);
      show(subject.items[index % subject.items.length], GameObject.Child(cell, "Pic"));
      var selected = classes.SelectedIndex === index;
      GameObject.SetColor(GameObject.GetComponent(cell, "Image"),
                          selected ? { r: 255, g: 214, b: 79, a: 255 } : { r: 255, g: 255, b: 255, a: 255 });
    };
    classes.OnCellClicked(function (index) {
      classes.UpdateSelection(index);
      say(subject.voices[index]);
      classes.ScrollTo(index, 0.4, 5, 1);
    });
    var records = [];
    for (var i = 0; i < subject.labels.length; ++i) records.push(new ClassItemData(i));
    classes.UpdateData(records);

    // The page list: each page's stars show while the page is near the middle.
    var pageNode = GameObject.Child(root, "PageList");
    var pages = GameObject.GetComponent(pageNode, "PageScrollView");
    var page = GameObject.GetComponent(GameObject.Child(pageNode, "Page"), "PageCell");
    page.ContentUpdateAction = function (index, cell) {
      text(GameObject.Child(cell, "Label"), subject.page + " 第" + (index + 1) + "页");
      for (var k = 0; k < 4; ++k) show(k <= index ? "star" : subject.items[k], GameObject.Child(cell, "Star" + k));
    };
    page.OnViewPort = function (normalized, cell) {
      GameObject.GetComponent(cell, "PageCell").ViewPortCheck(1100, 400, normalized);
    };
    var pageRecords = [];
    for (var p = 0; p < PAGES; ++p) pageRecords.push(new PageItemData(p));
    pages.UpdateData(pageRecords);

    // A long press on the friend, a drag of a picture into its basket or box.
    var hold = GameObject.Child(root, "Hold");
    show("mascot", hold);
    GameObject.GetComponent(hold, "OnButtonPressed").LongPress = function () {
      say("hold");
      text(GameObject.Child(hold, "Hint"), "你真棒！");
    };
    show(subject.target, GameObject.Child(root, "Target"));
    var drag = GameObject.Child(root, "Drag");
    show(subject.items[0], drag);
    var x = DRAG_START;
    // A drag step comes in screen pixels; the picture moves in canvas units, so that it stays
    // under the finger whatever the window's size.
    GameObject.GetComponent(drag, "OnScrollAction").OnDragDelta = function (dx) {
      var a = Externs.ScreenToLocal(drag, { x: 0, y: 0 }), b = Externs.ScreenToLocal(drag, { x: 100, y: 0 });
      var unitsPerPixel = Math.abs(b.x - a.x) / 100 || 1;
      x = Math.max(DRAG_START - 100, x + dx * unitsPerPixel);
      if (x >= DRAG_DROP) {
        say("drag");
        text(GameObject.Child(drag, "Hint"), "放进去啦！");
        x = DRAG_START;
      }
      GameObject.SetRect(drag, x, DRAG_Y, 180, 180);
    };
    say("hello");
  }

  function onUpdate() {
    watchHandOff();
    if (download) {
      download.Update();
      if (download) loader.UpdateSlider(download.progress);
      return;
    }
    if (sceneHandle && !screen && !failed) {
      var root = GameObject.Find("EduCanvas");
      if (root) buildScreen(root);
    }
  }

  globalThis.CoreHotfix = {
    HotfixLaunch: {
      Start: function (fromHost) {
        code = PlayerPrefs.GetString("prefs_Lesson", "Sx");
        if (!SUBJECTS[code]) code = "Sx";
        subject = SUBJECTS[code];
        low = code.toLowerCase();
        panel = GameObject.Child(GameObject.Find("DownloadCanvas"), "Download");
        loader = GameObject.GetComponent(panel, "EduLoading");
        panelTitle = GameObject.Child(panel, "Title");
        // The panel's home button, for a child who does not wait or whose download failed.
        GameObject.OnClick(GameObject.GetComponent(GameObject.Child(panel, "Home"), "Button"), goHome);
        Launch.OnEscape = backKey;
        Launch.OnApplicationQuitAction = function () {
          if (download) download.Stop();
        };
        Launch.OnUpdate = onUpdate;
        if (T.Versions.CheckFilesExsit(code)) openScreen();
        else startDownload();
        Debug.Log("core started for " + code + (fromHost ? "" : " (again)"));
      }
    }
  };
})();
