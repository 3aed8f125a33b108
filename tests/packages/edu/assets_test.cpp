// The asset manager over real bundle files in the update folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/ui/graphic.h"
#include "tests/packages/edu/edu_fixture.h"
#include "tests/platform/log_capture.h"

namespace Plugins::Tamsor::test {
namespace {

// Encodes a small picture of one colour in memory. The buffer writes straight into bytes and must
// be open before save is called. PNG is lossless, so a pixel read back later can be compared
// exactly.
QByteArray Png(QColor color) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Starts each test with one installed group, Sx, whose bundle sx_ui holds a picture and two texts
// under Assets/Sx.
class AssetsTest : public EduTest {
 protected:
  void SetUp() override {
    EduTest::SetUp();
    InstallGroup("Sx", "sx_ui", "Assets/Sx", {{"a.png", Png(Qt::red)}, {"b.txt", "bee"}, {"c.txt", "sea"}});
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its group.
    ASSERT_TRUE(Versions::CheckFilesExsit("Sx"));
  }
  // Looks for this very handle in the manager's list. It tells whether the manager still keeps the
  // handle, not whether loading is done or an asset is present.
  bool Loaded(const std::shared_ptr<Asset>& a) const { return std::find(Assets::assets.begin(), Assets::assets.end(), a) != Assets::assets.end(); }
};

TEST_F(AssetsTest, HandlesAreCountedAndUnloadedByTheNextUpdate) {
  // Two loads of one path: one handle, counted twice.
  auto a = Assets::LoadAsync("Assets/Sx/b.txt", "TextAsset");
  // The path alone decides which handle is returned. The other type given here is ignored, and the
  // result is still the text that the first call asked for.
  auto b = Assets::LoadAsync("Assets/Sx/b.txt", "Texture");
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  ASSERT_TRUE(Until([&] { return a->isDone(); }));
  ASSERT_TRUE(a->asset);
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(a->asset->value)->text(), "bee");
  // Takes the count from 2 to 1, so the handle must survive the frames that follow. Only the
  // second Unload brings it to 0.
  Assets::Unload(a);
  Frames(2);
  EXPECT_TRUE(Loaded(a));
  Assets::Unload(a);
  // Releasing never unloads at once.
  EXPECT_TRUE(Loaded(a));
  Frames(1);
  EXPECT_FALSE(Loaded(a));
  // The kept handle is valid and empty.
  EXPECT_FALSE(a->asset);
  // The bundle is checked one frame later than the asset that came from it.
  Frames(1);
  EXPECT_TRUE(Bundles::bundles.empty());
}

TEST_F(AssetsTest, EdgeCases) {
  struct Case {
    const char* label;
    std::function<void()> run;
  };
  // All cases run in one test on the same fixture, so their order matters. After the second case,
  // for instance, Assets/Sx/a.png belongs to sw_ui for the cases that follow.
  const std::vector<Case> cases{
      {"five asynchronous bundles: three start, the rest as places free up",
       [this] {
         for (int i = 0; i < 5; ++i) Write(Update(QStringLiteral("sx_b%1").arg(i)), Zip({{"x.txt", "x"}}));
         std::vector<std::shared_ptr<Bundle>> list;
         for (int i = 0; i < 5; ++i) list.push_back(Bundles::LoadAsync(QStringLiteral("sx_b%1").arg(i)));
         // LoadAsync only queues the bundle; nothing starts before the next Bundles::Update.
         EXPECT_EQ(Bundles::ready2Load.size(), 5u);
         Bundles::Update();
         EXPECT_EQ(Bundles::loading.size(), 3u);
         EXPECT_EQ(Bundles::ready2Load.size(), 2u);
         // Bundles start in the order of their requests: 0 to 2 have left Init, while 3 and 4
         // still wait.
         for (int i = 0; i < 3; ++i) EXPECT_NE(list[i]->loadState, LoadState::Init) << i;
         for (int i = 3; i < 5; ++i) EXPECT_EQ(list[i]->loadState, LoadState::Init) << i;
         ASSERT_TRUE(Until([&] { return list[4]->loadState == LoadState::Loaded; }));
         for (auto& b : list) EXPECT_TRUE(b->error().isEmpty()) << b->error().toStdString();
         for (auto& b : list) Bundles::Unload(b);
       }},
      {"a path registered by two groups maps to the last group's bundle",
       [this] {
         InstallGroup("Sw", "sw_ui", "Assets/Sx", {{"a.png", Png(Qt::blue)}});
         ASSERT_TRUE(Versions::CheckFilesExsit("Sw"));
         EXPECT_EQ(Assets::GetBundleName("Assets/Sx/a.png"), "sw_ui");
       }},
      {"a backslash folder is found with slashes",
       [] {
         BundleContainer con;
         con.bundles = {"sx_ui"};
         con.dirs = {"ui\\icons"};
         // The two zeros pick the first entry of bundles and of dirs, which here is the only one.
         con.assets = {{0, 0, "a.png"}};
         ASSERT_TRUE(Versions::AddBundleContainer("Sx", con));
         EXPECT_EQ(Assets::GetBundleName("ui/icons/a.png"), "sx_ui");
       }},
      {"a bundle of a group not registered, or without a group, is refused",
       [this] {
         // Both files exist, so the refusal comes from the names: zz_a has a prefix that matches
         // no installed group, and nogroup has no prefix at all.
         Write(Update("zz_a"), Zip({{"x", "x"}}));
         Write(Update("nogroup"), Zip({{"x", "x"}}));
         LogCapture log;
         EXPECT_EQ(Bundles::Load("zz_a"), nullptr);
         EXPECT_EQ(Bundles::Load("nogroup"), nullptr);
         EXPECT_TRUE(log.Contains(QString::fromUtf8("manifest 文件没有预先加载，检查")));
       }},
      {"an https path that is not indexed is a web asset with a 5 s time-out",
       [] {
         // The address is from a range reserved for documentation. The checks look only at the
         // kind of handle and the constant, so they need no answer from the network.
         auto a = Assets::Load("https://192.0.2.1/x.png", "Texture");
         EXPECT_STREQ(a->kind(), "WebAsset");
         EXPECT_EQ(WebAsset::kTimeoutMs, 5000);
         Assets::Unload(a);
       }},
      {"an empty path is refused", [] {
         LogCapture log;
         EXPECT_EQ(Assets::Load("", "Texture"), nullptr);
         EXPECT_TRUE(log.Contains("invalid path"));
       }},
      {"a path that is in no bundle is an empty asset, done at once",
       [] {
         // Unlike the empty path, which gives a null pointer, an unknown path gives a real handle.
         // It is finished but has no asset, and it is released like the others.
         auto a = Assets::Load("Assets/None/x.png", "Texture");
         EXPECT_STREQ(a->kind(), "Asset");
         EXPECT_TRUE(a->isDone());
         EXPECT_FALSE(a->asset);
         Assets::Unload(a);
       }},
      {"UnloadScene of a path never loaded does nothing", [] { Assets::UnloadScene("Assets/Sx/none.json"); }},
      {"an object held by Require and then destroyed gives its reference back",
       [this] {
         auto a = Assets::Load("Assets/Sx/a.png", "Texture");
         engine::Node* holder = engine_->CreateNode("Holder");
         // Load counts 1 and Require adds 1 for the node. After Unload the node's reference alone
         // keeps the asset, until the node is destroyed.
         a->Require(holder);
         EXPECT_EQ(a->refCount, 2);
         Assets::Unload(a);
         Frames(2);
         EXPECT_TRUE(Loaded(a));
         engine_->Destroy(holder);
         Frames(2);
         EXPECT_FALSE(Loaded(a));
       }},
      {"the global index lies in a bundle without a group: manifest == null",
       [this] {
         Write(Update("Linux"), ManifestBundle({"manifest"}));
         Write(Update("manifest"), Zip({{"Assets/Manifest.asset", "{}"}}));
         LogCapture log;
         bool succeeded = false;
         Assets::ManifestLoad([&] { succeeded = true; }, {});
         ASSERT_TRUE(Until([&] { return log.Contains("manifest == null"); }));
         EXPECT_FALSE(succeeded);
         // The list of bundles was loaded even so; it is the step after it, reading the index,
         // that failed.
         EXPECT_TRUE(Bundles::manifest);
       }},
  };
  for (const Case& c : cases) {
    // A failed ASSERT inside a case leaves only that case's lambda. The trace names the case, and
    // the loop goes on with the next one.
    SCOPED_TRACE(c.label);
    c.run();
    // Gives released assets and bundles time to go, so that they don't disturb the counts in the
    // next case.
    Frames(3);
  }
}

TEST_F(AssetsTest, APictureShownOnANodeOutlivesItsUnloading) {
  auto a = Assets::Load("Assets/Sx/a.png", "Texture");
  ASSERT_TRUE(a->asset);
  auto* image = engine_->CreateNode("Pic")->AddComponent<engine::Image>();
  // The image now shares ownership of the texture, which is why the picture remains after the
  // handle and its bundle are gone.
  image->setTexture(std::static_pointer_cast<engine::Texture>(a->asset->value));
  Assets::Unload(a);
  Frames(3);
  EXPECT_FALSE(Loaded(a));
  EXPECT_TRUE(Bundles::bundles.empty());
  ASSERT_TRUE(image->texture());
  EXPECT_EQ(image->texture()->image().pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(AssetsTest, AnOpenBundleKeepsReadingItsOwnFileWhenANewOneReplacesIt) {
  auto bundle = Bundles::Load("sx_ui");
  ASSERT_TRUE(bundle && bundle->assetBundle());
  // The new file has b.txt only. Reading c.txt below can therefore succeed only from the old file,
  // which the bundle still has open.
  ASSERT_FALSE(Versions::SaveBundleFile("sx_ui", Zip({{"Assets/Sx/b.txt", "new bee"}})).isEmpty());
  QString error;
  auto old = bundle->assetBundle()->LoadAsset("Assets/Sx/c.txt", AssetType::TextAsset, &error);
  ASSERT_TRUE(old) << error.toStdString();
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(old->value)->text(), "sea");
  // The old bundle has to go first, so that the next load opens the replaced file and finds the
  // new text.
  Bundles::Unload(bundle);
  Frames(2);
  auto fresh = Assets::Load("Assets/Sx/b.txt", "TextAsset");
  ASSERT_TRUE(fresh->asset);
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(fresh->asset->value)->text(), "new bee");
  Assets::Unload(fresh);
}

TEST_F(AssetsTest, HandlersMayLoadAndUnloadDuringTheUpdate) {
  auto a = Assets::LoadAsync("Assets/Sx/b.txt", "TextAsset");
  auto c = Assets::LoadAsync("Assets/Sx/c.txt", "TextAsset");
  std::shared_ptr<Asset> later;
  int calls = 0;
  a->completed.push_back([&](Asset& self) {
    ++calls;
    // Unloads itself and its neighbour, and starts another load, all inside the walk.
    Assets::Unload(self.shared_from_this());
    Assets::Unload(c);
    later = Assets::Load("Assets/Sx/a.png", "Texture");
  });
  ASSERT_TRUE(Until([&] { return calls == 1 && c->isDone(); }));
  Frames(3);
  // Three more frames have passed, and the handler still ran just once.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Loaded(a));
  EXPECT_FALSE(Loaded(c));
  ASSERT_TRUE(later);
  EXPECT_TRUE(Loaded(later));
  EXPECT_TRUE(later->asset);
  // A handler that throws is logged and the update goes on.
  auto t = Assets::LoadAsync("Assets/Sx/c.txt", "TextAsset");
  t->completed.push_back([](Asset&) { throw std::runtime_error("boom"); });
  // The capture can start after the handler is added, because the handler runs only once frames
  // are processed in Until.
  LogCapture log;
  ASSERT_TRUE(Until([&] { return log.Contains("boom"); }));
  Assets::Unload(t);
  Assets::Unload(later);
  Frames(3);
  // The list ends up empty, so the exception left neither its own handle nor a neighbour behind.
  EXPECT_TRUE(Assets::assets.empty());
}

TEST_F(AssetsTest, ScenesComeFromBundlesWithAllowedTypesOnly) {
  const QByteArray good = R"({"nodes":[{"name":"Board","components":[{"type":"Image"}]}]})";
  const QByteArray bad = R"({"nodes":[{"name":"Evil","components":[{"type":"Button"}]}]})";
  Write(Update("sx_scenes"), Zip({{"Assets/Sx/Scenes/Board.json", good}, {"Assets/Sx/Scenes/Evil.json", bad}}));
  BundleContainer con;
  con.bundles = {"sx_scenes"};
  con.dirs = {"Assets/Sx/Scenes"};
  // Both scenes share a bundle and a folder and differ only in name and component type. Image is
  // accepted and Button is not, so the refusal of Evil comes from its content.
  con.assets = {{0, 0, "Board.json"}, {0, 0, "Evil.json"}};
  ASSERT_TRUE(Versions::AddBundleContainer("Sx", con));
  QStringList seen;
  Assets::onSceneLoaded = [&](const QString& s) { seen << s; };
  auto scene = Assets::LoadScene("Assets/Sx/Scenes/Board.json", true, true);
  ASSERT_TRUE(Until([&] { return scene->isDone(); }));
  Frames(1);
  EXPECT_TRUE(scene->error().isEmpty()) << scene->error().toStdString();
  EXPECT_TRUE(engine_->scenes().GetSceneByName("Board"));
  // The handler gets the bare scene name, without folder or extension, and exactly once.
  EXPECT_EQ(seen, QStringList{"Board"});
  auto evil = Assets::LoadScene("Assets/Sx/Scenes/Evil.json", false, true);
  // With false as the second argument the outcome is there when LoadScene returns, so no waiting
  // is needed before the error is read.
  EXPECT_FALSE(evil->error().isEmpty());
  Frames(1);
  EXPECT_FALSE(engine_->scenes().GetSceneByName("Evil"));
  // A scene that is in no bundle is not the core's to open.
  auto app = Assets::LoadScene("Home", true, false);
  ASSERT_TRUE(Until([&] { return app->isDone(); }));
  EXPECT_FALSE(app->error().isEmpty());
  // Unloading takes the full path, while the lookup uses the short name. The scene may go in a
  // later frame, hence the wait.
  Assets::UnloadScene("Assets/Sx/Scenes/Board.json");
  ASSERT_TRUE(Until([&] { return !engine_->scenes().GetSceneByName("Board"); }));
}

}  // namespace
}  // namespace Plugins::Tamsor::test
