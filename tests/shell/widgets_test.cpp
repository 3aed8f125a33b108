/*
 * Drives the shell's widgets without real input: the tests build small node trees in code or from
 * a scene text, call the pointer and drag handlers directly, and let frames pass for the movement.
 * Components are added after the nodes they work on, and one frame then lets them start up before
 * anything is checked. Expected positions, widths and labels follow from the sizes given to the
 * nodes. Several tests leave out a part or destroy it to see that the widget copes.
 */
#include "engine/anim/skeleton_data.h"
#include "engine/anim/skeleton_graphic.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "shell/bg_to_follow.h"
#include "shell/function_expansion.h"
#include "shell/loading_controller.h"
#include "shell/my_scroll_bar.h"
#include "shell/page_view.h"
#include "shell/page_view2.h"
#include "shell/progress_bar.h"
#include "shell/progress_bar2.h"
#include "shell/system_tip.h"
#include "shell/ui_ext_fun.h"
#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

using engine::Node;
using engine::Vec2;

class WidgetsTest : public ShellTest {
 protected:
  // Creates a node of a fixed size. With a null parent it becomes a root of the scene that is
  // active at that moment, which the overlay test relies on.
  Node* Make(const char* name, Node* parent, Vec2 size) {
    Node* n = engine_->CreateNode(QString::fromUtf8(name), parent);
    n->setSizeDelta(size);
    return n;
  }
  // A view 1000 wide over content `pages` views wide.
  engine::ScrollRect* Pages(int pages) {
    Node* view = Make("View", nullptr, {1000, 600});
    Node* content = Make("Content", view, {1000.f * float(pages), 600});
    // Anchored and pivoted at the view's left edge, so the content starts with its first page in
    // view. Inertia is off and movement is clamped so that the scroll view adds no motion of its
    // own.
    content->setAnchors({0, 0.5f}, {0, 0.5f});
    content->setPivot({0, 0.5f});
    content->setAnchoredPosition({0, 0});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->setContent(content);
    scroll->vertical = false;
    scroll->inertia = false;
    scroll->movementType = engine::ScrollRect::Clamped;
    return scroll;
  }
  engine::PointerEventData pointer_;
};

TEST_F(WidgetsTest, PageViewSnapsByVelocityBandAndSettlesExactly) {
  engine::ScrollRect* scroll = Pages(4);
  auto* pages = scroll->node()->AddComponent<PageView>();
  pages->setScrollRect(scroll);
  Frames(1);
  // 4000 of content over 1000 of view makes 4 pages. Their normalized positions run from 0 to 1 in
  // 3 steps, so the step is 1/3.
  ASSERT_EQ(pages->childCount, 4);
  ASSERT_FLOAT_EQ(pages->delta, 1.f / 3);

  // A fast drag to the left goes one page on and a fast one to the right goes one page back.
  // Without speed the nearest page wins: 0.45 lies nearer to 1/3 and 0.55 nearer to 2/3, with the
  // border at 0.5. On the last page a fast drag has nowhere to go and the target stays 1.
  struct Case {
    float start, release, velocity, target;
  } cases[] = {{1.f / 3, 1.f / 3, -700, 2.f / 3}, {1.f / 3, 1.f / 3, 700, 0},
               {1.f / 3, 0.45f, 0, 1.f / 3},    {1.f / 3, 0.55f, 0, 2.f / 3},
               {1, 1, -700, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.velocity);
    scroll->setHorizontalNormalizedPosition(c.start);
    pages->OnPointerDown(pointer_);
    // Position and velocity are set between the down and up events, since the release is judged
    // against where the press began.
    scroll->setHorizontalNormalizedPosition(c.release);
    scroll->setVelocity({c.velocity, 0});
    pages->OnPointerUp(pointer_);
    EXPECT_NEAR(pages->targetValue, c.target, 1e-6);
    ASSERT_TRUE(FramesUntil([&] { return !pages->needMove; }, 3000));
    // The movement has to end on the page itself, not merely close to it.
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), c.target);
  }
}

// One page leaves no distance between pages; dividing by the page count less one would divide by
// 0. The step is therefore 0 and a release starts no movement, however fast.
TEST_F(WidgetsTest, PageViewWithOnePageDoesNotSnap) {
  engine::ScrollRect* scroll = Pages(1);
  auto* pages = scroll->node()->AddComponent<PageView>();
  pages->setScrollRect(scroll);
  Frames(1);
  EXPECT_EQ(pages->childCount, 1);
  EXPECT_EQ(pages->delta, 0);
  pages->OnPointerDown(pointer_);
  scroll->setVelocity({-900, 0});
  pages->OnPointerUp(pointer_);
  EXPECT_FALSE(pages->needMove);
  EXPECT_TRUE(std::isfinite(pages->targetValue));
}

TEST_F(WidgetsTest, PageView2MovesWithAndWithoutLoop) {
  Node* view = Make("Carousel", nullptr, {800, 400});
  Node* content = Make("Content", view, {0, 0});
  // Pages line up from the view's left edge: both pivots sit there, and the content is as tall
  // as the view while the layout gives its width.
  view->setPivot({0, 0.5f});
  content->setAnchors({0, 0}, {0, 1});
  content->setPivot({0, 0.5f});
  // The pages start hidden and with the wrong size, so the checks below show that the carousel
  // activates them and fits them to the view.
  for (const char* page : {"A", "B", "C"}) Make(page, content, {10, 10})->SetActive(false);
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->setContent(content);
  auto* carousel = view->AddComponent<PageView2>();
  Frames(1);
  ASSERT_TRUE(carousel->enabled());
  EXPECT_EQ(scroll->movementType, engine::ScrollRect::Clamped);
  EXPECT_FALSE(scroll->vertical);
  EXPECT_EQ(carousel->totalPage, 3);
  EXPECT_EQ(carousel->selectPage, 1);
  EXPECT_TRUE(content->child(2)->activeSelf());
  EXPECT_EQ(content->child(2)->size(), Vec2(800, 400));

  // Moving left turns to the next page, moving right to the previous one. At either end the page
  // wraps round with loop and stays where it is without it.
  struct Case {
    int from;
    bool left, loop;
    int to;
  } cases[] = {{1, false, true, 3}, {1, false, false, 1}, {3, true, true, 1},
               {3, true, false, 3}, {2, true, false, 3},  {2, false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.left ? " left" : " right") << " loop " << c.loop);
    carousel->selectPage = c.from;
    if (c.left) carousel->MoveLeft(c.loop);
    else carousel->MoveRight(c.loop);
    EXPECT_EQ(carousel->selectPage, c.to);
    // Page 1 sits at 0 and each further page 800 to the left, so page 3 is at -1600.
    EXPECT_EQ(carousel->targetHorizontalPosition, 800.f * float(1 - c.to));
  }
  carousel->selectPage = 2;
  carousel->MoveLeft(false);
  Seconds(2);
  EXPECT_NEAR(content->localPosition().x, -1600, 1) << content->size().x;

  // A drag past 0.3 of a page turns it; a shorter one springs back.
  carousel->OnBeginDrag(pointer_);
  // 200 of 800 is 0.25 of a page, below the limit, so page 3 stays selected.
  content->setLocalPosition({-1600 + 200, 0, 0});
  carousel->OnEndDrag(pointer_);
  EXPECT_EQ(carousel->selectPage, 3);
  carousel->OnBeginDrag(pointer_);
  // 300 of 800 is 0.375 of a page, enough to go back to page 2.
  content->setLocalPosition({-1600 + 300, 0, 0});
  carousel->OnEndDrag(pointer_);
  EXPECT_EQ(carousel->selectPage, 2);

  // A long frame (0.3 s × 5 > 1) lands on the target instead of swinging past it.
  Frames(1, 0.3f);
  // Page 2 lies at 800 × (1 - 2) = -800.
  EXPECT_FLOAT_EQ(content->localPosition().x, -800);

  carousel->setInteractable(false);
  EXPECT_FALSE(scroll->horizontal);
}

TEST_F(WidgetsTest, PageView2PlaysByItselfAndWrapsButNotWhileDragged) {
  Node* view = Make("Carousel", nullptr, {800, 400});
  Node* content = Make("Content", view, {0, 0});
  for (const char* page : {"A", "B"}) Make(page, content, {10, 10});
  view->AddComponent<engine::ScrollRect>()->setContent(content);
  auto* carousel = view->AddComponent<PageView2>();
  carousel->autoPlay = true;
  carousel->autoPlaySeconds = 1;
  Frames(1);
  // Slightly more than the interval, so the first turn has happened and the second is still to
  // come.
  Seconds(1.05f);
  EXPECT_EQ(carousel->selectPage, 2);
  Seconds(1);
  // With two pages, the turn after the last leads back to the first.
  EXPECT_EQ(carousel->selectPage, 1);
  // No end of the drag follows, so two further intervals pass with the finger down and the timer
  // must not count.
  carousel->OnBeginDrag(pointer_);
  Seconds(2);
  EXPECT_EQ(carousel->selectPage, 1);
  EXPECT_EQ(carousel->count, 0);
}

TEST_F(WidgetsTest, PageView2WithoutAScrollViewSwitchesItselfOff) {
  Node* view = Make("Carousel", nullptr, {800, 400});
  auto* carousel = view->AddComponent<PageView2>();
  Frames(1);
  // With no ScrollRect on its node the component disables itself during start-up.
  EXPECT_FALSE(carousel->enabled());
}

// The documents set these references by path; one whose target goes reads as null from then on,
// and the component carries on without it.
TEST_F(WidgetsTest, SceneReferencesComeFromTheDocumentAndReadNullOnceTheirTargetIsGone) {
  // The references are paths to nodes. What each property holds depends on its type: a component
  // on that node, or for the bar's fill the node itself.
  WriteScene("Refs", R"({"nodes": [
    {"name": "Scroll", "components": [{"type": "ScrollRect"}]},
    {"name": "Slider", "components": [{"type": "Slider"}]},
    {"name": "Label", "components": [{"type": "Text"}]},
    {"name": "Fill"},
    {"name": "Pages", "components": [{"type": "PageView", "scrollRect": {"ref": "Scroll"}}]},
    {"name": "Bar", "components": [{"type": "ProgressBar", "ProgressTransform": {"ref": "Fill"},
                                    "Text": {"ref": "Label"}, "IsProgressIng": true}]},
    {"name": "Loading", "components": [{"type": "LoadingController", "slider": {"ref": "Slider"},
                                        "progressText": {"ref": "Label"}}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Refs"), "");
  Frames(1);
  auto& scenes = engine_->scenes();
  auto* pages = scenes.Find("Pages")->GetComponent<PageView>();
  auto* bar = scenes.Find("Bar")->GetComponent<ProgressBar>();
  auto* loading = scenes.Find("Loading")->GetComponent<LoadingController>();
  EXPECT_EQ(pages->scrollRect(), scenes.Find("Scroll")->GetComponent<engine::ScrollRect>());
  EXPECT_EQ(bar->progressTransform(), scenes.Find("Fill"));
  EXPECT_EQ(bar->text(), scenes.Find("Label")->GetComponent<engine::Text>());
  EXPECT_EQ(loading->slider(), scenes.Find("Slider")->GetComponent<engine::Slider>());
  EXPECT_EQ(loading->progressText(), bar->text());
  // Ends the routine the controller may have started by itself, so that the count checked at the
  // end comes from the Follow call below.
  loading->StopAllRoutines();

  for (const char* target : {"Scroll", "Slider", "Label", "Fill"}) engine_->Destroy(scenes.Find(target));
  // Lets the requested destruction take effect before the references are read.
  Frames(2);
  EXPECT_EQ(pages->scrollRect(), nullptr);
  EXPECT_EQ(bar->progressTransform(), nullptr);
  EXPECT_EQ(bar->text(), nullptr);
  EXPECT_EQ(loading->slider(), nullptr);
  EXPECT_EQ(loading->progressText(), nullptr);

  // A load stuck at one half gives the routine something to follow, while its slider and label are
  // both gone. The count still has to rise.
  auto load = std::make_shared<engine::AsyncOperation>();
  load->SetProgress(0.5f);
  loading->StartRoutine(loading->Follow(load));
  bar->UpdateValue(0.3f, "x");
  Frames(3);
  EXPECT_GT(loading->count(), 0);
}

TEST_F(WidgetsTest, ProgressBarCoversTheValueAndLabelsTheWholePercent) {
  // The percentage is cut off, not rounded: 45.6 reads 45.
  EXPECT_EQ(ProgressBar::Label(QString::fromUtf8("下载"), 0.456f), QString::fromUtf8("下载45%"));
  // The float nearest to 0.29 is slightly smaller than 0.29, so plain truncation in higher
  // precision would give 28.
  EXPECT_EQ(ProgressBar::Label("", 0.29f), "29%");
  EXPECT_EQ(ProgressBar::Label("a", 1), "a100%");
  EXPECT_EQ(ProgressBar::Label("", 0), "0%");

  Node* bar = Make("Bar", nullptr, {500, 40});
  bar->AddComponent<engine::Image>();
  Node* fill = Make("Progress", bar, {0, 0});
  // The fill is stretched over the bar, yet at value 0 its width must come out as 0.
  fill->setAnchors({0, 0}, {1, 1});
  fill->AddComponent<engine::Image>();
  auto* label = Make("Label", bar, {200, 40})->AddComponent<engine::Text>();
  auto* progress = bar->AddComponent<ProgressBar>();
  progress->setProgressTransform(fill);
  progress->setText(label);
  progress->ProgressColor = {0, 1, 0, 1};
  Frames(1);
  EXPECT_EQ(fill->GetComponent<engine::Image>()->color(), engine::Color(0, 1, 0, 1));
  EXPECT_EQ(fill->size().x, 0);

  progress->UpdateValue(0.456f, QString::fromUtf8("下载"));
  // 0.456 of 500 is 228. The left edge stays at the bar's own edge, so the fill grows to the
  // right.
  EXPECT_NEAR(fill->size().x, 0.456f * 500, 1e-3);
  EXPECT_EQ(fill->offsetMin(), Vec2(0, 0));
  EXPECT_EQ(label->text(), QString::fromUtf8("下载45%"));

  // In this mode the bar moves on its own by 1 per second and shows its text without a percentage.
  // Half a second takes it from 0.456 to about 0.956.
  progress->IsProgressIng = true;
  progress->ProgressIngText = QString::fromUtf8("解压中");
  Seconds(0.5f);
  EXPECT_EQ(label->text(), QString::fromUtf8("解压中"));
  EXPECT_NEAR(progress->value, 0.956f, 0.02f);
  Seconds(0.1f);
  EXPECT_LT(progress->value, 0.2f);  // past 1 it starts again from empty
}

TEST_F(WidgetsTest, ProgressBar2ClampsAndLabels) {
  Node* bar = Make("Bar", nullptr, {300, 20});
  bar->AddComponent<engine::Image>();
  Node* fill = Make("Progress", bar, {0, 0});
  fill->setAnchors({0, 0.5f}, {0, 0.5f});
  fill->setPivot({0, 0.5f});
  fill->AddComponent<engine::Image>();
  auto* label = Make("Label", bar, {200, 40})->AddComponent<engine::Text>();
  auto* progress = bar->AddComponent<com::vantrel::ProgressBar2>();
  progress->message = "x";
  Frames(1);
  EXPECT_EQ(bar->GetComponent<engine::Image>()->color(), engine::Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(fill->GetComponent<engine::Image>()->color(), engine::Color(0, 0, 1, 1));

  // Values outside 0 to 1 are clamped for both width and label. 0.999 fills 299.7 of 300 but still
  // reads 99%, so 100% is kept for a finished job.
  struct Case {
    float value, width;
    const char* label;
  } cases[] = {{-0.5f, 0, "x0%"}, {1.5f, 300, "x100%"}, {0.5f, 150, "x50%"}, {0.999f, 299.7f, "x99%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    progress->SetProgress(c.value);
    EXPECT_NEAR(fill->size().x, c.width, 1e-3);
    // The fill was made with height 0 and takes the bar's 20.
    EXPECT_EQ(fill->size().y, 20);
    EXPECT_EQ(label->text(), c.label);
  }

  progress->isProgressIng = true;
  progress->SetProgress(0);
  EXPECT_EQ(label->text(), "x");
  Seconds(0.5f);
  EXPECT_NEAR(progress->progress, 0.5f, 0.02f);
  // 1.1 s in all would pass 1, so the bar has started again from the beginning.
  Seconds(0.6f);
  EXPECT_LT(progress->progress, 0.2f);
}

TEST_F(WidgetsTest, SystemTipShowsAndItsButtonsClose) {
  EXPECT_EQ(SystemTip::Instance(), nullptr);
  Node* root = Make("Tip", nullptr, {0, 0});
  Node* box = Make("Box", root, {600, 400});
  // No references are set in this test, so the tip has to find its parts from the tree alone.
  // These names and their nesting are part of what it expects.
  auto* title = Make("Title", box, {600, 60})->AddComponent<engine::Text>();
  auto* info = Make("TipInfo", Make("Tip", box, {600, 200}), {600, 200})->AddComponent<engine::Text>();
  auto* confirm = Make("Confirm", box, {200, 80})->AddComponent<engine::Button>();
  auto* func = Make("Func", box, {200, 80})->AddComponent<engine::Button>();
  root->AddComponent<SystemTip>();
  Frames(1);
  SystemTip* tip = SystemTip::Instance();
  ASSERT_TRUE(tip);
  // The box was active when built; the component hides it when it starts up, while its root stays
  // active so that it can be found.
  EXPECT_FALSE(box->activeSelf());

  int actions = 0;
  tip->ShowTip("t", "c", [&] { ++actions; });
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(title->text(), "t");
  EXPECT_EQ(info->text(), "c");
  func->Press();
  // The function button runs the action and closes the box; the confirm button below just closes
  // it.
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(box->activeSelf());

  tip->ShowSystemErrorTip("boom");
  EXPECT_EQ(title->text(), QString::fromUtf8("系统错误"));
  confirm->Press();
  EXPECT_FALSE(box->activeSelf());
  tip->ShowSystemErrorTip("again");
  func->Press();  // no action with the error tip
  // The count stays at 1, so the action of the earlier tip was not kept for this one.
  EXPECT_EQ(actions, 1);

  // An action that puts up the next tip replaces itself while it runs.
  std::vector<QString> seen;
  // The text is captured by value and read after the inner ShowTip has replaced the stored action.
  // That works only if the running action is kept alive until it returns.
  const QString note = QStringLiteral("a note long enough to live on the heap");
  tip->ShowTip("t", "first", [&, tip, note] {
    tip->ShowTip("t", "second", [&] { ++actions; });
    seen.push_back(note);
  });
  func->Press();
  EXPECT_EQ(seen, std::vector<QString>{note});
  // The second tip's text is in place after the first action has finished.
  EXPECT_EQ(info->text(), "second");
}

TEST_F(WidgetsTest, SystemTipIsFoundInASceneThatIsNeitherActiveNorPersistent) {
  engine::Scene* overlay = engine_->scenes().CreateScene("Overlay");
  Node* root = Make("Tip", nullptr, {0, 0});
  // Confirms that creating a scene also made it active, so that the root really went into the
  // overlay.
  ASSERT_EQ(root->scene(), overlay);
  Make("Box", root, {600, 400});
  auto* tip = root->AddComponent<SystemTip>();
  // The first scene becomes active again before the tip starts up, leaving the tip in a scene that
  // is merely loaded.
  ASSERT_TRUE(engine_->scenes().SetActiveScene(scene_));
  Frames(1);
  EXPECT_EQ(SystemTip::Instance(), tip);
}

TEST_F(WidgetsTest, SizeToSkeletonFramesTheSetupPoseAndSkipsEmptyBounds) {
  const QByteArray json = R"({"bones": [{"name": "root"}, {"name": "body", "parent": "root", "x": 0.5, "y": 0.25}],
    "slots": [{"name": "box", "bone": "body", "attachment": "box"}, {"name": "empty", "bone": "root"}],
    "skins": {"default": {"box": {"box": {"image": "box.png", "width": 2, "height": 1}}}}})";
  QString error;
  auto data = engine::SkeletonData::FromJson(json, "Anim", error);
  ASSERT_TRUE(data) << error.toStdString();
  Node* n = Make("Ball", nullptr, {10, 10});
  auto* graphic = n->AddComponent<engine::SkeletonGraphic>();
  graphic->setSkeletonData(data);
  Tool::FunctionExpansion::SetSizeToSkeleton(graphic);
  // The box of 2 by 1 units becomes 200 by 100, a factor of 100. Its centre is at (0.5, 0.25), so
  // it spans -0.5 to 1.5 and -0.25 to 0.75. The skeleton's origin lies a quarter of the way in on
  // both axes, which is the pivot expected next.
  EXPECT_EQ(n->size(), Vec2(200, 100));
  EXPECT_EQ(n->pivot(), Vec2(0.25f, 0.25f));

  // A slot without an attachment has no bounds, so the node keeps its size and its pivot.
  const QByteArray bare = R"({"bones": [{"name": "root"}], "slots": [{"name": "empty", "bone": "root"}]})";
  Node* m = Make("Nothing", nullptr, {10, 10});
  auto* empty = m->AddComponent<engine::SkeletonGraphic>();
  empty->setSkeletonData(engine::SkeletonData::FromJson(bare, "Anim", error));
  Tool::FunctionExpansion::SetSizeToSkeleton(empty);
  EXPECT_EQ(m->size(), Vec2(10, 10));
  EXPECT_EQ(m->pivot(), Vec2(0.5f, 0.5f));
}

TEST_F(WidgetsTest, AddCallAppendsTriggerEntries) {
  auto* trigger = Make("Hit", nullptr, {100, 100})->AddComponent<engine::EventTrigger>();
  int downs = 0;
  Vec2 at;
  // The two calls use the two callback forms, one without arguments and one that receives the
  // event. Each adds an entry of its own and leaves the earlier one in place.
  Tool::UIExtFun::AddCall(trigger, [&] { ++downs; }, engine::EventTrigger::PointerDown);
  Tool::UIExtFun::AddCall(trigger, [&](engine::PointerEventData& e) { at = e.position; },
                          engine::EventTrigger::PointerUp);
  ASSERT_EQ(trigger->triggers.size(), 2u);
  pointer_.position = {3, 4};
  trigger->OnPointerDown(pointer_);
  trigger->OnPointerUp(pointer_);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(at, Vec2(3, 4));
}

TEST_F(WidgetsTest, MyScrollBarAndTheViewsScrollbarShowTheSamePosition) {
  Node* panel = Make("Panel", nullptr, {400, 400});
  Node* view = Make("View", panel, {400, 400});
  Node* content = Make("Content", view, {400, 1600});
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  scroll->setContent(content);
  // The view's own scrollbar sits inside the view, while the mirror is the view's sibling and is
  // given no reference to it.
  auto* own = Make("Bar", view, {20, 400})->AddComponent<engine::Scrollbar>();
  scroll->setVerticalScrollbar(own);
  auto* mirror = Make("Mirror", panel, {20, 400})->AddComponent<com::vantrel::MyScrollBar>();
  Frames(1);
  own->setValue(0.3f);
  EXPECT_FLOAT_EQ(mirror->value(), 0.3f);
  // Set without a notification, so the view's scrollbar still has its old value until the pointer
  // is released, which passes 0.8 on.
  mirror->SetValueWithoutNotify(0.8f);
  mirror->OnPointerUp(pointer_);
  EXPECT_FLOAT_EQ(own->value(), 0.8f);
}

TEST_F(WidgetsTest, BgToFollowMovesWithTheScrollViewsContent) {
  engine::ScrollRect* scroll = Pages(3);
  // The layer is two levels below the scroll view and gets no reference to it.
  Node* layer = Make("Layer", Make("Backdrop", scroll->node(), {0, 0}), {100, 100});
  auto* follow = layer->AddComponent<BgToFollow>();
  follow->speed = 0.5f;
  Frames(1);
  scroll->setHorizontalNormalizedPosition(1);
  Frames(1);  // the view reports the change in its late update
  const engine::Vec3 content = scroll->content()->position();
  // The speed scales the horizontal movement alone; vertically the layer takes the content's
  // position as it is.
  EXPECT_NEAR(layer->position().x, content.x * 0.5f, 1e-3);
  EXPECT_NEAR(layer->position().y, content.y, 1e-3);
}

}  // namespace
}  // namespace com::vantrel::pelmora::test
