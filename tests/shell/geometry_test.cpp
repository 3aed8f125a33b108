/*
 * Checks the helpers for placing nodes, converting coordinates and finding children on small node
 * trees whose results can be worked out by hand, then the text and shuffle helpers on plain
 * values. The tree tests build their nodes in the fixture's engine; the last two suites need no
 * engine. Some helpers are called through Externs and others through the Tool classes. Positions
 * that pass through a scaled parent are compared with a tolerance, while values that are simply
 * stored are compared exactly.
 */
#include <QStringList>
#include <stdexcept>
#include <vector>

#include "shell/externs.h"
#include "shell/function_expansion.h"
#include "shell/ui_ext_fun.h"
#include "tests/engine/engine_fixture.h"

namespace com::vantrel::pelmora {
namespace {

using engine::Node;
using engine::Rect;
using engine::Vec2;
using engine::Vec3;

class GeometryTest : public engine::test::EngineTest {
 protected:
  Node* Make(const QString& name, Node* parent = nullptr) { return engine_->CreateNode(name, parent); }
};

TEST_F(GeometryTest, SetAnchoredPosUsesTheAlignmentsAnchorPoint) {
  // Alignment 0 is the centre, 1 to 3 the top row from left to right, 4 and 5 the middle left and
  // right, 6 to 8 the bottom row. With y pointing up, the top right corner, 3, is the point (1,
  // 1).
  struct Case {
    int align;
    Vec2 point;
  } cases[] = {{0, {0.5f, 0.5f}}, {1, {0, 1}}, {2, {0.5f, 1}}, {3, {1, 1}}, {4, {0, 0.5f}},
               {5, {1, 0.5f}},    {6, {0, 0}}, {7, {0.5f, 0}}, {8, {1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    Node* n = Make("n");
    Externs::SetAnchoredPos(n, c.align, {12, -7});
    EXPECT_EQ(n->anchorMin(), c.point);
    EXPECT_EQ(n->anchorMax(), c.point);
    EXPECT_EQ(n->pivot(), c.point);
    EXPECT_EQ(n->anchoredPosition(), Vec2(12, -7));
  }
}

TEST_F(GeometryTest, SetAnchoredPosCustomMovesOnlyAndABadAlignmentChangesNothing) {
  Node* n = Make("n");
  n->setAnchors({0.2f, 0.3f}, {0.4f, 0.5f});
  n->setPivot({0.1f, 0.9f});
  // Alignment 9 is the custom one: it leaves anchors and pivot as they were and sets only the
  // anchored position.
  Externs::SetAnchoredPos(n, 9, {5, 6});
  EXPECT_EQ(n->anchorMin(), Vec2(0.2f, 0.3f));
  EXPECT_EQ(n->anchorMax(), Vec2(0.4f, 0.5f));
  EXPECT_EQ(n->pivot(), Vec2(0.1f, 0.9f));
  EXPECT_EQ(n->anchoredPosition(), Vec2(5, 6));

  // These lie just outside the accepted range of 0 to 9. The error has to come before anything is
  // written, which is why the checks after the loop still find (5, 6) and the old pivot.
  for (int bad : {10, -1}) {
    try {
      Externs::SetAnchoredPos(n, bad, {99, 99});
      ADD_FAILURE() << "no error for " << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_TRUE(QString(e.what()).startsWith("align")) << e.what();
    }
  }
  EXPECT_EQ(n->anchoredPosition(), Vec2(5, 6));
  EXPECT_EQ(n->pivot(), Vec2(0.1f, 0.9f));
}

TEST_F(GeometryTest, ColliderPositionOfAnUnscaledRectangle) {
  Node* parent = Make("parent");
  parent->setSizeDelta({1000, 1000});
  Node* r = Make("r", parent);
  r->setSizeDelta({200, 100});
  // The 200 x 100 rectangle sits centred on the parent, so each corner is half a size away:
  // alignment 1 gives (-100, 50). Unlike SetAnchoredPos, an unknown number such as 42 raises no
  // error here.
  struct Case {
    int align;
    Vec2 expected;
  } cases[] = {{0, {0, 0}},      {1, {-100, 50}}, {2, {0, 50}},    {3, {100, 50}}, {4, {-100, 0}}, {5, {100, 0}},
               {6, {-100, -50}}, {7, {0, -50}},   {8, {100, -50}}, {9, {0, 0}},    {42, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const Vec2 p = Tool::UIExtFun::GetColliderPosition(r, parent, c.align);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4);
  }
}

TEST_F(GeometryTest, ColliderPositionAndResetRectWithPivotScaleAndAScaledParent) {
  Node* parent = Make("parent");
  parent->setSizeDelta({400, 400});
  parent->setAnchoredPosition({100, 50});
  parent->setLocalScale({2, 2, 1});
  Node* r = Make("r", parent);
  r->setSizeDelta({200, 100});
  r->setPivot({0, 0});
  r->setLocalScale({0.5f, 2, 1});
  r->setLocalPosition({10, 20, 0});
  // 120 is the parent's x of 100 plus the local 10 times the scale 2.
  ASSERT_NEAR(r->position().x, 120, 1e-4);  // seen from the screen: through the parent's scale

  // The parent's local point (10, 20) scaled by the parent's own scale: (20, 40); the frame is
  // 100 x 200 from there, since the pivot is the lower left corner.
  struct Case {
    int align;
    Vec2 expected;
  } cases[] = {{0, {70, 140}}, {1, {20, 240}}, {3, {120, 240}}, {6, {20, 40}}, {8, {120, 40}}, {9, {20, 40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const Vec2 p = Tool::UIExtFun::GetColliderPosition(r, parent, c.align);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3);
    EXPECT_NEAR(p.y, c.expected.y, 1e-3);
  }

  const Rect plain = Tool::UIExtFun::ResetRect(r, parent);
  EXPECT_NEAR(plain.x, 20, 1e-3);
  EXPECT_NEAR(plain.y, 40, 1e-3);
  EXPECT_NEAR(plain.width, 100, 1e-3);
  EXPECT_NEAR(plain.height, 200, 1e-3);
  // The four extras are added to x, y, width and height in that order; they all differ, so a
  // swapped pair would show.
  const Rect grown = Tool::UIExtFun::ResetRect(r, parent, 1, 2, 3, 4);
  EXPECT_NEAR(grown.x, 21, 1e-3);
  EXPECT_NEAR(grown.y, 42, 1e-3);
  EXPECT_NEAR(grown.width, 103, 1e-3);
  EXPECT_NEAR(grown.height, 204, 1e-3);

  r->setPivot({0.5f, 0.5f});  // the same point now is the centre
  const Rect centred = Tool::UIExtFun::ResetRect(r, parent);
  // The expected corner is worked out from wherever the pivot lies now, less half of the 100 x 200
  // frame.
  const Vec2 p = Tool::UIExtFun::ScreenToLocal(parent, r->position().xy());
  EXPECT_NEAR(centred.x, p.x - 50, 1e-3);
  EXPECT_NEAR(centred.y, p.y - 100, 1e-3);
}

TEST_F(GeometryTest, ScreenToLocalOfADegenerateRectangleIsTheZeroPoint) {
  Node* r = Make("r");
  r->setAnchoredPosition({30, 40});
  // At scale 1 this is plain subtraction: (35 - 30, 50 - 40).
  const Vec2 p = Externs::ScreenToLocal(r, {35, 50});
  EXPECT_EQ(p, Vec2(5, 10));
  // A zero scale on one axis leaves no inverse, so both components come back as 0, even y, whose
  // scale is still 1.
  r->setLocalScale({0, 1, 1});
  EXPECT_EQ(Externs::ScreenToLocal(r, {35, 50}), Vec2(0, 0));
}

TEST_F(GeometryTest, SetOneComponentOfTheLocalOrWorldPosition) {
  Node* parent = Make("parent");
  parent->setAnchoredPosition({100, 200});
  parent->setLocalScale({2, 2, 1});
  parent->setLocalZ(5);
  Node* n = Make("n", parent);
  n->setLocalPosition({1, 2, 3});
  Externs::SetLocalX(n, 7);
  EXPECT_EQ(n->localPosition(), Vec3(7, 2, 3));
  Tool::FunctionExpansion::SetLocalY(n, 8);
  EXPECT_EQ(n->localPosition(), Vec3(7, 8, 3));
  Externs::SetLocalZ(n, 9);
  EXPECT_EQ(n->localPosition(), Vec3(7, 8, 9));
  // World x 150 lies 50 from the parent's 100, and the parent's scale of 2 halves that to a local
  // 25. In the same way y 260 becomes (260 - 200) / 2 = 30, while z is unscaled: 20 - 5 = 15.
  Externs::SetX(n, 150);
  EXPECT_NEAR(n->position().x, 150, 1e-4);
  EXPECT_NEAR(n->localPosition().x, 25, 1e-4);  // through the parent's scale
  // Setting one world component must leave the other local ones alone.
  EXPECT_NEAR(n->localPosition().y, 8, 1e-4);
  Externs::SetY(n, 260);
  EXPECT_NEAR(n->localPosition().y, 30, 1e-4);
  Externs::SetZ(n, 20);
  EXPECT_NEAR(n->position().z, 20, 1e-4);
  EXPECT_NEAR(n->localPosition().z, 15, 1e-4);
  EXPECT_EQ(Externs::ParentRect(n), parent);
  // A node without a parent gives null instead of an error.
  EXPECT_EQ(Tool::UIExtFun::ParentRect(parent), nullptr);
}

TEST_F(GeometryTest, DeepFindPrefersPathsThenEarlierChildren) {
  // The tree holds root/A/B/T, root/A/T and root/C/T, so a bare "T" has three candidates and the
  // search order decides.
  Node* root = Make("root");
  Node* a = Make("A", root);
  Node* b = Make("B", a);
  Node* deep = Make("T", b);
  Node* shallowInA = Make("T", a);
  Node* c = Make("C", root);
  Make("T", c);
  // The first child's own child wins over the depth-first match below its first grandchild.
  EXPECT_EQ(Tool::FunctionExpansion::DeepFindChild(root, "T"), shallowInA);
  EXPECT_EQ(Tool::FunctionExpansion::DeepFindChild(root, "A/B/T"), deep);
  EXPECT_EQ(Tool::FunctionExpansion::DeepFindChild(b, "T"), deep);
  // Added as the last child of the root, yet it wins over the earlier nested matches, because a
  // direct child is looked for first.
  Node* direct = Make("T", root);
  EXPECT_EQ(Tool::FunctionExpansion::DeepFindChild(root, "T"), direct);
  EXPECT_EQ(Tool::FunctionExpansion::DeepFindChild(root, "missing"), nullptr);
}

TEST_F(GeometryTest, ResetTransAndTheRectangleForm) {
  Node* parent = Make("parent");
  parent->setSizeDelta({300, 200});
  Node* n = Make("n");
  n->setLocalPosition({5, 6, 7});
  n->setLocalRotation(30);
  n->setLocalScale({2, 3, 1});
  n->setAnchors({0, 0}, {1, 1});
  n->setSizeDelta({-20, -10});
  // The node form resets position, rotation and scale but keeps the size delta. With stretched
  // anchors the size is the parent's plus the delta: 300 - 20 by 200 - 10.
  Tool::FunctionExpansion::SetParentAndResetTrans(n, parent);
  EXPECT_EQ(n->parent(), parent);
  EXPECT_EQ(n->localPosition(), Vec3(0, 0, 0));
  EXPECT_EQ(n->localRotation(), 0);
  EXPECT_EQ(n->localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(n->size(), Vec2(280, 190));
  // Passing a RectTransform selects the form that also clears the offsets, so the node fills its
  // parent exactly.
  Tool::FunctionExpansion::ResetTrans(Tool::RectTransform(n));
  EXPECT_EQ(n->size(), Vec2(300, 200));
  EXPECT_EQ(n->offsetMin(), Vec2(0, 0));
  EXPECT_EQ(n->offsetMax(), Vec2(0, 0));

  Node* other = Make("other");
  other->setAnchors({0, 0}, {1, 1});
  other->setSizeDelta({-20, -10});
  other->setLocalPosition({5, 6, 7});
  // The same choice applies when the parent changes in the same call: here the -20 and -10 are
  // cleared, where the node form above kept them.
  Tool::FunctionExpansion::SetParentAndResetTrans(Tool::RectTransform(other), parent);
  EXPECT_EQ(other->parent(), parent);
  EXPECT_EQ(other->localPosition(), Vec3(0, 0, 0));
  EXPECT_EQ(other->size(), Vec2(300, 200));
}

TEST(ExternsText, EmptyAndSpace) {
  EXPECT_TRUE(Externs::IsEmpty(QString()));
  EXPECT_TRUE(Externs::IsEmpty(""));
  EXPECT_FALSE(Externs::IsEmpty(" "));
  // The full-width space U+3000 and the no-break space U+00A0 count as blank too, not just the
  // ASCII ones.
  for (const QString& blank : {QString(), QString(""), QString(" \t\r\n"), QString::fromUtf8("\u3000"), QString::fromUtf8(" \u3000\u00a0")})
    EXPECT_TRUE(Externs::IsSpace(blank)) << blank.toStdString();
  EXPECT_FALSE(Externs::IsSpace(QString::fromUtf8("\u3000字")));
  EXPECT_FALSE(Externs::IsSpace("a"));
}

TEST(ExternsShuffle, SwapsEachIndexWithTheDrawnOne) {
  // Index 0 swaps with 2, giving c b a d; index 1 with 2, giving c a b d; index 2 with 0, giving b
  // a c d; index 3 with itself.
  std::vector<int> draws{2, 2, 0, 3};
  std::vector<int> asked;
  auto script = [&](int n) {
    asked.push_back(n);
    const int j = draws.front();
    draws.erase(draws.begin());
    return j;
  };
  QStringList items{"a", "b", "c", "d"};
  QStringList& out = Externs::Shuffle(items, script);
  EXPECT_EQ(&out, &items);
  EXPECT_EQ(items, (QStringList{"b", "a", "c", "d"}));
  // Every draw is asked for the full length 4; the range does not shrink as the index moves on.
  EXPECT_EQ(asked, (std::vector<int>{4, 4, 4, 4}));

  std::vector<int> one{7};
  int calls = 0;
  // One element still costs one draw, while the empty list below costs none, so the count stays at
  // 1.
  Externs::Shuffle(one, [&](int) { ++calls; return 0; });
  EXPECT_EQ(one, std::vector<int>{7});
  EXPECT_EQ(calls, 1);
  std::vector<int> none;
  Externs::Shuffle(none, [&](int) { ++calls; return 0; });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(calls, 1);

  std::vector<int> random{1, 2, 3, 4, 5, 6};
  Externs::Shuffle(random);
  // The random order cannot be predicted, so sorting only proves that no element was lost or
  // doubled.
  std::sort(random.begin(), random.end());
  EXPECT_EQ(random, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace com::vantrel::pelmora
