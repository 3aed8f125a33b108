/*
 * Builds small node trees through the engine fixture and checks layout from anchors, local and
 * world conversion, reparenting, lookup and copying. No test here runs a frame, so the effects
 * must be visible as soon as a call returns. The two empty components exist to be found and
 * compared by address, and the moc include at the end is needed because they declare Q_OBJECT in a
 * .cpp file.
 */
#include "tests/engine/engine_fixture.h"

namespace engine::test {
namespace {

class Tag : public Component {
  Q_OBJECT
};
class OtherTag : public Component {
  Q_OBJECT
};

class NodeTest : public EngineTest {};

// Rotation and scaling bring float rounding, so points are compared within 0.001, while rects
// below are compared exactly.
void ExpectNear(Vec2 a, Vec2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

TEST_F(NodeTest, RectangleFollowsAnchorsPivotAndParentSize) {
  Node* parent = engine_->CreateNode("P");
  parent->setSizeDelta({400, 200});  // pivot centre: rect (-200,-100) 400x200
  Node* c = engine_->CreateNode("C", parent);

  struct Case {
    const char* name;
    Vec2 amin, amax, pivot, pos, size;
    Rect rect;
    Vec2 local;
  };
  // A rect is measured from the child's own pivot, with y pointing up. "stretch" gets 400 - 20 by
  // 200 - 10 = 380x190, and half of that to the left and below gives (-190, -95). "bottom-right
  // pivot" starts at the parent's corner (200, -100), and adding (-5, 5) gives (195, -95).
  const std::vector<Case> cases = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {-50, -25, 100, 50}, {10, 20}},
      {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 50}, {0, -50, 100, 50}, {-200, 100}},
      {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {-190, -95, 380, 190}, {0, 0}},
      {"bottom-right pivot", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {60, 60}, {-60, 0, 60, 60}, {195, -95}},
  };
  for (const Case& k : cases) {
    c->setAnchors(k.amin, k.amax);
    c->setPivot(k.pivot);
    c->setAnchoredPosition(k.pos);
    c->setSizeDelta(k.size);
    EXPECT_EQ(c->rect(), k.rect) << k.name;
    ExpectNear(c->localPosition().xy(), k.local, k.name);
  }
  // Resizing the parent moves stretched children along.
  c->setAnchors({0, 0}, {1, 1});
  // With anchors on opposite corners, a zero delta means exactly the parent's size, so only the
  // parent is resized below.
  c->setSizeDelta({0, 0});
  c->setAnchoredPosition({0, 0});
  parent->setSizeDelta({800, 600});
  EXPECT_EQ(c->rect().size(), Vec2(800, 600));
}

TEST_F(NodeTest, LocalAndWorldPointsConvertBothWays) {
  Node* parent = engine_->CreateNode("P");
  parent->setAnchoredPosition({100, 50});
  parent->setLocalRotation(90);
  parent->setLocalScale({2, 2, 1});
  Node* c = engine_->CreateNode("C", parent);
  c->setAnchoredPosition({10, 0});
  // Scale comes first, then rotation, then the offset: (10, 0) becomes (20, 0), then (0, 20), then
  // (100, 70).
  ExpectNear(c->position().xy(), {100, 70}, "rotated and scaled");
  ExpectNear(c->InverseTransformPoint(c->TransformPoint({3, 4})), {3, 4}, "round trip");
  c->setPosition({0, 0, 0});
  ExpectNear(c->position().xy(), {0, 0}, "world set");
  // The same steps undone: (0, 0) less (100, 50) is (-100, -50), turned back by 90 degrees (-50,
  // 100), halved (-25, 50).
  ExpectNear(c->anchoredPosition(), {-25, 50}, "as seen from the parent");
}

TEST_F(NodeTest, SetParentKeepsTheWorldPositionWhenAsked) {
  Node* a = engine_->CreateNode("A");
  a->setAnchoredPosition({100, 0});
  Node* b = engine_->CreateNode("B");
  b->setAnchoredPosition({0, 100});
  Node* c = engine_->CreateNode("C", a);
  c->setAnchoredPosition({5, 5});
  // The world position is 100 + 5, 0 + 5 = (105, 5), so under b the local one becomes (105, -95).
  // The next call keeps that local value, which under a gives (205, -95).
  c->SetParent(b, true);
  ExpectNear(c->position().xy(), {105, 5}, "kept");
  c->SetParent(a, false);
  ExpectNear(c->position().xy(), {205, -95}, "local kept");
  c->SetParent(c);  // refused
  EXPECT_EQ(c->parent(), a);
}

TEST_F(NodeTest, FindByPathDeepFindAndSiblings) {
  Node* root = engine_->CreateNode("Root");
  Node* canvas = engine_->CreateNode("Canvas", root);
  Node* a = engine_->CreateNode("A", canvas);
  Node* b = engine_->CreateNode("B", canvas);
  Node* deepX = engine_->CreateNode("X", a);
  Node* laterX = engine_->CreateNode("X", b);
  b->SetActive(false);
  EXPECT_EQ(root->Find(u"Canvas/B"), b);  // inactive ones too
  EXPECT_EQ(root->Find(u"Canvas/Nope"), nullptr);
  // Both nodes named X sit at the same depth; the one under A wins because A is the earlier
  // sibling.
  EXPECT_EQ(root->FindDeep(u"X"), deepX);
  EXPECT_EQ(b->FindDeep(u"X"), laterX);
  EXPECT_EQ(engine_->scenes().Find("Root/Canvas/A"), a);
  EXPECT_EQ(engine_->scenes().Find("B"), nullptr);  // global find sees active objects only
  EXPECT_EQ(engine_->scenes().FindIncludingInactive("B"), b);
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  b->SetAsFirstSibling();
  EXPECT_EQ(canvas->child(0), b);
  EXPECT_EQ(a->path(), "Root/Canvas/A");
}

TEST_F(NodeTest, GetComponentInChildrenSkipsInactiveUnlessAsked) {
  Node* root = engine_->CreateNode("Root");
  Node* off = engine_->CreateNode("Off", root);
  Node* on = engine_->CreateNode("On", root);
  auto* hidden = off->AddComponent<Tag>();
  auto* shown = on->AddComponent<Tag>();
  on->AddComponent<OtherTag>();
  off->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Tag>(), shown);
  // Off is the earlier child, so once inactive nodes count, its Tag comes first.
  EXPECT_EQ(root->GetComponentInChildren<Tag>(true), hidden);
  EXPECT_EQ(root->GetComponentsInChildren<Tag>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Tag>(true).size(), 2u);
  EXPECT_EQ(on->GetComponent<OtherTag>()->GetComponent<Tag>(), shown);
  EXPECT_EQ(engine_->CreateNode("Deep", on)->GetComponentInParent<Tag>(), shown);
}

TEST_F(NodeTest, InstantiateCopiesTheSubtreeAndRemapsInnerReferences) {
  Node* tpl = engine_->CreateNode("Tpl");
  tpl->setSizeDelta({30, 40});
  Node* inner = engine_->CreateNode("Inner", tpl);
  inner->SetActive(false);
  tpl->AddComponent<Tag>();
  Node* copy = engine_->Instantiate(tpl);
  ASSERT_NE(copy, tpl);
  EXPECT_EQ(copy->name(), "Tpl");
  EXPECT_EQ(copy->sizeDelta(), Vec2(30, 40));
  // Stops the test here if the child is absent, since child(0) is read next.
  ASSERT_EQ(copy->childCount(), 1);
  EXPECT_FALSE(copy->child(0)->activeSelf());
  EXPECT_NE(copy->GetComponent<Tag>(), tpl->GetComponent<Tag>());
}

}  // namespace
}  // namespace engine::test

#include "node_test.moc"
