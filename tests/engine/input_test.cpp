// Mouse input on the SceneView reaches the widgets a user would expect.
#include <QKeyEvent>
#include <QTest>
#include <QMetaEnum>
#include <functional>
#include <map>
#include <memory>

#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

// Tells a tap from a long press (held for a second) through an event trigger's down and up.
class PressMeter : public Component {
  Q_OBJECT
 public:
  int taps = 0, longPresses = 0;
  // Frame time of the press that is still down, or -1 when there is none.
  float downAt = -1;

 protected:
  void Start() override {
    // The node must also carry an EventTrigger, as Hold does in the scene below, or there is
    // nothing to add the listeners to.
    auto* trigger = GetComponent<EventTrigger>();
    trigger->Add(EventTrigger::PointerDown, [this](PointerEventData&) { downAt = Time::time(); });
    trigger->Add(EventTrigger::PointerUp, [this](PointerEventData&) {
      // An up without a down before it counts as nothing. The clock moves with ticks, so a press
      // is measured in frames: 72 of 1/60 s make 1.2 s, a long press, and 12 make 0.2 s, a tap.
      if (downAt < 0) return;
      (Time::time() - downAt >= 1.f ? longPresses : taps)++;
      downAt = -1;
    });
  }
};

// Positions are canvas units from the centre, and a later sibling lies in front of an earlier one.
// Top covers Under exactly, and Cover, inside Ghost, covers Behind. The scroll view spans x from
// -400 to 400 and its content hangs from the left edge, which puts the centre of Cell at -400 +
// 400 = 0. The refs are node paths from the root, so renaming a node means changing them and the
// paths in the test as well.
const char* kScene = R"({ "nodes": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
  { "name": "Under", "position": [-600, 300], "size": [200, 100], "components": [ { "type": "Image" }, { "type": "Button" } ] },
  { "name": "Top", "position": [-600, 300], "size": [200, 100], "components": [ { "type": "Image" }, { "type": "Button" } ] },
  { "name": "Behind", "position": [-200, 300], "size": [200, 100], "components": [ { "type": "Image" }, { "type": "Button" } ] },
  { "name": "Ghost", "position": [-200, 300], "size": [300, 200],
    "components": [ { "type": "CanvasGroup", "blocksRaycasts": false } ],
    "children": [ { "name": "Cover", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [ { "type": "Image" } ] } ] },
  { "name": "Locked", "position": [200, 300], "size": [300, 200],
    "components": [ { "type": "CanvasGroup", "interactable": false } ],
    "children": [ { "name": "Inner", "size": [200, 100], "components": [ { "type": "Image" }, { "type": "Button" } ] } ] },
  { "name": "Hold", "position": [600, 300], "size": [200, 100],
    "components": [ { "type": "Image" }, { "type": "EventTrigger" }, { "type": "PressMeter" } ] },
  { "name": "Scroll View", "position": [0, -200], "size": [800, 300],
    "components": [ { "type": "Image" }, { "type": "RectMask2D" },
                    { "type": "ScrollRect", "content": { "ref": "Canvas/Scroll View/Content" }, "vertical": false,
                      "movementType": "Clamped" } ],
    "children": [ { "name": "Content", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "size": [4000, 0],
      "children": [ { "name": "Cell", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "position": [400, 0], "size": [200, 200],
                      "components": [ { "type": "Image" }, { "type": "Button" } ] } ] } ] },
  { "name": "Colour", "position": [-700, 0], "size": [300, 80],
    "components": [ { "type": "Image" }, { "type": "Dropdown", "options": ["红", "黄", "蓝"],
                      "captionText": { "ref": "Canvas/Colour/Label" }, "template": { "ref": "Canvas/Colour/Template" } } ],
    "children": [
      { "name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "components": [ { "type": "Text", "raycastTarget": false } ] },
      { "name": "Template", "position": [0, -190], "size": [300, 240],
        "components": [ { "type": "Image" }, { "type": "VerticalLayoutGroup", "childForceExpandHeight": false } ],
        "children": [ { "name": "Item", "size": [300, 80], "components": [ { "type": "Image" }, { "type": "Toggle" } ],
                        "children": [ { "name": "Item Label", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                        "components": [ { "type": "Text", "raycastTarget": false } ] } ] } ] } ] },
  { "name": "Volume", "position": [600, -450], "size": [400, 40],
    "components": [ { "type": "Image" }, { "type": "Slider", "handleRect": { "ref": "Canvas/Volume/Area/Handle" } } ],
    "children": [ { "name": "Area", "anchorMin": [0, 0], "anchorMax": [1, 1],
                    "children": [ { "name": "Handle", "size": [20, 40], "components": [ { "type": "Image" } ] } ] } ] }
] } ] })";

struct Step {
  enum Kind { Press, Move, Release, Wait, Cancel } kind;  // Cancel: the view loses the mouse grab
  // Both default to 0 because Cancel needs neither and Wait uses x alone.
  float x = 0, y = 0;  // canvas units; for Wait, x is seconds
};

TEST_F(ViewTest, PointerInputReachesTheRightWidgets) {
  // The scene names PressMeter as a component type, so the type has to be known before the scene
  // is opened.
  ComponentRegistry::Ensure<PressMeter>();
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::map<QString, int> clicks;  // expected clicks per button; others stay at 0
    // May be null. It runs last, after the click counts are compared, on the scene as the steps
    // left it.
    std::function<void(Scene*)> check;
  };
  const std::vector<Case> cases = {
      {"the top button takes the click, not the one under it",
       {{Step::Press, -600, 300}, {Step::Release, -600, 300}},
       {{"Canvas/Top", 1}},
       nullptr},
      {"a group that does not block lets the click through to what lies under it",
       {{Step::Press, -200, 300}, {Step::Release, -200, 300}},
       {{"Canvas/Behind", 1}},
       nullptr},
      {"a group that is not interactable keeps its button from clicking",
       {{Step::Press, 200, 300}, {Step::Release, 200, 300}},
       {},
       nullptr},
      {"a release off the pressed button is no click",
       {{Step::Press, -600, 300}, {Step::Move, -600, 0}, {Step::Release, -600, 0}},
       {},
       nullptr},
      {"a drag that starts on a button scrolls its view, keeps going after release, and clicks nothing",
       {{Step::Press, -50, -200}, {Step::Wait, 0.016f}, {Step::Move, -100, -200}, {Step::Wait, 0.016f},
        {Step::Move, -200, -200}, {Step::Wait, 0.016f}, {Step::Move, -300, -200}, {Step::Wait, 0.016f},
        {Step::Move, -400, -200}, {Step::Wait, 0.016f}, {Step::Release, -400, -200}},
       {},
       [](Scene* s) {
         Node* content = s->Find("Canvas/Scroll View/Content");
         auto* scroll = s->Find("Canvas/Scroll View")->GetComponent<ScrollRect>();
         // Read one frame after the release. The pointer went 350 units to the left; once the
         // content has followed it that far, Cell spans about -450 to -250 and the pointer at -400
         // is still on it. It is then the drag, not a release elsewhere, that keeps the button
         // from clicking.
         const float atRelease = content->anchoredPosition().x;
         EXPECT_LT(atRelease, -250);  // followed the pointer from where the drag began
         // The pointer moved 100 units per frame of 1/60 s, or 6000 units a second, so the limit
         // of -1000 leaves room for smoothing.
         EXPECT_LT(scroll->velocity().x, -1000);
         for (int i = 0; i < 30; ++i) Engine::Instance()->Tick(1.f / 60);
         EXPECT_LT(content->anchoredPosition().x, atRelease - 100);  // inertia carried it on
         EXPECT_GT(scroll->velocity().x, -1000);                   // and it slows down
       }},
      {"a press held for a second through an event trigger is a long press",
       {{Step::Press, 600, 300}, {Step::Wait, 1.2f}, {Step::Release, 600, 300}},
       {},
       [](Scene* s) {
         auto* m = s->Find("Canvas/Hold")->GetComponent<PressMeter>();
         EXPECT_EQ(m->longPresses, 1);
         EXPECT_EQ(m->taps, 0);
       }},
      {"a dropdown opens its list on a click and a click on an item picks it",
       {{Step::Press, -700, 0}, {Step::Release, -700, 0}, {Step::Wait, 0.016f},
        {Step::Press, -700, -190}, {Step::Release, -700, -190}},
       {},
       [](Scene* s) {
         auto* d = s->Find("Canvas/Colour")->GetComponent<Dropdown>();
         // The template is 240 tall around y = -190, so its list starts at -70. With items of 80
         // the second spans -150 to -230, and the click at -190 hits its middle. Values count from
         // 0, hence 1.
         EXPECT_EQ(d->value(), 1);
         EXPECT_FALSE(d->expanded());
         EXPECT_FALSE(s->Find("Canvas/Colour/Template")->activeSelf());
         EXPECT_EQ(s->Find("Canvas/Colour/Label")->GetComponent<Text>()->text(), "黄");
       }},
      {"a press the view loses before the release clicks nothing",
       {{Step::Press, -600, 300}, {Step::Cancel}, {Step::Release, -600, 300}},
       {},
       nullptr},
      {"a drag the view loses ends without a click",
       {{Step::Press, -50, -200}, {Step::Move, -100, -200}, {Step::Move, -50, -200}, {Step::Cancel}},
       {},
       [](Scene* s) { EXPECT_FALSE(s->Find("Canvas/Scroll View")->GetComponent<ScrollRect>()->dragging()); }},
      {"a press on a slider moves it to that point",
       {{Step::Press, 700, -450}, {Step::Release, 700, -450}},
       {},
       [](Scene* s) {
         auto* slider = s->Find("Canvas/Volume")->GetComponent<Slider>();
         // The slider spans x from 400 to 800, so a press at 700 gives (700 - 400) / 400 = 0.75.
         // The handle follows through its anchor, which therefore has the same value.
         EXPECT_NEAR(slider->value(), 0.75f, 0.01f);
         EXPECT_NEAR(s->Find("Canvas/Volume/Area/Handle")->anchorMin().x, 0.75f, 0.01f);
       }},
      {"a short press through the same trigger is a tap",
       {{Step::Press, 600, 300}, {Step::Wait, 0.2f}, {Step::Release, 600, 300}},
       {},
       [](Scene* s) {
         auto* m = s->Find("Canvas/Hold")->GetComponent<PressMeter>();
         EXPECT_EQ(m->longPresses, 0);
         EXPECT_EQ(m->taps, 1);
       }},
  };
  // Clicks on a button that is not listed here go uncounted, so a new button in the scene belongs
  // in this list too.
  const QStringList buttons = {"Canvas/Under", "Canvas/Top", "Canvas/Behind", "Canvas/Locked/Inner",
                               "Canvas/Scroll View/Content/Cell"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the scene anew for each case drops what the last one left behind, such as the scroll
    // position, the dropdown's value and the press counts.
    Open("Input", kScene);
    Scene* s = engine_->scenes().GetActiveScene();
    std::map<QString, int> clicks;
    // The path is copied into the listener, but the map is held by reference and lives for one
    // pass of the loop, so this scene must get no more presses once the pass is over.
    for (const QString& b : buttons) s->Find(b)->GetComponent<Button>()->onClick.AddListener([&clicks, b] { ++clicks[b]; });
    for (const Step& st : c.steps) {
      switch (st.kind) {
        case Step::Press: Press(st.x, st.y); break;
        case Step::Move: Move(st.x, st.y); break;
        case Step::Release: Release(st.x, st.y); break;
        case Step::Cancel:
          // Qt tells the item that it has lost the mouse, and no release event comes with that.
          // The frame after it lets the loss take effect before the next step.
          view_->ungrabMouse();
          Frames(1);
          break;
        case Step::Wait: {
          // Waits at least one frame: 0.016 * 60 = 0.96 rounds to 1, and 1.2 s becomes 72 frames.
          const int n = std::max(1, int(std::lround(st.x * 60)));
          Frames(n);
          break;
        }
      }
    }
    Frames(1);
    for (const QString& b : buttons) {
      const auto want = c.clicks.find(b);
      // Indexing adds a 0 for a button that was never clicked, which is also the count wanted for
      // a button the case does not name.
      EXPECT_EQ(clicks[b], want == c.clicks.end() ? 0 : want->second) << b.toStdString();
    }
    if (c.check) c.check(s);
  }
}

TEST_F(ViewTest, ANodeShrunkToNothingTakesNoPresses) {
  Node* canvas = engine_->CreateNode("Canvas");
  canvas->AddComponent<Canvas>();
  std::map<std::string, int> clicks;
  auto button = [&](const char* name, Node* parent) {
    Node* n = engine_->CreateNode(name, parent);
    n->setSizeDelta({400, 400});
    n->AddComponent<Image>();
    n->AddComponent<Button>()->onClick.AddListener([&clicks, name] { ++clicks[name]; });
    return n;
  };
  button("Under", canvas)->setAnchoredPosition({300, 0});
  // Popped in from nothing, as a scale tween starts it; squashed flat on one axis.
  for (Vec3 scale : {Vec3{0, 0, 1}, Vec3{1, 0, 1}}) {
    // Made after Under, so it lies in front. The press at x = 300 hits the middle of Under and is
    // outside the 400 wide popup even at full size. A scale of zero on an axis has no inverse,
    // though, so the press cannot be mapped back into the popup's own space, and the popup and its
    // child must still leave it alone.
    Node* popup = button("Popup", canvas);
    popup->setLocalScale(scale);
    button("Child", popup);
    Frames(1);
    clicks.clear();
    Press(300, 0);
    Release(300, 0);
    Frames(1);
    // The whole map is compared, so a click on Popup or Child would show up as an extra key.
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Under", 1}})) << scale.y;
    engine_->Destroy(popup);
    Frames(1);
  }
}

// A button filling the middle of the screen that counts its clicks.
class PadTest : public ViewTest {
 protected:
  // The listener keeps a reference, so the caller's counter must live for as long as the pad can
  // be clicked.
  void AddPad(int& clicks) {
    Node* canvas = engine_->CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* pad = engine_->CreateNode("Pad", canvas);
    pad->setSizeDelta({400, 400});
    pad->AddComponent<Image>();
    pad->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    Frames(1);
  }
};

TEST_F(PadTest, ALiftedFingerIsForgotten) {
  int clicks = 0;
  AddPad(clicks);
  EventSystem* es = EventSystem::current();
  const Vec2 centre{kWidth / 2.f, kHeight / 2.f};
  // Some systems number every new touch afresh, so finger ids only grow.
  for (int id = 1; id <= 50; ++id) {
    // Goes straight to the event system, with a position measured from the window's corner instead
    // of canvas units. Ids start at 1 because 0 is the mouse, as the hover at the end shows.
    es->PointerDown(id, centre);
    Frames(1);
    EXPECT_TRUE(es->IsPointerOverGameObject(id));
    es->PointerUp(id, centre);
    Frames(1);
    EXPECT_FALSE(es->IsPointerOverGameObject(id)) << id;
  }
  EXPECT_EQ(clicks, 50);
  es->PointerMove(0, centre);  // the mouse hovers: it stays where it is
  Frames(1);
  EXPECT_TRUE(es->IsPointerOverGameObject(0));
}

TEST_F(PadTest, ATouchTakenAwayIsCancelledWhateverItsId) {
  int clicks = 0;
  AddPad(clicks);
  // The test owns the device it creates; Qt keeps only a registration.
  const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
  const QPoint centre(kWidth / 2, kHeight / 2);
  // The touch sequence is a temporary that sends its event when it is destroyed at the end of the
  // statement. Touch point 41 is pointer 42 below: ids are moved up by one, which keeps 0 free for
  // the mouse.
  QTest::touchEvent(window_.get(), screen.get()).press(41, centre);  // a finger with a high id
  Frames(1);
  EventSystem* es = EventSystem::current();
  EXPECT_TRUE(es->IsPointerOverGameObject(42));
  view_->ungrabTouchPoints();
  Frames(1);
  EXPECT_FALSE(es->IsPointerOverGameObject(42));
  QTest::touchEvent(window_.get(), screen.get()).release(41, centre);
  Frames(1);
  EXPECT_EQ(clicks, 0);  // the cancelled press clicks nothing
}

TEST_F(ViewTest, AnEventTriggerHearsEveryPointerEventInOrder) {
  Node* canvas = engine_->CreateNode("Canvas");
  canvas->AddComponent<Canvas>();
  Node* n = engine_->CreateNode("Pad", canvas);
  n->setSizeDelta({400, 400});
  n->AddComponent<Image>();
  auto* trigger = n->AddComponent<EventTrigger>();
  QStringList log;
  const QMetaEnum names = QMetaEnum::fromType<EventTrigger::EventTriggerType>();
  // Walks the enum's metadata, so an event type added later is listened to without a change here.
  // All listeners write to one log, which makes its order the order of delivery.
  for (int t = 0; t < names.keyCount(); ++t) {
    const auto type = EventTrigger::EventTriggerType(names.value(t));
    trigger->Add(type, [&log, names, type](PointerEventData&) { log << names.valueToKey(type); });
  }
  Frames(1);
  Move(-300, 0);  // outside
  Move(0, 0);
  Press(0, 0);
  Move(100, 0);
  Move(150, 0);
  Release(150, 0);
  Move(500, 0);
  Frames(1);
  // The pad spans -200 to 200, so the move to -300 logs nothing and the one to 500 gives
  // PointerExit. The move to 100 gives BeginDrag and the first Drag, the one to 150 the second. A
  // click still follows this drag, unlike in the scroll view case, where a drag that starts on a
  // button scrolls the view around it.
  EXPECT_EQ(log, QStringList({"PointerEnter", "PointerDown", "InitializePotentialDrag", "BeginDrag", "Drag", "Drag",
                              "PointerUp", "PointerClick", "EndDrag", "PointerExit"}));
}

TEST_F(ViewTest, AnOverlayViewTakesPressesOnItsWidgetsAndPassesTheRestOn) {
  auto* overlay = new SceneView(window_->contentItem());  // above the first view
  overlay->setSize(QSizeF(kWidth, kHeight));
  // Pairs this view with the canvases whose target display is 1; the other buttons sit on canvases
  // for display 0.
  overlay->setDisplay(1);
  // The overlay covers the whole window, so the press at 400 reaches the first view only because
  // empty presses are passed on.
  overlay->setPassesEmptyPresses(true);
  auto button = [this](int display, Vec2 at) {
    Node* canvas = engine_->CreateNode("Canvas");
    canvas->AddComponent<Canvas>()->setTargetDisplay(display);
    Node* n = engine_->CreateNode("Button", canvas);
    n->setAnchoredPosition(at);
    n->setSizeDelta({200, 100});
    n->AddComponent<Image>();
    return n->AddComponent<Button>();
  };
  Button* below = button(0, {0, 0});
  Button* above = button(1, {0, 0});
  Button* onlyBelow = button(0, {400, 0});
  int b = 0, a = 0, o = 0;
  below->onClick.AddListener([&] { ++b; });
  above->onClick.AddListener([&] { ++a; });
  onlyBelow->onClick.AddListener([&] { ++o; });
  Frames(1);
  for (Vec2 at : {Vec2(0, 0), Vec2(400, 0)}) {
    Press(at.x, at.y);
    Release(at.x, at.y);
    Frames(1);
  }
  EXPECT_EQ(a, 1);  // the overlay's button covers the one below it
  EXPECT_EQ(b, 0);
  EXPECT_EQ(o, 1);  // nothing of the overlay there: the press went through
}

TEST_F(ViewTest, TheBackKeyIsReportedOncePerPress) {
  Open("Keys", R"({ "nodes": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ] } ] })");
  auto key = [this](QEvent::Type t, int k, bool repeat) {
    // The last argument marks an auto-repeat, the kind of press a system sends while a key is
    // held.
    QKeyEvent e(t, k, Qt::NoModifier, QString(), repeat);
    QGuiApplication::sendEvent(window_.get(), &e);
  };
  std::vector<bool> seen;
  auto frame = [&] {
    Frames(1);
    // Read after the tick, so each entry tells whether the keys sent since the frame before it
    // made a new press.
    seen.push_back(engine_->input().BackPressed());
  };
  key(QEvent::KeyPress, Qt::Key_Escape, false);
  frame();
  key(QEvent::KeyPress, Qt::Key_Escape, true);  // held: auto-repeat
  frame();
  frame();
  key(QEvent::KeyRelease, Qt::Key_Escape, false);
  key(QEvent::KeyPress, Qt::Key_Back, false);
  frame();
  // The four frames see Escape go down, its auto-repeat, no event at all, and then Escape up with
  // Back down. The first and the last are new presses, and both keys count as back.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
}  // namespace engine::test

#include "input_test.moc"
