/*
 * Checks when two 2D colliders report a trigger contact. Each test places two nodes, each with a
 * collider and a recorder that keeps what OnTriggerEnter was given, then ticks the engine and
 * compares the records of both sides. Contacts are found during frames, so a change of position or
 * activity needs a tick before its effect can be read.
 */
#include "engine/core/collider_2d.h"

#include "engine_fixture.h"

namespace engine::test {
namespace {

class ContactRecorder : public Component {
  Q_OBJECT
 public:
  Q_INVOKABLE void OnTriggerEnter(QObject* other) { contacts.push_back(other); }
  std::vector<QObject*> contacts;
};

class ColliderTest : public EngineTest {
 protected:
  template <class T>
  T* Make(const QString& name, Vec2 at, bool trigger) {
    Node* n = engine_->CreateNode(name);
    n->setLocalPosition({at.x, at.y, 0});
    auto* c = n->AddComponent<T>();
    c->isTrigger = trigger;
    // Recorders are kept in the order of the Make calls, so index 0 belongs to the first collider
    // and 1 to the second.
    recorders_.push_back(n->AddComponent<ContactRecorder>());
    return c;
  }
  std::vector<ContactRecorder*> recorders_;
};

TEST_F(ColliderTest, OverlapsOfBoxesAndCirclesEnterOncePerContact) {
  // Boxes are 20 wide and circles have radius 10, so two of a kind touch up to a distance of 20
  // along an axis. Circles at (15, 15) are 21.2 apart and miss, though their bounding boxes
  // overlap. The box corner is (10, 10): a circle at (16, 16) is 8.5 from it and enters, one at
  // (18, 18) is 11.3 away and does not. A trigger on one side is enough for both to be told.
  const struct {
    const char* name;
    bool circleA, circleB, triggerA, triggerB;
    Vec2 b;
    bool enters;
  } cases[] = {
      {"boxes overlapping", false, false, true, false, {15, 0}, true},
      {"boxes apart", false, false, true, true, {25, 0}, false},
      {"circles overlapping", true, true, false, true, {0, 15}, true},
      {"circles apart", true, true, true, true, {15, 15}, false},
      {"circle on a box corner", false, true, true, false, {16, 16}, true},
      {"circle off a box corner", false, true, true, false, {18, 18}, false},
      {"no trigger on either side", false, false, false, false, {5, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorders_.clear();
    auto make = [&](bool circle, const char* name, Vec2 at, bool trigger) -> Collider2D* {
      if (circle) {
        auto* col = Make<CircleCollider2D>(name, at, trigger);
        col->radius = 10;
        return col;
      }
      auto* col = Make<BoxCollider2D>(name, at, trigger);
      col->size = {20, 20};
      return col;
    };
    Collider2D* a = make(c.circleA, "A", {0, 0}, c.triggerA);
    Collider2D* b = make(c.circleB, "B", c.b, c.triggerB);
    // Ten frames of steady overlap must still give a single contact.
    Frames(10);
    ASSERT_EQ(recorders_[0]->contacts.size(), c.enters ? 1u : 0u);
    ASSERT_EQ(recorders_[1]->contacts.size(), c.enters ? 1u : 0u);
    if (c.enters) {
      EXPECT_EQ(recorders_[0]->contacts[0], b);
      EXPECT_EQ(recorders_[1]->contacts[0], a);
    }
    engine_->Destroy(a->node());
    engine_->Destroy(b->node());
    // Lets the destroyed pair go before the next case puts its own colliders in the same place.
    Frames(1);
  }
}

TEST_F(ColliderTest, APairMustPartBeforeItEntersAgain) {
  auto* a = Make<BoxCollider2D>("A", {0, 0}, true);
  auto* b = Make<CircleCollider2D>("B", {5, 0}, false);
  a->size = {10, 10};
  b->radius = 3;
  Frames(5);
  EXPECT_EQ(recorders_[0]->contacts.size(), 1u);
  b->node()->setLocalPosition({50, 0, 0});
  // These frames let the engine see the pair apart; without them the circle would seem never to
  // have left.
  Frames(5);
  b->node()->setLocalPosition({2, 0, 0});
  Frames(5);
  EXPECT_EQ(recorders_[0]->contacts.size(), 2u);
  // An inactive collider has no contacts; coming back counts as a new one.
  b->node()->SetActive(false);
  Frames(3);
  b->node()->SetActive(true);
  Frames(3);
  EXPECT_EQ(recorders_[0]->contacts.size(), 3u);
}

}  // namespace
}  // namespace engine::test

#include "collider_test.moc"
