// Widget behaviour: canvas scaling, values and their change events, groups, filtering, layout,
// scrolling, the text input over a focused field, and what the renderer keeps.
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

TEST(CanvasScale, ExpandKeepsTheWholeReferenceOnScreen) {
  struct Case {
    Vec2 screen;
    float scale;
  } cases[] = {
      {{1920, 1080}, 1}, {{2340, 1080}, 1}, {{1024, 768}, 0.5333f}, {{1080, 1920}, 0.5625f}, {{500, 500}, 0.2604f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ExpandScaleFor(c.screen, {1920, 1080}), c.scale, 1e-3) << c.screen.x << "x" << c.screen.y;
}

// Match 0 takes the width ratio and 1 the height ratio; in between, their logarithms are blended.
// At 0.5 that is the geometric mean: the square root of 0.5333 x 0.7111 is about 0.616 for
// 1024x768, while a plain average would give 0.622 and miss the tolerance.
TEST(CanvasScale, MatchesWidthOrHeightOnALogScale) {
  struct Case {
    Vec2 screen;
    float match, scale;
  } cases[] = {
      {{1920, 1080}, 1, 1},        {{960, 540}, 1, 0.5f},       {{2340, 1080}, 1, 1},
      {{2340, 1080}, 0, 1.21875f}, {{1024, 768}, 0.5f, 0.6159f}, {{1024, 768}, 1, 0.7111f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1920, 1080}, c.match), c.scale, 1e-3) << c.screen.x << "x" << c.screen.y;
}

class WidgetTest : public ViewTest {
 protected:
  // Without a parent the node goes under the root canvas, so canvas_ has to be set first; SetUp
  // therefore creates the canvas through the engine directly.
  Node* Make(const char* name, Node* parent = nullptr) { return engine_->CreateNode(name, parent ? parent : canvas_); }
  void SetUp() override {
    // The base comes first: it registers the engine's components and opens the 960x540 view that
    // gives the canvas its scale of 0.5.
    ViewTest::SetUp();
    canvas_ = engine_->CreateNode("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  Node* canvas_ = nullptr;
};

TEST_F(WidgetTest, ARootCanvasSpansTheScreenInReferenceUnits) {
  EXPECT_EQ(canvas_->size(), Vec2(1920, 1080));
  EXPECT_EQ(canvas_->localScale(), Vec3(0.5f, 0.5f, 1));
  window_->resize(1170, 540);  // a phone wider than 16:9
  view_->setSize(QSizeF(1170, 540));
  // The ratios are 0.609 across and 0.5 down; the smaller one rules, so the width is 1170 / 0.5 =
  // 2340. No frame runs after the resize, so the canvas has to answer with its new size at once.
  EXPECT_EQ(canvas_->size(), Vec2(2340, 1080));
  EXPECT_EQ(canvas_->position().xy(), Vec2(585, 270));
}

TEST_F(WidgetTest, TheReferenceCanvasStaysWholeInTallAndWideViews) {
  struct Case {
    QSize view;
    Vec2 size;  // the canvas in reference units: never less than 1920x1080
  } cases[] = {
      {{1170, 540}, {2340, 1080}},  // wider than 16:9: margins at the sides
      {{540, 960}, {1920, 3413.333f}},  // portrait: margins above and below
      {{800, 600}, {1920, 1440}},       // 4:3
  };
  for (const Case& c : cases) {
    window_->resize(c.view);
    view_->setSize(QSizeF(c.view));
    // In portrait the scale is 540 / 1920 = 0.28125, and 960 / 0.28125 gives the height of
    // 3413.33.
    EXPECT_NEAR(canvas_->size().x, c.size.x, 0.01f) << c.view.width() << "x" << c.view.height();
    EXPECT_NEAR(canvas_->size().y, c.size.y, 0.01f) << c.view.width() << "x" << c.view.height();
    // A button in the reference corner is on screen.
    Node* corner = Make("Corner");
    // The centre lies 10 units in from the reference's lower right corner, so the 20-unit square
    // ends exactly on that corner.
    corner->setAnchoredPosition({960 - 10, -540 + 10});
    corner->setSizeDelta({20, 20});
    const Vec2 at = corner->localToWorld().Map({0, 0});
    EXPECT_GE(at.x, 0);
    EXPECT_LE(at.x, c.view.width());
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.y, c.view.height());
    engine_->Destroy(corner);
  }
  canvas_->GetComponent<Canvas>()->setScreenMatchMode(Canvas::MatchWidthOrHeight);
  // The view is still 800x600 from the last case. Matching the height gives 600 / 1080 = 0.5556,
  // and 800 / 0.5556 = 1440, less than the reference width of 1920.
  EXPECT_NEAR(canvas_->size().x, 1440, 0.01f);  // the height rule cuts the sides off
  EXPECT_NEAR(canvas_->size().y, 1080, 0.01f);
}

TEST_F(WidgetTest, SettingValuesFromCodeFiresTheirChangeEvents) {
  auto* toggle = Make("T")->AddComponent<Toggle>();
  auto* slider = Make("S")->AddComponent<Slider>();
  auto* bar = Make("B")->AddComponent<Scrollbar>();
  auto* field = Make("F")->AddComponent<InputField>();
  auto* drop = Make("D")->AddComponent<Dropdown>();
  // Values are clamped to the option indices, so the options must be in place before setValue;
  // with three of them the last index is 2.
  drop->setOptions({"a", "b", "c"});
  QStringList log;
  toggle->onValueChanged.AddListener([&](bool v) { log << QString("toggle %1").arg(v); });
  slider->onValueChanged.AddListener([&](float v) { log << QString("slider %1").arg(v); });
  bar->onValueChanged.AddListener([&](float v) { log << QString("bar %1").arg(v); });
  field->onValueChanged.AddListener([&](const QString& v) { log << "field " + v; });
  drop->onValueChanged.AddListener([&](int v) { log << QString("drop %1").arg(v); });

  // A new toggle is on, which makes this first call a real change.
  toggle->setIsOn(false);
  toggle->setIsOn(false);  // unchanged: no event
  slider->setMaxValue(10);
  slider->setWholeNumbers(true);
  // Whole numbers round 3.6 to 4 before the event fires, so listeners see the stored value, not
  // the one passed in.
  slider->setValue(3.6f);
  slider->setValue(42);     // clamped to the maximum
  // Leaves no entry in the log, yet the value does change, as the last check shows.
  slider->SetValueWithoutNotify(1);
  bar->setValue(0.25f);
  field->setText("你好");
  drop->setValue(2);
  drop->setValue(7);        // clamped: already 2
  EXPECT_EQ(log, QStringList({"toggle 0", "slider 4", "slider 10", "bar 0.25", "field 你好", "drop 2"}));
  EXPECT_EQ(slider->value(), 1);
}

TEST_F(WidgetTest, AToggleGroupKeepsOneToggleOn) {
  auto* group = Make("G")->AddComponent<ToggleGroup>();
  std::vector<Toggle*> t;
  for (const char* n : {"A", "B", "C"}) {
    t.push_back(Make(n)->AddComponent<Toggle>());
    // Switched off before joining, because new toggles are on; the group then starts with none on.
    t.back()->setIsOn(false);
    t.back()->setGroup(group);
  }
  t[0]->setIsOn(true);
  // Turning on B is what turns A off; nothing here touches A directly.
  t[1]->setIsOn(true);
  EXPECT_FALSE(t[0]->isOn());
  EXPECT_TRUE(t[1]->isOn());
  t[1]->setIsOn(false);  // the last one on stays on
  EXPECT_TRUE(t[1]->isOn());
  group->setAllowSwitchOff(true);
  // The same call that was refused above now goes through and leaves the group with none on.
  t[1]->setIsOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetTest, InputFieldsFilterByContentTypeAndCountCharacters) {
  struct Case {
    InputField::ContentType type;
    int limit;
    // Filtering comes before the limit: "12a3456" as a Pin of 4 keeps "1234", where cutting first
    // would leave "123". Position counts as well: a minus survives only at the front, and a second
    // dot or @ is dropped while the characters after it stay.
    QString typed, kept;
  } cases[] = {
      {InputField::Standard, 0, "hello\nworld", "helloworld"},
      {InputField::Standard, 3, "王小明同学", "王小明"},
      {InputField::Standard, 2, "😀😀😀", "😀😀"},  // characters, not UTF-16 units
      {InputField::IntegerNumber, 0, "-12a3-4", "-1234"},
      {InputField::DecimalNumber, 0, "3.1.4x", "3.14"},
      {InputField::Pin, 4, "12a3456", "1234"},
      {InputField::Alphanumeric, 0, "ab_c 1!", "abc1"},
      {InputField::Name, 0, "  li  lei", "Li Lei"},
      {InputField::Name, 0, "王小明2", "王小明"},
      {InputField::EmailAddress, 0, "a b@c@d.cn", "ab@cd.cn"},
  };
  auto* field = Make("F")->AddComponent<InputField>();
  for (const Case& c : cases) {
    // A limit of 0 means no limit. Limit and text are reset before the type changes so that
    // nothing from the previous case is filtered again, and the new type and limit are set before
    // the text they have to act on.
    field->setCharacterLimit(0);
    field->setText({});
    field->setContentType(c.type);
    field->setCharacterLimit(c.limit);
    field->setText(c.typed);
    EXPECT_EQ(field->text(), c.kept) << c.typed.toStdString();
  }
  // The emoji is a surrogate pair, so this string has 4 UTF-16 units but 3 characters.
  EXPECT_EQ(InputField::CharacterCount("a😀中"), 3);
}

TEST_F(WidgetTest, LayoutGroupsPlaceChildrenAndFittersSizeTheirContent) {
  Node* row = Make("Row");
  // With the pivot at the upper left, the children's local x counts from the row's left edge.
  row->setPivot({0, 1});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->spacing = 10;
  h->paddingLeft = h->paddingRight = 5;
  h->childForceExpandWidth = false;
  row->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::PreferredSize;
  Node* a = Make("A", row);
  a->setSizeDelta({100, 40});
  Node* b = Make("B", row);
  b->setSizeDelta({200, 40});
  Node* hidden = Make("Hidden", row);
  hidden->setSizeDelta({999, 40});
  // An inactive child must add neither width nor spacing; counted, it would make the row 999 + 10
  // units wider.
  hidden->SetActive(false);

  Node* grid = Make("Grid");
  grid->setSizeDelta({500, 500});
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 10};
  g->constraint = GridLayoutGroup::FixedColumnCount;
  g->constraintCount = 2;
  std::vector<Node*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(Make("Cell", grid));
  // The sizes and positions below are read after a frame, which gives the layout groups and the
  // fitter their turn.
  Frames(1);

  EXPECT_EQ(row->size().x, 5 + 100 + 10 + 200 + 5);
  EXPECT_EQ(a->localPosition().x, 5 + 50);  // from the row's left edge, to the child's pivot
  EXPECT_EQ(b->localPosition().x, 5 + 100 + 10 + 100);
  // Two columns put cells 2 and 3 in the second row, so they differ by one column step, 100 + 10,
  // and cell 2 lies one row step, 50 + 10, below cell 0.
  const Vec2 third = cells[2]->localPosition().xy(), fourth = cells[3]->localPosition().xy();
  EXPECT_EQ(cells[2]->size(), Vec2(100, 50));
  EXPECT_EQ(fourth.x - third.x, 110);        // next column
  EXPECT_EQ(cells[0]->localPosition().y - third.y, 60);  // second row, below the first
}

TEST_F(WidgetTest, ScrollViewsReportPositionsAndSpringBack) {
  Node* view = Make("View");
  view->setSizeDelta({400, 300});
  auto* scroll = view->AddComponent<ScrollRect>();
  Node* content = Make("Content", view);
  // Pinned to the view's upper left, the content sits at x = 0 at the start and at 400 - 1200 =
  // -800 at the end; a normalized position p means x = -800 p.
  content->setAnchors({0, 1}, {0, 1});
  content->setPivot({0, 1});
  content->setSizeDelta({1200, 300});
  scroll->setContent(content);
  scroll->vertical = false;
  Node* barNode = Make("Bar", view);
  auto* bar = barNode->AddComponent<Scrollbar>();
  Node* handle = Make("Handle", barNode);
  bar->setHandleRect(handle);
  scroll->setHorizontalScrollbar(bar);
  std::vector<float> reported;
  scroll->onValueChanged.AddListener([&](Vec2 p) { reported.push_back(p.x); });
  Frames(1);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0, 1e-4);
  scroll->setHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->anchoredPosition().x, -400, 1e-3);
  Frames(1);
  // The position moved before the frame, and the frame reports it once; the resting position in
  // the first frame reported nothing.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NEAR(reported[0], 0.5f, 1e-4);
  EXPECT_NEAR(bar->value(), 0.5f, 1e-4);
  EXPECT_NEAR(bar->size(), 400 / 1200.f, 1e-4);  // the visible share
  bar->setValue(1);  // dragging the bar scrolls the view
  EXPECT_NEAR(content->anchoredPosition().x, -800, 1e-3);
  // Lets the change made through the bar be reported now, so it cannot land in the list after the
  // clear.
  Frames(1);

  reported.clear();
  content->setAnchoredPosition({300, 0});  // pulled past the left edge
  Frames(60);
  EXPECT_NEAR(content->anchoredPosition().x, 0, 0.5f);  // the elastic edge pulled it back
  EXPECT_NEAR(reported.back(), 0, 1e-3);
}

TEST_F(WidgetTest, AFocusedFieldIsEditedThroughARealTextInput) {
  Node* f = Make("Field");
  f->setSizeDelta({600, 100});
  f->AddComponent<Image>();
  auto* field = f->AddComponent<InputField>();
  Node* label = Make("Text", f);
  label->setAnchors({0, 0}, {1, 1});
  auto* text = label->AddComponent<Text>();
  text->setFontSize(40);
  // The label covers the whole field, so it is taken out of raycasts to let the press reach the
  // field beneath it.
  text->setRaycastTarget(false);
  field->setTextComponent(text);
  field->setCharacterLimit(4);
  QStringList changed, ended;
  field->onValueChanged.AddListener([&](const QString& v) { changed << v; });
  field->onEndEdit.AddListener([&](const QString& v) { ended << v; });
  Frames(1);

  Press(0, 0);
  Frames(1);
  Release(0, 0);
  Frames(1);
  ASSERT_TRUE(field->isFocused());
  // The editor exists only while a field is being edited; it is null again after Return.
  QQuickItem* editor = view_->textEditor();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->hasActiveFocus());
  EXPECT_NEAR(editor->width(), 300, 1);  // laid over the field: 600 units at half a pixel each

  // What an input method commits after the user picks the characters.
  QInputMethodEvent commit;
  // Five characters against a limit of four: the last is cut, and the change event already carries
  // the shortened text.
  commit.setCommitString("王小明同学");
  QGuiApplication::sendEvent(editor, &commit);
  EXPECT_EQ(field->text(), "王小明同");
  EXPECT_EQ(changed.last(), "王小明同");
  EXPECT_FALSE(text->enabled());  // the input draws the text while editing

  // Return ends the edit: the field loses focus, onEndEdit fires once, and the text component
  // takes over the final text and is drawn again.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QGuiApplication::sendEvent(editor, &enter);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, QStringList{"王小明同"});
  EXPECT_EQ(text->text(), "王小明同");
  EXPECT_TRUE(text->enabled());
  EXPECT_EQ(view_->textEditor(), nullptr);
}

TEST_F(WidgetTest, TheRendererSkipsWhatCannotBeSeen) {
  Node* view = Make("View");
  view->setSizeDelta({1000, 400});
  view->AddComponent<RectMask2D>();
  Node* content = Make("Content", view);
  content->setAnchors({0, 0.5f}, {0, 0.5f});
  content->setPivot({0, 0.5f});
  for (int i = 0; i < 1000; ++i) {
    Node* n = Make("Item", content);
    n->setAnchors({0, 0.5f}, {0, 0.5f});
    n->setSizeDelta({90, 90});
    // Item i spans 5 + 100i to 95 + 100i, so items 0 to 9 lie inside the 1000-unit view and item
    // 10 starts beyond it.
    n->setAnchoredPosition({50.f + 100 * i, 0});
    n->AddComponent<Image>();
  }
  Node* off = Make("Off");
  off->AddComponent<Image>();
  for (int i = 0; i < 100; ++i) Make("Hidden", off)->AddComponent<Image>();
  off->SetActive(false);
  Frames(1);
  Grab();
  EXPECT_EQ(view_->attachedGraphicCount(), 10);  // ten items fit in the view
  // The 1000 items and their few parents stay below 1010; the 100 nodes under Off would push the
  // count past it.
  EXPECT_LT(view_->mirroredNodeCount(), 1010);   // nothing kept for the inactive subtree
  // Item i is now centred at 100i - 5000: item 50 straddles the left edge at 0, item 60 the right
  // edge at 1000, and 51 to 59 are whole.
  content->setAnchoredPosition({-5050, 0});
  Frames(1);
  Grab();
  EXPECT_EQ(view_->attachedGraphicCount(), 11);  // nine whole and one cut at each side
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(WidgetTest, TheRendererDrawsRotationScaleOpacityTintAndFill) {
  QImage white(16, 16, QImage::Format_ARGB32);
  // Tinting multiplies, so a white picture comes out in exactly the tint colour.
  white.fill(Qt::white);
  QDir().mkpath(assets_.path() + "/Pics");
  ASSERT_TRUE(white.save(assets_.path() + "/Pics/white.png"));
  Node* bg = Make("Bg");
  bg->setAnchors({0, 0}, {1, 1});
  // Left white and spread over the whole canvas, this is the backdrop that makes half-transparent
  // black come out as mid grey.
  bg->AddComponent<Image>();
  auto image = [&](const char* name, Vec2 at, Vec2 size, Color color) {
    Node* n = Make(name);
    n->setAnchoredPosition(at);
    n->setSizeDelta(size);
    n->AddComponent<Image>()->setColor(color);
    return n;
  };
  Node* bar = image("Bar", {0, 0}, {200, 20}, {1, 0, 0, 1});
  // The pivot at the left end makes the bar turn about (0, 0), so it covers y from 0 to 200: red
  // at 150, and white at -150 and where it lay before, at x = 150.
  bar->setPivot({0, 0.5f});
  bar->setLocalRotation(90);  // counter-clockwise: the bar now points up
  // Doubled, it reaches 50 units from its centre across but still 25 up, so probes 40 units out
  // tell the two axes apart.
  image("Wide", {-500, 0}, {50, 50}, {0, 0, 1, 1})->setLocalScale({2, 1, 1});
  Node* group = Make("Group");
  group->setAnchoredPosition({500, 0});
  group->setSizeDelta({100, 100});
  group->AddComponent<CanvasGroup>()->setAlpha(0.5f);
  Node* inGroup = Make("Black", group);
  inGroup->setAnchors({0, 0}, {1, 1});
  inGroup->AddComponent<Image>()->setColor({0, 0, 0, 1});
  Node* faded = image("Faded", {500, 300}, {100, 100}, {0, 0, 0, 0.5f});
  faded->GetComponent<Image>()->setSprite("Pics/white");
  Node* tinted = image("Tinted", {-500, 300}, {100, 100}, {0, 1, 0, 1});
  tinted->GetComponent<Image>()->setSprite("Pics/white");
  auto* half = image("Half", {0, -300}, {200, 100}, {0, 0, 0, 1})->GetComponent<Image>();
  half->setSprite("Pics/white");
  half->setColor({0, 0, 0, 1});
  half->setType(Image::Filled);
  // Spans x from -100 to 100, so half the fill stops at 0, between the probes at -50 and 50.
  half->setFillAmount(0.5f);
  Frames(1);
  const QImage img = Grab();
  // Converts canvas units to image pixels with y flipped: (0, 150) reads pixel (480, 195).
  auto px = [&](float x, float y) { return QColor(img.pixel(int(kWidth / 2 + x / 2), int(kHeight / 2 - y / 2))); };
  auto grey = [&](float x, float y) { return qGray(px(x, y).rgb()); };

  EXPECT_EQ(px(0, 150), QColor(Qt::red));
  EXPECT_EQ(px(0, -150), QColor(Qt::white));
  EXPECT_EQ(px(150, 0), QColor(Qt::white));
  EXPECT_EQ(px(-500 + 40, 0), QColor(Qt::blue));  // twice as wide
  EXPECT_EQ(px(-500, 40), QColor(Qt::white));     // but not taller
  EXPECT_NEAR(grey(500, 0), 128, 4);               // the group's alpha
  EXPECT_NEAR(grey(500, 300), 128, 4);             // the graphic's own alpha
  EXPECT_EQ(px(-500, 300), QColor(Qt::green));     // a white picture tinted
  EXPECT_EQ(px(-50, -300), QColor(Qt::black));     // filled from the left, half way
  EXPECT_EQ(px(50, -300), QColor(Qt::white));
}

}  // namespace
}  // namespace engine::test
