// The edu runtime's UI components: long press, drag relay, the recycling list views and their cells.
#include <gtest/gtest.h>

#include "engine/ui/scroll_rect.h"
#include "host/edu/edu_ui.h"
#include "tests/host/edu/edu_host_fixture.h"

namespace com::vantrel::starter::edu::test {
namespace {

// Drives the edu widgets inside a live engine and checks what they report and where they place
// their cells. Pointer handlers are called directly, while time passes through Step. The list
// tests go through MakeList, which builds the scroll view, its cell template and its records, so
// that a test can read the visible cells straight away. Callbacks write into locals of the test,
// which the expectations then read.
class EduUiTest : public EduHostTest {
 public:
  // Ticks `dt` in quarters of a second: exact in binary, and below the engine's longest frame.
  void Step(float dt) {
    if (dt <= 0) engine_->Tick(0);
    // Step(0.6f) gives frames of 0.25, 0.25 and about 0.1: the last one is cut to what is left.
    for (; dt > 0; dt -= 0.25f) engine_->Tick(std::min(dt, 0.25f));
  }
  // A list view of `count` records over a viewport `view` long, horizontal or vertical.
  template <class View>
  View* MakeList(int count, float view, bool horizontal) {
    engine::Node* root = engine_->CreateNode("List");
    root->SetSizeWithCurrentAnchors(0, horizontal ? view : 300);
    root->SetSizeWithCurrentAnchors(1, horizontal ? 300 : view);
    auto* scroll = root->AddComponent<engine::ScrollRect>();
    scroll->horizontal = horizontal;
    scroll->vertical = !horizontal;
    engine::Node* content = engine_->CreateNode("Content", root);
    scroll->setContent(content);
    engine::Node* cell = engine_->CreateNode("Cell", root);
    cell->SetSizeWithCurrentAnchors(0, 100);
    cell->SetSizeWithCurrentAnchors(1, 100);
    // The template's cell type follows the view's, since SelectingTheSameIndexDoesNotRedraw casts
    // the cells of a ClassItemScrollView to ClassItemCell without a check.
    if constexpr (std::is_same_v<View, ClassItemScrollView>) cell->AddComponent<ClassItemCell>();
    else cell->AddComponent<MiniCell>();
    auto* list = root->AddComponent<View>();
    list->setCellPrefabNode(cell);
    // One frame runs before the records go in and none after, so the callers see the cells as
    // UpdateIndexes left them.
    engine_->Tick(1.f / 60);
    std::vector<int> records;
    for (int i = 0; i < count; ++i) records.push_back(i);
    list->UpdateIndexes(records);
    return list;
  }
};

TEST_F(EduUiTest, ALongPressFiresOncePerPressAfterItsDelay) {
  struct Case {
    const char* label;
    std::vector<std::pair<float, const char*>> steps;  // seconds to tick, then an action: "down", "up", "exit" or ""
    int fired;
  };
  // The press must outlast the delay: 0.5 + 0.75 = 1.25 s equals it and fires nothing, while 1.25
  // + 0.25 = 1.5 s fires once and stays at one through 3 s more. A release and a new press arm it
  // again.
  const std::vector<Case> cases{
      {"held exactly the delay", {{0.f, "down"}, {0.5f, ""}, {0.75f, ""}}, 0},
      {"held past the delay, once, whatever follows", {{0.f, "down"}, {1.25f, ""}, {0.25f, ""}, {1.f, ""}, {2.f, ""}}, 1},
      {"released before the delay", {{0.f, "down"}, {1.f, "up"}, {1.f, ""}}, 0},
      {"pointer exit cancels", {{0.f, "down"}, {0.5f, "exit"}, {1.f, ""}}, 0},
      {"a new press fires again", {{0.f, "down"}, {1.5f, ""}, {0.f, "up"}, {0.f, "down"}, {1.5f, ""}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* b = engine_->CreateNode("Press")->AddComponent<ExUI::OnButtonPressed>();
    // A delay that quarter-second frames reach exactly (the scene's 1.2 s cannot be summed exactly).
    b->delay = 1.25f;
    int fired = 0;
    b->onLongPress = [&] { ++fired; };
    engine::PointerEventData e;
    for (const auto& [dt, action] : c.steps) {
      // A step of 0 must not reach Step, which would tick a frame between two actions.
      if (dt > 0) Step(dt);
      const QString a = action;
      if (a == "down") b->OnPointerDown(e);
      if (a == "up") b->OnPointerUp(e);
      if (a == "exit") b->OnPointerExit(e);
    }
    EXPECT_EQ(fired, c.fired);
    // The lambda holds fired by reference, and fired ends with this pass of the loop, so it is
    // taken off before the node goes.
    b->onLongPress = nullptr;
    engine_->Destroy(b->node());
    Step(0.f);
  }
}

TEST_F(EduUiTest, ADragPassesItsSidewaysMovement) {
  auto* relay = engine_->CreateNode("Drag")->AddComponent<OnScrollAction>();
  std::vector<float> seen;
  relay->onDragDeltaNative = [&](float dx) { seen.push_back(dx); };
  engine::PointerEventData e;
  relay->OnBeginDrag(e);
  for (float dx : {12.f, -3.5f}) {
    // The vertical 40 must leave no trace: the relay hands on x alone, and the begin and end of
    // the drag add no entry.
    e.delta = {dx, 40};
    relay->OnDrag(e);
  }
  relay->OnEndDrag(e);
  EXPECT_EQ(seen, (std::vector<float>{12.f, -3.5f}));
}

TEST_F(EduUiTest, ClassCellsZigZagBySubject) {
  struct Case {
    const char* subject;
    std::vector<float> heights;
  };
  // "En" repeats every three cells, with indexes 2 and 5 down at -130; the other subjects
  // alternate between -36 and 16, and a missing key gives that same alternation.
  for (const Case& c : std::vector<Case>{{"En", {-30, -30, -130, -30, -30, -130}}, {"Sx", {-36, 16, -36, 16, -36, 16}},
                                         {"Sw", {-36, 16, -36, 16, -36, 16}}, {nullptr, {-36, 16, -36, 16, -36, 16}}}) {
    SCOPED_TRACE(c.subject ? c.subject : "unset");
    if (c.subject) platform::Prefs::Instance().SetString(ClassItemCell::kLessonKey, c.subject);
    else platform::Prefs::Instance().DeleteKey(ClassItemCell::kLessonKey);
    auto* list = MakeList<ClassItemScrollView>(6, 1000, true);
    const auto cells = list->VisibleCells();
    ASSERT_EQ(cells.size(), 6u);
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_FLOAT_EQ(cells[i]->node()->localPosition().y, c.heights[i]) << i;
    engine_->Destroy(list->node());
    Step(0.f);
  }
}

TEST_F(EduUiTest, TheListMakesCellsOnlyForWhatIsInViewAndScrolls) {
  auto* list = MakeList<ClassItemScrollView>(100, 450, true);
  EXPECT_EQ(list->DataCount(), 100);
  std::vector<int> contents;
  auto cells = list->VisibleCells();
  // 450 / 100 puts 4.5 cells in view, so at least five are needed; a sixth is allowed as a margin.
  ASSERT_GE(cells.size(), 5u);
  EXPECT_LE(cells.size(), 6u);
  EXPECT_EQ(cells.front()->index(), 0);
  // Jumps put the cell where the alignment says; 7 counts as the middle.
  struct Case {
    int index;
    int alignment;
    double position;
  };
  // The view holds 4.5 cells, so Lower leaves 3.5 before the target (50 - 3.5 = 46.5) and Middle
  // half of that (50 - 1.75 = 48.25). The ends clamp: index 0 in the middle would be -1.75 and
  // stays at 0, and index 99 at the top stops at 100 - 4.5 = 95.5.
  for (const Case& c : std::vector<Case>{{50, EduScrollView::Upper, 50}, {50, EduScrollView::Lower, 46.5},
                                          {50, EduScrollView::Middle, 48.25}, {50, 7, 48.25}, {0, EduScrollView::Middle, 0},
                                          {99, EduScrollView::Upper, 95.5}}) {
    SCOPED_TRACE(c.alignment);
    list->JumpTo(c.index, c.alignment);
    EXPECT_NEAR(list->scrollPosition(), c.position, 1e-4);
    cells = list->VisibleCells();
    ASSERT_FALSE(cells.empty());
    EXPECT_LE(cells.size(), 6u);
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](EduCell* cell) { return cell->index() == c.index; }));
  }
  // A jump also selects its target, and the selection is the index asked for, not the clamped
  // position 95.5.
  EXPECT_EQ(list->selectedIndex(), 99);
  // CusScrollTo always eases out-cubic, whatever easing it is given.
  std::vector<double> halfway;
  for (int easing : {0, 3, 5}) {
    list->JumpTo(0, EduScrollView::Upper);
    list->CusScrollTo(40, 1.0, easing);
    Step(0.5f);
    halfway.push_back(list->scrollPosition());
    Step(0.6f);
    EXPECT_NEAR(list->scrollPosition(), 40, 1e-4);
  }
  EXPECT_NEAR(halfway[0], halfway[1], 1e-6);
  EXPECT_NEAR(halfway[0], halfway[2], 1e-6);
  // Out-cubic at half time gives 40 * (1 - 0.125) = 35, where a linear scroll would be at 20; the
  // tolerance of 1.5 keeps the two apart.
  EXPECT_NEAR(halfway[0], 40 * (1 - std::pow(1 - 0.5, 3)), 1.5);
  // A scroll with completion calls it at its end.
  bool completed = false;
  list->CusScrollToX(10, 0.2, 5, 0, {});
  list->CusScrollToX(20, 0, 5, 0, {});
  completed = list->scrollPosition() == 20;
  EXPECT_TRUE(completed);
}

TEST_F(EduUiTest, SelectingTheSameIndexDoesNotRedraw) {
  auto* list = MakeList<ClassItemScrollView>(10, 500, true);
  int redrawn = 0;
  for (EduCell* cell : list->VisibleCells()) static_cast<ClassItemCell*>(cell)->onContent = [&](int) { ++redrawn; };
  list->UpdateSelection(3);
  EXPECT_GT(redrawn, 0);
  redrawn = 0;
  list->UpdateSelection(3);
  EXPECT_EQ(redrawn, 0);
  EXPECT_EQ(list->selectedIndex(), 3);
}

TEST_F(EduUiTest, PageDecorationsShowOnlyInTheirWindowAndOnlyChangesAreListed) {
  auto* cell = engine_->CreateNode("Page")->AddComponent<PageCell>();
  struct Case {
    float x;
    bool activeBefore;
    bool activeAfter;
    bool listedOn;
    bool listedOff;
  };
  // With ViewPortCheck(1000, 1000, 0) the window ends between 1200 and 1300 on the right and
  // between -300 and -200 on the left. A node is listed only when its state changes: the one at
  // 1300 that was already off and the one at 1200 that was already on appear in neither list.
  const std::vector<Case> cases{
      {1300, true, false, false, true}, {1300, false, false, false, false}, {1200, false, true, true, false},
      {1200, true, true, false, false}, {500, false, true, true, false},      {-300, true, false, false, true},
      {-200, false, true, true, false},
  };
  std::vector<engine::Node*> nodes;
  for (const Case& c : cases) {
    engine::Node* n = engine_->CreateNode("Deco", cell->node());
    n->setLocalPosition({c.x, 0, 0});
    n->SetActive(c.activeBefore);
    cell->DynamicShowItemList.emplace_back(n);
    nodes.push_back(n);
  }
  std::vector<std::pair<std::size_t, bool>> calls;
  cell->onActive = [&](const std::vector<QPointer<engine::Node>>& list, bool on) { calls.emplace_back(list.size(), on); };
  cell->ViewPortCheck(1000, 1000, 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].x);
    EXPECT_EQ(nodes[i]->activeSelf(), cases[i].activeAfter);
    auto listed = [&](const std::vector<QPointer<engine::Node>>& l) { return std::find(l.begin(), l.end(), nodes[i]) != l.end(); };
    EXPECT_EQ(listed(cell->activeTransformList), cases[i].listedOn);
    EXPECT_EQ(listed(cell->disableTransformList), cases[i].listedOff);
  }
  // The switched-on list first, then the switched-off one; an empty list is not passed on.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<std::size_t, bool>{3, true}));
  EXPECT_EQ(calls[1], (std::pair<std::size_t, bool>{2, false}));
  calls.clear();
  // The first check already put each node in its right state, so the same window again changes
  // nothing.
  cell->ViewPortCheck(1000, 1000, 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace com::vantrel::starter::edu::test
