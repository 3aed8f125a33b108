// The download-and-install sequence against a loopback server and real signed packages.
#include <gtest/gtest.h>

#include <QFile>

#include "maps/package_install.h"
#include "platform/reachability.h"
#include "tests/packages/store_fixture.h"
#include "tests/platform/loopback_server.h"

namespace maps {
namespace {

using packages::test::PackageContents;
using packages::test::StoreHost;
using packages::test::WritePackage;

// What a node saw, in order.
struct Seen {
  // Runs of progress reports count as one entry, so the list does not depend on how many pieces a
  // download arrives in.
  QStringList events;
  // Starts below any real progress value, so a reading of 0 or more proves that at least one
  // report came.
  float lastProgress = -1;
  // Set by the three closing events (download failed, file missing, installed), whatever the
  // outcome; the tests wait on it and then judge by the last event.
  bool done = false;
};

// Gives each test a running server with good, tampered, missing and slow downloads, a scripted
// network state and a node to host the install. Both packages use the id l00py001, so the tests
// compete for the same zip and install paths.
class PackageInstallTest : public packages::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    PackageContents contents;
    contents.id = "l00py001";
    contents.files["l00py001.dll"] = QByteArray("lesson code");
    // Big enough that the install spans several frames.
    for (int i = 0; i < 40; ++i) contents.files["part" + std::to_string(i)] = QByteArray(50000, static_cast<char>('a' + i % 26));
    // Must be written before the tampered entry is added: both archives are built from the same
    // contents object, and that entry is their only difference.
    WritePackage(dirs_.filePath("good.zip"), contents, key_);
    contents.tampered["l00py001.dll"] = QByteArray("other code!");
    WritePackage(dirs_.filePath("tampered.zip"), contents, key_);
    // Serve reads the archive from disk at once, so both packages have to be written by now.
    Serve("/good.zip", "good.zip");
    Serve("/tampered.zip", "tampered.zip");
    server_.server().Get("/missing.zip", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // The slow body leaves time to cancel, or to destroy the owner, while the download is still
    // running.
    server_.server().Get("/slow.zip", server_.Trickle(std::string(4096, 's'), std::chrono::milliseconds(5)));
    server_.Start();
    // A stop that comes before the server listens would wait for ever.
    ASSERT_TRUE(SpinUntil([&] { return server_.server().is_running(); }));
    platform::Reachability::SetCurrent(&reachability_);
    installer_ = engine_->CreateNode("Public")->AddComponent<StoreHost>();
  }
  void TearDown() override {
    // The current reachability points at a member of this fixture, so it is cleared before that
    // member goes.
    platform::Reachability::SetCurrent(nullptr);
    server_.Stop();
    StoreTest::TearDown();
  }
  // Reads the whole file now and gives the handler its own copy of the bytes, since the handler
  // runs after this function has returned. A failed assertion here leaves only this function: the
  // path stays unregistered and SetUp carries on.
  void Serve(const char* path, const QString& file) {
    QFile f(dirs_.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string bytes = f.readAll().toStdString();
    server_.server().Get(path, [bytes](const httplib::Request&, httplib::Response& res) {
      res.set_content(bytes, "application/zip");
    });
  }
  // The callbacks hold a reference to seen, so it has to live for as long as one of them can still
  // be called.
  PackageInstall::Events Record(Seen& seen) {
    PackageInstall::Events e;
    e.started = [&seen] { seen.events << "started"; };
    e.progress = [&seen](float p) {
      // Started followed by reports of 0.1 and 0.5 gives the list started, progress, with
      // lastProgress at 0.5.
      if (seen.events.isEmpty() || seen.events.last() != "progress") seen.events << "progress";
      seen.lastProgress = p;
    };
    e.downloadFailed = [&seen](const QString& error) { seen.events << "failed:" + error, seen.done = true; };
    e.fileMissing = [&seen] { seen.events << "missing", seen.done = true; };
    e.installing = [&seen] { seen.events << "installing"; };
    // Success and failure of the install both arrive here. An empty error means success, so the
    // entry is then exactly "installed:".
    e.installed = [&seen](const QString& error) { seen.events << "installed:" + error, seen.done = true; };
    return e;
  }
  // The download is written here while it runs, which lets a test see on disk that it is under
  // way.
  QString Zip() const { return dirs_.filePath("cache/l00py001.zip"); }
  QString Dll() const { return Lessons() + "/l00py001/l00py001.dll"; }

  LoopbackServer server_;
  platform::ScriptedReachability reachability_;
  StoreHost* installer_ = nullptr;
};

TEST_F(PackageInstallTest, DownloadsWithProgressAndInstalls) {
  PackageInstall install;
  Seen seen;
  ASSERT_EQ(install.Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(seen)),
            PackageInstall::Start::Started);
  // Begin returns while the download is still running; the events arrive later, as Until runs.
  EXPECT_TRUE(install.IsDownloading());
  ASSERT_TRUE(Until([&] { return seen.done; }));
  // The bare "installed:" at the end is the success case, with no error text after it.
  EXPECT_EQ(seen.events, QStringList({"started", "progress", "installing", "installed:"}));
  EXPECT_GE(seen.lastProgress, 0.0f);
  EXPECT_FALSE(install.IsDownloading());
  EXPECT_FALSE(install.IsInstalling());
  EXPECT_TRUE(QFile::exists(Dll()));
  EXPECT_FALSE(QFile::exists(Zip())) << "the zip goes once installed";
}

// One case fails in the download, the other only in the install. A 404 is reported through
// downloadFailed with a text for the user, not through fileMissing.
TEST_F(PackageInstallTest, FailuresLeaveTheOldInstallAndSayWhy) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"/missing.zip", "failed:网络信号太弱了~"},
      {"/tampered.zip", "installed:"},  // a prefix: the store's own text follows
  };
  for (const Case& c : cases) {
    // A new owner and a new record for each case, so events of the first cannot satisfy the checks
    // of the second.
    PackageInstall install;
    Seen seen;
    ASSERT_EQ(install.Begin(host_, installer_, server_.Url(c.path).toString(), "l00py001", Record(seen)),
              PackageInstall::Start::Started);
    ASSERT_TRUE(Until([&] { return seen.done; })) << c.path;
    ASSERT_FALSE(seen.events.isEmpty());
    EXPECT_TRUE(seen.events.last().startsWith(QString::fromUtf8(c.expected))) << c.path;
    // The prefix check alone would accept a successful install of the tampered package; this
    // demands some error text after the colon.
    EXPECT_NE(seen.events.last(), "installed:") << c.path << ": a failure is never reported as success";
    EXPECT_FALSE(QFile::exists(Dll())) << c.path;
    EXPECT_FALSE(QFile::exists(Zip())) << c.path;
  }
}

TEST_F(PackageInstallTest, CancelMidDownloadLeavesNothing) {
  PackageInstall install;
  Seen seen;
  ASSERT_EQ(install.Begin(host_, installer_, server_.Url("/slow.zip").toString(), "l00py001", Record(seen)),
            PackageInstall::Start::Started);
  // Waits for the file as well as the first report, so that the cancel has a partial zip to
  // remove.
  ASSERT_TRUE(Until([&] { return seen.events.contains("progress") && QFile::exists(Zip()); }));
  EXPECT_TRUE(install.Cancel());
  EXPECT_FALSE(install.Cancel()) << "nothing left to cancel";
  // The condition never holds, so the frames run to their limit and a late callback would have had
  // its chance to show up.
  FramesUntil([] { return false; }, 200);
  EXPECT_EQ(seen.events, QStringList({"started", "progress"})) << "no completion after a cancel";
  EXPECT_FALSE(QFile::exists(Zip()));
  EXPECT_FALSE(install.IsDownloading());
  // The node may download again at once.
  ASSERT_EQ(install.Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(seen)),
            PackageInstall::Start::Started);
  // The cancel raised no closing event, so done is still false here and this waits for the second
  // download.
  ASSERT_TRUE(Until([&] { return seen.done; }));
  EXPECT_TRUE(QFile::exists(Dll()));
}

TEST_F(PackageInstallTest, AGoneOwnerHearsNothing) {
  Seen seen;
  {
    // Leaving this block destroys the owner in mid-download, which has to stop the transfer and
    // remove the partial zip. The record sits outside the block so it can be read afterwards.
    PackageInstall install;
    ASSERT_EQ(install.Begin(host_, installer_, server_.Url("/slow.zip").toString(), "l00py001", Record(seen)),
              PackageInstall::Start::Started);
    ASSERT_TRUE(Until([&] { return seen.events.contains("progress"); }));
  }
  FramesUntil([] { return false; }, 200);
  EXPECT_EQ(seen.events, QStringList({"started", "progress"}));
  EXPECT_FALSE(QFile::exists(Zip()));

  // Gone during the install: the install completes in the store, the owner is not called.
  Seen late;
  // Held by pointer so that the test can destroy it at an exact moment, once unpacking has begun.
  auto install = std::make_unique<PackageInstall>();
  ASSERT_EQ(install->Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(late)),
            PackageInstall::Start::Started);
  ASSERT_TRUE(Until([&] { return install->IsInstalling(); }));
  install.reset();
  // No closing event will come for this owner, so the test waits for the store instead.
  ASSERT_TRUE(WaitIdle());
  FramesUntil([] { return false; }, 100);
  EXPECT_EQ(late.events, QStringList({"started", "progress", "installing"}));
  EXPECT_TRUE(QFile::exists(Dll()));
}

// Covers the three ways to be refused: by the owner's own download, by the store after the owner
// has forgotten its install, and by the store for a different owner.
TEST_F(PackageInstallTest, ASecondInstallWhileUnpackingIsRefused) {
  PackageInstall first;
  PackageInstall second;
  Seen one;
  Seen two;
  ASSERT_EQ(first.Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(one)),
            PackageInstall::Start::Started);
  EXPECT_EQ(first.Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(one)),
            PackageInstall::Start::Busy)
      << "the same node while it downloads";
  // Asks the store itself, by package id, because the refusals below rest on its state and not on
  // what an owner remembers.
  ASSERT_TRUE(Until([&] { return packages::LessonStore::Instance().IsInstalling("l00py001"); }));
  // The node was hidden and shown again, so it no longer knows about its install.
  first.ForgetInstall();
  EXPECT_EQ(first.Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(one)),
            PackageInstall::Start::Busy);
  EXPECT_EQ(second.Begin(host_, installer_, server_.Url("/good.zip").toString(), "l00py001", Record(two)),
            PackageInstall::Start::Busy);
  // Forgetting the install does not cut off its callbacks: the first install still reports its end
  // to this record.
  ASSERT_TRUE(Until([&] { return one.done; }));
  EXPECT_EQ(one.events.last(), "installed:");
  EXPECT_TRUE(two.events.isEmpty()) << "never started";
  EXPECT_TRUE(QFile::exists(Dll()));
}

}  // namespace
}  // namespace maps
