/*
 * Writes scene documents as JSON text, loads them through the engine, and checks the node tree
 * that results, the error text for faulty input and the frame at which a new scene takes over. The
 * component declared here offers properties of many types for documents to fill, and its static
 * members record which instances woke and how many are alive. Most tests write a document, ask for
 * a load and then run frames, because a loaded scene becomes active only when a frame runs. Others
 * call the document builder directly and then delete the nodes they get back. The component type
 * must be registered before any document names it, which the fixture does ahead of each test.
 */
#include <QJsonArray>
#include <QStringList>

#include "engine/core/scene_document.h"
#include "tests/engine/engine_fixture.h"

namespace engine::test {

// The property names are the keys the JSON texts use and the names the expected errors quote, so
// renaming one means changing both. Q_OBJECT in a .cpp file is also why the moc output is included
// at the end.
class Widget : public Component {
  Q_OBJECT
  Q_PROPERTY(float speed MEMBER speed)
  Q_PROPERTY(int count MEMBER count)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(engine::Vec2 offset MEMBER offset)
  Q_PROPERTY(engine::Color tint MEMBER tint)
  Q_PROPERTY(Mode mode MEMBER mode)
  Q_PROPERTY(QStringList names MEMBER names)
  Q_PROPERTY(QList<int> steps MEMBER steps)
  Q_PROPERTY(QList<float> weights MEMBER weights)
  Q_PROPERTY(engine::Node* target MEMBER target)
  Q_PROPERTY(engine::test::Widget* peer MEMBER peer)

 public:
  // Fast is 0 and Slow is 1. The enum cases below rely on this: "mode":1 loads, while 7, -1 and
  // 0.5 are refused.
  enum Mode { Fast, Slow };
  // Makes the enumerator names known to the meta-object system, so that "Slow" can be read by name
  // and an error can call the type Mode.
  Q_ENUM(Mode)
  float speed = 1;
  // The starting values matter: saving leaves out a property that still equals that of a new
  // component, so a changed default changes what DocumentRoundTrip finds.
  int count = 0;
  QString label;
  Vec2 offset;
  Color tint;
  Mode mode = Fast;
  QStringList names;
  QList<int> steps;
  QList<float> weights;
  // A document gives this and peer as {"ref": path}. Both point at objects in the node tree and
  // own nothing.
  Node* target = nullptr;
  Widget* peer = nullptr;
  // Names of nodes in the order their components woke. Being static, it outlives a test, hence the
  // clear in SetUp.
  static inline QStringList woke;
  // Instances that exist now. SetUp does not reset it, so a test that compares it with a fixed
  // number counts on earlier tests having left no instance behind.
  static inline int alive = 0;
  Widget() { ++alive; }
  ~Widget() override { --alive; }

 protected:
  void Awake() override { woke << node()->name(); }
};

namespace {

// Canvas refers to Panel, a child that comes later in the text, so references can be resolved only
// once the nodes exist. Panel is inactive and its component disabled, which gives the tests an
// object that is loaded but must not wake.
const QByteArray kHome = R"({"nodes": [
  {"name": "Canvas", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [10, 20],
   "components": [{"type": "Widget", "speed": 2.5, "label": "你好", "offset": [3, 4],
                   "tint": "#FF000080", "mode": "Slow", "names": ["a", "b"],
                   "target": {"ref": "Canvas/Panel"}, "peer": {"ref": "Canvas/Panel"}}],
   "children": [
     {"name": "Panel", "active": false, "position": [5, 6], "rotation": 30, "scale": [2, 2, 1],
      "components": [{"type": "Widget", "count": 7, "enabled": false}]}
   ]},
  {"name": "Second"}
]})";

class SceneTest : public EngineTest {
 protected:
  // Without the registration, a document naming "Widget" would fail with the unknown component
  // type error.
  void SetUp() override {
    EngineTest::SetUp();
    ComponentRegistry::Register<Widget>();
    Widget::woke.clear();
  }
};

TEST_F(SceneTest, LoadSceneBuildsAtOnceAndSwitchesAtTheNextFrame) {
  WriteScene("Home", kHome);
  // The returned string is the error text; empty means the load was accepted.
  ASSERT_EQ(engine_->scenes().LoadScene("Home"), "");
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Test");
  // The nodes are built but still waiting: nothing wakes until the frame that makes the scene
  // active.
  EXPECT_TRUE(Widget::woke.isEmpty());
  Frames(1);
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Home");
  EXPECT_EQ(Widget::woke, QStringList{"Canvas"});  // the inactive panel has not woken

  Node* canvas = engine_->scenes().Find("Canvas");
  ASSERT_TRUE(canvas);
  auto* w = canvas->GetComponent<Widget>();
  EXPECT_FLOAT_EQ(w->speed, 2.5f);
  EXPECT_EQ(w->label, "你好");
  EXPECT_EQ(w->offset, Vec2(3, 4));
  // The last two hex digits of "#FF000080" are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(w->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(w->mode, Widget::Slow);
  EXPECT_EQ(w->names, (QStringList{"a", "b"}));
  Node* panel = canvas->Find(u"Panel");
  EXPECT_EQ(w->target, panel);
  EXPECT_EQ(w->peer, panel->GetComponent<Widget>());
  EXPECT_FALSE(panel->GetComponent<Widget>()->enabled());
  EXPECT_EQ(panel->localRotation(), 30);
}

// Builds, saves, builds from the saved form and saves again. The two saves are compared with each
// other, not with kHome, since saving drops values that equal the defaults.
TEST_F(SceneTest, DocumentRoundTrip) {
  QJsonObject doc = QJsonDocument::fromJson(kHome).object();
  std::vector<Node*> roots;
  SceneError err;
  ASSERT_TRUE(SceneDocument::Build(doc, "Home", roots, err)) << err.text().toStdString();
  const QJsonObject saved = SceneDocument::Save(roots);
  std::vector<Node*> again;
  ASSERT_TRUE(SceneDocument::Build(saved, "saved", again, err)) << err.text().toStdString();
  EXPECT_EQ(SceneDocument::Save(again), saved);
  // Only what differs from a new component is written.
  const QJsonObject panelWidget =
      saved["nodes"][0]["children"][0]["components"][0].toObject();
  // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order they
  // were written in. Speed, label and the rest are absent because Panel's component keeps their
  // defaults.
  EXPECT_EQ(panelWidget.keys(), (QStringList{"count", "enabled", "type"}));
  EXPECT_EQ(saved["nodes"][0]["components"][0]["target"].toObject()["ref"].toString(), "Canvas/Panel");
  // Nodes from Build belong to no scene here, so the test deletes the roots itself.
  for (Node* r : roots) delete r;
  for (Node* r : again) delete r;
}

// Each faulty document goes through both the immediate and the asynchronous load, which must
// report the same message.
TEST_F(SceneTest, FaultyDocumentsNameTheDocumentAndNodeAndChangeNothing) {
  struct Case {
    const char* name;
    QByteArray json;
    QString expected;
  };
  // The expected text is only the start of the message, so it can stop before details such as the
  // byte offset or a value's description.
  const std::vector<Case> cases = {
      {"Malformed", R"({"nodes": [ {"name": "A",, } ]})", "scenes/Malformed.json: malformed JSON at byte"},
      {"NoNodes", R"({"roots": []})", "scenes/NoNodes.json: a document is an object with a \"nodes\" array"},
      {"UnknownType", R"({"nodes":[{"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]}]})",
       "scenes/UnknownType.json: A/B: unknown component type \"Nope\""},
      {"BadValue", R"({"nodes":[{"name":"A","components":[{"type":"Widget","speed":"fast"}]}]})",
       "scenes/BadValue.json: A: Widget.speed:"},
      {"Fraction", R"({"nodes":[{"name":"A","components":[{"type":"Widget","count":1.5}]}]})",
       "scenes/Fraction.json: A: Widget.count: expected a whole number"},
      {"BadEnum", R"({"nodes":[{"name":"A","components":[{"type":"Widget","mode":"Medium"}]}]})",
       "scenes/BadEnum.json: A: Widget.mode: \"Medium\" is not a value of Mode"},
      {"UnknownProperty", R"({"nodes":[{"name":"A","components":[{"type":"Widget","sped":1}]}]})",
       "scenes/UnknownProperty.json: A: Widget has no property \"sped\""},
      {"BadRef", R"({"nodes":[{"name":"A","components":[{"type":"Widget","target":{"ref":"A/Gone"}}]}]})",
       "scenes/BadRef.json: A: reference to \"A/Gone\": no such node in the document"},
      {"BadTransform", R"({"nodes":[{"name":"A","children":[{"name":"B","size":[1]}]}]})",
       "scenes/BadTransform.json: A/B: \"size\": expected 2 numbers"},
      {"TypoKey", R"({"nodes":[{"name":"A","chidren":[]}]})", "scenes/TypoKey.json: A: unknown key \"chidren\""},
  };
  // Kept as a pointer so the end of the test can tell that the very same node survived, not merely
  // one of that name.
  Node* marker = engine_->CreateNode("StillHere");
  for (const Case& c : cases) {
    WriteScene(c.name, c.json);
    const QString error = engine_->scenes().LoadScene(c.name);
    EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << error.toStdString();
    auto op = engine_->scenes().LoadSceneAsync(c.name);
    // A failed asynchronous load still reaches isDone; the failure shows in error().
    EXPECT_TRUE(FramesUntil([&] { return op->isDone(); }));
    EXPECT_TRUE(op->error().startsWith(c.expected)) << c.name << " (async): " << op->error().toStdString();
  }
  EXPECT_TRUE(engine_->scenes().LoadScene("Missing").startsWith("scenes/Missing.json: no such document"));
  // A name that climbs out of the scenes folder gives an error. Its wording is left open.
  EXPECT_FALSE(engine_->scenes().LoadScene("../etc").isEmpty());
  // A switch would happen at a frame, so one must run before the unchanged scene proves anything.
  Frames(1);
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Test");
  EXPECT_EQ(engine_->scenes().Find("StillHere"), marker);
}

// A document whose nodes nest `levels` deep, the innermost being `leaf`.
QByteArray NestedNodes(int levels, const QByteArray& leaf) {
  // Wraps the text from the inside out. With levels 2 and leaf L the result is N > N > L, so the
  // leaf sits at level 3. Each wrap adds two levels of JSON nesting, an object and an array.
  QByteArray nodes = leaf;
  for (int i = 0; i < levels; ++i) nodes = R"({"name":"N","children":[)" + nodes + "]}";
  return R"({"nodes":[)" + nodes + "]}";
}

TEST_F(SceneTest, HostileDocumentsAreRefusedWithTheDocumentAndNodePath) {
  struct Case {
    const char* name;
    QByteArray json;
    QString expected;  // empty: the document loads
  };
  // Places the given properties on node B under A, which is why the errors name A/B.
  auto widget = [](const char* props) {
    return QByteArray(R"({"nodes":[{"name":"A","children":[{"name":"B","components":[{"type":"Widget",)") + props +
           "}]}]}]}";
  };
  auto transform = [](const char* keys) {
    return QByteArray(R"({"nodes":[{"name":"A","children":[{"name":"B",)") + keys + "}]}]}";
  };
  // 41 nodes deep and 83 levels of JSON, so the prefab is within both limits by itself.
  WriteDocument("Prefabs/Deep.json", NestedNodes(40, R"({"name":"Leaf"})"));
  // Pairs of cases mark the limits. -2147483648 is the smallest int and loads, while 2147483648 is
  // one above the largest. 3.4e38 fits a float, whose largest value is about 3.403e38, and 1e39
  // does not. Brackets inside a string do not count as nesting. In DeepNodesInPrefabs, 30 nodes
  // around the 41 of the prefab make 71, over the limit of 64, though neither document exceeds it
  // alone.
  const std::vector<Case> cases = {
      {"EnumByName", widget(R"("mode":"Slow")"), ""},
      {"EnumByValue", widget(R"("mode":1)"), ""},
      {"EnumNoEnumerator", widget(R"("mode":7)"), "scenes/EnumNoEnumerator.json: A/B: Widget.mode: 7 is not a value of Mode"},
      {"EnumNegative", widget(R"("mode":-1)"), "scenes/EnumNegative.json: A/B: Widget.mode: -1 is not a value of Mode"},
      {"EnumHuge", widget(R"("mode":1e300)"), "scenes/EnumHuge.json: A/B: Widget.mode: 1e+300 is not a value of Mode"},
      {"EnumFraction", widget(R"("mode":0.5)"), "scenes/EnumFraction.json: A/B: Widget.mode: 0.5 is not a value of Mode"},
      {"IntAtLimit", widget(R"("count":-2147483648)"), ""},
      {"IntTooLarge", widget(R"("count":2147483648)"), "scenes/IntTooLarge.json: A/B: Widget.count: expected a whole number in range"},
      {"IntHuge", widget(R"("count":-1e300)"), "scenes/IntHuge.json: A/B: Widget.count: expected a whole number in range"},
      {"IntListHuge", widget(R"("steps":[1,1e10])"), "scenes/IntListHuge.json: A/B: Widget.steps: expected a whole number in range"},
      {"IntListFraction", widget(R"("steps":[1.5])"), "scenes/IntListFraction.json: A/B: Widget.steps: expected a whole number"},
      {"FloatAtLimit", widget(R"("speed":3.4e38, "weights":[-3.4e38])"), ""},
      {"FloatHuge", widget(R"("speed":1e39)"), "scenes/FloatHuge.json: A/B: Widget.speed: 1e+39 is beyond the range of a float"},
      {"FloatListHuge", widget(R"("weights":[0,-1e39])"), "scenes/FloatListHuge.json: A/B: Widget.weights: -1e+39 is beyond"},
      {"VectorHuge", widget(R"("offset":[1e39,0])"), "scenes/VectorHuge.json: A/B: Widget.offset: 1e+39 is beyond"},
      {"ColourHuge", widget(R"("tint":[1,1,1e300])"), "scenes/ColourHuge.json: A/B: Widget.tint: 1e+300 is beyond"},
      {"PositionHuge", transform(R"("position":[0,1e39])"), "scenes/PositionHuge.json: A/B: \"position\": 1e+39 is beyond"},
      {"RotationHuge", transform(R"("rotation":-1e300)"), "scenes/RotationHuge.json: A/B: \"rotation\": -1e+300 is beyond"},
      {"ScaleHuge", transform(R"("scale":[1,1,1e39])"), "scenes/ScaleHuge.json: A/B: \"scale\": 1e+39 is beyond"},
      {"ZHuge", transform(R"("z":1e39)"), "scenes/ZHuge.json: A/B: \"z\": 1e+39 is beyond"},
      {"SlashInName", transform(R"("children":[{"name":"C/D"}])"),
       "scenes/SlashInName.json: A/B: a node's \"name\" must not contain \"/\": \"C/D\""},
      {"SlashInRootName", R"({"nodes":[{"name":"A/B"}]})", "scenes/SlashInRootName.json: a node's \"name\" must not contain"},
      {"SlashInPrefabName", R"({"nodes":[{"prefab":"Prefabs/Deep","name":"x/y"}]})",
       "scenes/SlashInPrefabName.json: a node's \"name\" must not contain"},
      {"DeepJson", widget(QByteArray(100000, '[').constData()), "scenes/DeepJson.json: arrays and objects nest deeper than 100 levels"},
      {"DeepJsonInText", widget(R"("label":")" + QByteArray(1000, '[') + R"(")"), ""},
      {"DeepNodesInPrefabs", NestedNodes(30, R"({"prefab":"Prefabs/Deep"})"), "scenes/DeepNodesInPrefabs.json: N/N/N"},
  };
  for (const Case& c : cases) {
    WriteScene(c.name, c.json);
    const QString error = engine_->scenes().LoadScene(c.name);
    // Loading cases need a branch of their own, since every string starts with the empty string.
    if (c.expected.isEmpty()) EXPECT_EQ(error, QString()) << c.name;
    else EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << error.toStdString();
  }
  // The message begins with a long path of N/N/N, so the table checks that start and this line
  // checks the reason.
  EXPECT_TRUE(engine_->scenes().LoadScene("DeepNodesInPrefabs").contains("nodes nest deeper than 64 levels"));

  // A document made in code, past what a file may hold, is refused by its depth of nodes.
  QJsonObject node{{"name", "N"}};
  // Gives 201 nested nodes. Build takes the object directly, so the limit on nesting in JSON text
  // does not come into play.
  for (int i = 0; i < 200; ++i) node = QJsonObject{{"name", "N"}, {"children", QJsonArray{node}}};
  std::vector<Node*> roots;
  SceneError err;
  EXPECT_FALSE(SceneDocument::Build(QJsonObject{{"nodes", QJsonArray{node}}}, "made", roots, err));
  EXPECT_TRUE(err.text().endsWith("nodes nest deeper than 64 levels")) << err.text().toStdString();
  // A failed build hands back no roots, so the caller has nothing to delete.
  EXPECT_TRUE(roots.empty());
}

// "/" separates the names in a reference path, so one inside a name would make the path ambiguous.
// Both CreateNode and setName put "_" in its place, whereas a document with such a name is
// refused.
TEST_F(SceneTest, ANameGivenInCodeTakesNoSlashSoItsReferencesSaveAndLoad) {
  Node* list = engine_->CreateNode("List");
  Node* item = engine_->CreateNode("Item 0: 1/2", list);
  EXPECT_EQ(item->name(), "Item 0: 1_2");
  item->setName("Item 1: 3/4");
  EXPECT_EQ(item->name(), "Item 1: 3_4");
  list->AddComponent<Widget>()->target = item;
  const QJsonObject saved = SceneDocument::Save({list});
  std::vector<Node*> again;
  SceneError err;
  ASSERT_TRUE(SceneDocument::Build(saved, "saved", again, err)) << err.text().toStdString();
  ASSERT_EQ(again.size(), 1u);
  // Compared with the node in the new tree: the reference must lead to the rebuilt item, not to
  // the one it was saved from.
  EXPECT_EQ(again[0]->GetComponent<Widget>()->target, again[0]->Find(u"Item 1: 3_4"));
  for (Node* r : again) delete r;
}

TEST_F(SceneTest, HeldActivationWaitsAtNinetyPercent) {
  WriteScene("Home", kHome);
  auto op = engine_->scenes().LoadSceneAsync("Home");
  op->setAllowSceneActivation(false);
  // Progress stops at 0.9 while activation is held; the last tenth comes with the switch.
  ASSERT_TRUE(FramesUntil([&] { return op->progress() >= 0.9f; }));
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  // Further frames must not let a held load slip through.
  Frames(10);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Test");
  EXPECT_TRUE(Widget::woke.isEmpty());
  op->setAllowSceneActivation(true);
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.f);
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Home");
  EXPECT_EQ(Widget::woke, QStringList{"Canvas"});
}

TEST_F(SceneTest, AHeldLoadThatNobodyHoldsIsDropped) {
  WriteScene("Home", kHome);
  {
    // This operation is the only handle the test has on the load, and the inner scope exists to
    // let go of it.
    auto op = engine_->scenes().LoadSceneAsync("Home");
    op->setAllowSceneActivation(false);
    ASSERT_TRUE(FramesUntil([&] { return op->progress() >= 0.9f; }));
  }  // the screen that held it went away
  Frames(2);
  auto op = engine_->scenes().LoadSceneAsync("Home");
  ASSERT_TRUE(FramesUntil([&] { return op->isDone(); }));
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Home");
  EXPECT_EQ(Widget::woke, QStringList{"Canvas"});
  // Home has two of these components, on Canvas and Panel. Had the first load's objects survived,
  // the count would be 4.
  EXPECT_EQ(Widget::alive, 2);  // the dropped load's objects are gone
}

TEST_F(SceneTest, AdditiveScenesLoadAndUnload) {
  WriteScene("Overlay", R"({"nodes":[{"name":"Layer","components":[{"type":"Widget"}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("Overlay", LoadSceneMode::Additive), "");
  Frames(1);
  EXPECT_EQ(engine_->scenes().sceneCount(), 2);
  EXPECT_EQ(engine_->scenes().activeSceneName(), "Test");
  // A QPointer becomes null when its object is destroyed, so the check after unloading can tell
  // without touching freed memory.
  QPointer<Node> layer = engine_->scenes().Find("Layer");
  EXPECT_TRUE(layer);
  auto op = engine_->scenes().UnloadSceneAsync("Overlay");
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(layer);
  EXPECT_EQ(engine_->scenes().sceneCount(), 1);
}

TEST_F(SceneTest, AKeptObjectMovedIntoASceneLeavesWithIt) {
  WriteScene("Map", R"({"nodes":[{"name":"Sky"}]})");
  WriteScene("Menu", R"({"nodes":[{"name":"Wheel"}]})");
  Node* kept = engine_->CreateNode("Kept");
  QPointer<Node> child = engine_->CreateNode("Child");
  child->SetParent(kept);
  // Called on the child, yet its root is what ends up in the persistent scene, as the check after
  // the switch shows.
  engine_->scenes().DontDestroyOnLoad(child);
  ASSERT_EQ(engine_->scenes().LoadScene("Map"), "");
  Frames(1);
  ASSERT_EQ(kept->scene(), engine_->scenes().persistentScene()) << "survived the switch";

  Scene* map = engine_->scenes().GetActiveScene();
  engine_->scenes().MoveNodeToScene(child, map);
  EXPECT_EQ(kept->scene(), map) << "the whole root moves";
  EXPECT_EQ(map->roots().back(), kept);
  // The root must also leave its old scene's list, or two scenes would hold the same node.
  EXPECT_TRUE(std::find(engine_->scenes().persistentScene()->roots().begin(),
                        engine_->scenes().persistentScene()->roots().end(),
                        kept) == engine_->scenes().persistentScene()->roots().end());
  EXPECT_EQ(engine_->scenes().Find("Kept/Child"), child.data());
  engine_->scenes().MoveNodeToScene(kept, nullptr);  // nowhere to go: nothing changes
  EXPECT_EQ(kept->scene(), map);

  ASSERT_EQ(engine_->scenes().LoadScene("Menu"), "");
  Frames(1);
  // Only child may be looked at here. The plain pointer kept is not cleared when its node goes.
  EXPECT_FALSE(child) << "gone with the scene it was moved into";
}

// The reference "Item/Icon" is written with the prefab's own root name. It must still resolve
// after the instance is renamed, and to the Icon of that instance rather than its sibling's.
TEST_F(SceneTest, PrefabsBuildInPlaceWithOverrides) {
  WriteDocument("Prefabs/Item.json", R"({"nodes":[{"name":"Item","size":[50,50],
      "components":[{"type":"Widget","target":{"ref":"Item/Icon"}}],"children":[{"name":"Icon"}]}]})");
  WriteScene("List", R"({"nodes":[{"name":"List","children":[
      {"prefab":"Prefabs/Item","name":"First","position":[0,10]},
      {"prefab":"Prefabs/Item","name":"Second","position":[0,-10]}]}]})");
  ASSERT_EQ(engine_->scenes().LoadScene("List"), "");
  Frames(1);
  Node* second = engine_->scenes().Find("List/Second");
  ASSERT_TRUE(second);
  // The position comes from the entry in the scene and the size from the prefab, as the entry does
  // not give one.
  EXPECT_EQ(second->anchoredPosition(), Vec2(0, -10));
  EXPECT_EQ(second->sizeDelta(), Vec2(50, 50));
  EXPECT_EQ(second->GetComponent<Widget>()->target, second->Find(u"Icon"));
  // Instantiating in code needs no frame: the third child is in place and active as soon as the
  // call returns.
  Node* third = SceneDocument::InstantiatePrefab("Prefabs/Item", second->parent());
  ASSERT_TRUE(third);
  EXPECT_EQ(third->parent()->childCount(), 3);
  EXPECT_TRUE(third->activeInHierarchy());
}

}  // namespace
}  // namespace engine::test

#include "scene_test.moc"
