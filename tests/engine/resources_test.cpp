/*
 * Writes files into the fixture's asset folder and loads them back through Resources, both
 * directly and asynchronously. Direct loads are checked for path rules, caching and the image size
 * limit. Asynchronous ones go to a worker thread and complete while frames run, so those tests
 * pump frames until a condition holds. The cache is reached through static calls and outlasts a
 * test, which is why the fixture empties it on both sides.
 */
#include <QImage>
#include <QThread>

#include "engine/core/resources.h"
#include "engine_fixture.h"

namespace engine::test {
namespace {

class ResourcesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The exact counts expected from UnloadUnused further down hold only if nothing is left over
    // from an earlier test.
    Resources::UnloadUnused();
  }
  void TearDown() override {
    Resources::UnloadUnused();
    EngineTest::TearDown();
  }
  void WriteImage(const QString& relative, QSize size, QColor color) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    // QImage::save does not create folders, so the target folder has to exist first.
    QDir().mkpath(QFileInfo(assets_.path() + "/" + relative).path());
    ASSERT_TRUE(img.save(assets_.path() + "/" + relative));
  }
};

class Probe : public Component {
  Q_OBJECT
 public:
  QString result;
  // The path is taken by value because the routine's frame must own it across the wait; a
  // reference could dangle by then. Either outcome leaves result non-empty, which is what the test
  // polls for.
  Routine Fetch(QString path) {
    auto req = Resources::LoadAsync<TextAsset>(path);
    co_await req;
    result = req->asset() ? req->asset()->text() : "error: " + req->error();
  }
};

TEST_F(ResourcesTest, LoadsByPathWithTheLoadersExtensions) {
  WriteImage("CardImgs/apple.png", {8, 4}, Qt::red);
  WriteDocument("Text/hello.txt", "你好");
  WriteDocument("Data/cfg.json", R"({"a": 1})");
  auto tex = Resources::Load<Texture>("CardImgs/apple");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->size(), QSize(8, 4));
  EXPECT_EQ(QColor(tex->image().pixel(0, 0)), QColor(Qt::red));
  EXPECT_TRUE(Resources::Load<Texture>("CardImgs/apple.png"));  // the extension may be given
  EXPECT_EQ(Resources::Load<TextAsset>("Text/hello")->text(), QString("你好"));
  EXPECT_EQ(Resources::Load<JsonAsset>("Data/cfg")->document["a"].toInt(), 1);
}

TEST_F(ResourcesTest, MissingOrEscapingPathsGiveNothing) {
  WriteImage("Inside/ok.png", {2, 2}, Qt::blue);
  // A missing file, an empty path, an absolute one, two that climb out of the folder and one with
  // a backslash. Inside/ok.png does exist, so the last shows that a backslash does not serve as a
  // separator.
  for (const char* path : {"CardImgs/none", "", "/etc/passwd", "../outside", "Inside/../../x", "Inside\\ok"})
    EXPECT_FALSE(Resources::Load<Texture>(path)) << path;
  EXPECT_FALSE(Resources::Load<Texture>("Inside/ok.txt"));  // an extension the loader does not take
}

TEST_F(ResourcesTest, CachesUntilUnusedAssetsAreUnloaded) {
  WriteImage("a.png", {2, 2}, Qt::red);
  WriteImage("b.png", {2, 2}, Qt::red);
  auto a = Resources::Load<Texture>("a");
  Resources::Load<Texture>("b");
  EXPECT_EQ(Resources::Load<Texture>("a"), a);
  EXPECT_EQ(Resources::UnloadUnused(), 1);  // b: only the cache held it
  const Texture* before = a.get();
  // Gives up the last reference outside the cache, so this time a is unloaded too.
  a.reset();
  EXPECT_EQ(Resources::UnloadUnused(), 1);
  WriteImage("a.png", {3, 3}, Qt::red);
  auto again = Resources::Load<Texture>("a");
  // The size proves the reload; the old address is only printed, as a new object may land on the
  // same one.
  EXPECT_EQ(again->size(), QSize(3, 3)) << before;
}

TEST_F(ResourcesTest, AsyncLoadsDecodeOnAWorkerAndCompleteInAFrame) {
  Qt::HANDLE decodeThread = nullptr;
  struct Blob {
    QByteArray data;
  };
  // A loader reports failure by filling error and returning null. This one also notes the thread
  // it runs on, which is read only after the load is done.
  Resources::RegisterLoader<Blob>({"blob"}, [&decodeThread](const QString& file, QString& error) {
    decodeThread = QThread::currentThreadId();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      error = f.errorString();
      return std::shared_ptr<Blob>();
    }
    return std::make_shared<Blob>(Blob{f.readAll()});
  });
  WriteDocument("x.blob", "abc");
  auto first = Resources::LoadAsync<Blob>("x");
  // Asked for while the first load of x is still pending; both requests must end up with the same
  // object.
  auto second = Resources::LoadAsync<Blob>("x");
  auto missing = Resources::LoadAsync<Blob>("nothing");
  EXPECT_FALSE(first->isDone());
  Qt::HANDLE completedOn = nullptr;
  first->OnCompleted([&](AsyncOperation&) { completedOn = QThread::currentThreadId(); });
  ASSERT_TRUE(FramesUntil([&] { return first->isDone() && missing->isDone(); }));
  EXPECT_NE(decodeThread, QThread::currentThreadId());
  EXPECT_EQ(completedOn, QThread::currentThreadId());
  ASSERT_TRUE(first->asset());
  EXPECT_EQ(first->asset()->data, "abc");
  EXPECT_TRUE(second->isDone());
  EXPECT_EQ(second->asset(), first->asset());
  EXPECT_FALSE(missing->asset());
  EXPECT_FALSE(missing->error().isEmpty());
  // Already cached: done at once.
  EXPECT_TRUE(Resources::LoadAsync<Blob>("x")->isDone());
}

TEST_F(ResourcesTest, RoutinesAwaitAsyncLoads) {
  WriteDocument("Text/a.txt", "first");
  auto* probe = engine_->CreateNode("P")->AddComponent<Probe>();
  probe->StartRoutine(probe->Fetch("Text/a"));
  ASSERT_TRUE(FramesUntil([&] { return !probe->result.isEmpty(); }));
  EXPECT_EQ(probe->result, "first");
  // The wait below looks for a non-empty result, so the old text would end it at once.
  probe->result.clear();
  probe->StartRoutine(probe->Fetch("Text/none"));
  ASSERT_TRUE(FramesUntil([&] { return !probe->result.isEmpty(); }));
  EXPECT_TRUE(probe->result.startsWith("error: "));
}

TEST_F(ResourcesTest, ImagesOverTheAllocationLimitAreRefused) {
  WriteImage("big.png", {2048, 2048}, Qt::green);  // 16 MB decoded
  const int old = Resources::imageAllocationLimit();
  // 2048 x 2048 pixels at 4 bytes make 16 MB, over a limit of 8. The limit is shared by later
  // loads, so it is put back, and the second load shows that the refusal was not remembered.
  Resources::setImageAllocationLimit(8);
  EXPECT_FALSE(Resources::Load<Texture>("big"));
  Resources::setImageAllocationLimit(old);
  EXPECT_TRUE(Resources::Load<Texture>("big"));
}

}  // namespace
}  // namespace engine::test

#include "resources_test.moc"
