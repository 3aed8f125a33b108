// Downloads of files and content groups from the development server, with its faults, a device
// without network, damaged and tampered bodies, and stops at every stage.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <httplib.h>

#include "packages/edu/download.h"
#include "packages/md5_tool.h"
#include "platform/json_record.h"
#include "platform/reachability.h"
#include "tests/packages/edu/edu_fixture.h"
#include "tests/platform/log_capture.h"
#include "tools/devserver/dev_server.h"

namespace Plugins::Tamsor::test {
namespace {

// Downloads from a devserver on this machine and checks the outcome by the completed callback, the
// error text and the files left in the update folder. SetUp starts a server for each test and puts
// a signed group and a plain file in its content folder. Begin fills in a Download and starts it,
// and Drive calls Update until isDone; tests that need a certain moment poll state() themselves,
// often with the Dispatcher held so that unpacking cannot begin. Reachability, idleTimeoutMs and
// allowLoopbackHttp are static state, so tests that change them rely on their being put back.
class DownloadTest : public EduTest {
 protected:
  void SetUp() override {
    // Comes first because it sets the data folders and makes key_ trusted; the group built below
    // is signed with that key.
    EduTest::SetUp();
    StartServer();
    platform::Reachability::SetCurrent(&reachability_);
    // "deep/inner.txt" is there to show what happens to an entry below the top level.
    group_ = Group("sx", {{"Sx", "manifest bundle"}, {"sx_ui", "bundle"}, {"sx_index.txt", "{}"}, {"deep/inner.txt", "inner"}});
    Write(dirs_.filePath("content/edu/sx.zip"), group_);
    Write(dirs_.filePath("content/edu/file.txt"), "a file");
  }
  void TearDown() override {
    // The current reachability points at a member of this fixture, so it is cleared before the
    // member goes.
    platform::Reachability::SetCurrent(nullptr);
    server_.reset();
    // Restored here rather than in the test that lowers it, so that a failed ASSERT leaving that
    // test early does not pass the short limit on.
    Download::idleTimeoutMs = 30000;
    // Comes last: it releases gate_ and drains the Dispatcher, which lets jobs still held by a
    // test finish while dirs_ exists.
    EduTest::TearDown();
  }
  void StartServer() {
    devserver::Options options;
    options.dataDir = dirs_.filePath("devserver").toStdString();
    options.contentDir = dirs_.filePath("content").toStdString();
    options.log = [](const std::string&) {};
    server_ = std::make_unique<devserver::DevServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }
  // The port is asked of the running server, so addresses have to be built before a test resets
  // server_.
  QString Url(const QString& file) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_->Port()).arg(file); }
  // Faults are set through the server's own HTTP control path. The callers send a DELETE to the
  // same path before a download that should go undisturbed.
  void Fault(const platform::Json& fault) {
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Post("/__control/faults", fault.dump(), "application/json");
    ASSERT_TRUE(res && res->status == 200);
  }
  // An empty error alone does not mean success, since it is also the starting value; calls tells
  // whether completed ran.
  struct Run {
    std::unique_ptr<Download> d = std::make_unique<Download>();
    int calls = 0;
    QString error;
  };
  std::unique_ptr<Run> Begin(const QString& url, Download::DownLoadMode mode, const QString& path = "sx",
                             const QString& savePath = {}) {
    // The callback keeps a raw pointer to the Run, so it lives on the heap, where its address
    // stays the same when the unique_ptr is returned.
    auto run = std::make_unique<Run>();
    Run* r = run.get();
    r->d->url = url;
    r->d->path = path;
    r->d->fileDownLoadMode = mode;
    r->d->savePath = savePath.isEmpty() ? Update("sx.zip") : savePath;
    r->d->completed = [r](const QString& e) {
      ++r->calls;
      r->error = e;
    };
    r->d->Start();
    return run;
  }
  // Gives false if the download is not done within ms, so callers assert on it before they look at
  // the error.
  bool Drive(Run& r, int ms = 10000) {
    return Until([&] {
      r.d->Update();
      return r.d->isDone();
    }, ms);
  }

  std::unique_ptr<devserver::DevServer> server_;
  platform::ScriptedReachability reachability_;
  QByteArray group_;
};

TEST_F(DownloadTest, AGroupBringsItsTopLevelFilesAndKeepsItsManifest) {
  auto r = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip);
  ASSERT_TRUE(Drive(*r));
  EXPECT_EQ(r->calls, 1);
  EXPECT_TRUE(r->error.isEmpty()) << r->error.toStdString();
  EXPECT_EQ(Read(Update("Sx")), "manifest bundle");
  EXPECT_EQ(Read(Update("sx_ui")), "bundle");
  // The nested entry is dropped altogether: neither its folder nor a flattened "inner.txt"
  // appears.
  EXPECT_FALSE(QFileInfo::exists(Update("deep")));
  EXPECT_FALSE(QFileInfo::exists(Update("inner.txt")));
  QString why;
  EXPECT_TRUE(GroupPackage::KeptManifest(Update(), "sx", &why)) << why.toStdString();
  // The scratch folder went, and only it.
  EXPECT_TRUE(QDir(dirs_.filePath("cache")).exists());
  // isEmpty is also true for a folder that does not exist, so this holds whether "cache/sx" itself
  // stays or goes.
  EXPECT_TRUE(QDir(dirs_.filePath("cache/sx")).isEmpty());
  // No half-written names are left.
  EXPECT_TRUE(QDir(Update()).entryList({".*part*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(DownloadTest, AFileIsSavedWhole) {
  // The folder "sub" does not exist beforehand, so saving has to create it.
  auto r = Begin(Url("edu/file.txt"), Download::DownLoadMode::Normal, "f", Update("sub/file.txt"));
  ASSERT_TRUE(Drive(*r));
  EXPECT_TRUE(r->error.isEmpty()) << r->error.toStdString();
  EXPECT_EQ(Read(Update("sub/file.txt")), "a file");
}

TEST_F(DownloadTest, ABodyMustMatchItsMd5InEitherForm) {
  const QByteArray body = "a file";
  const QString full = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
  struct Case {
    const char* label;
    QString md5;
    bool ok;
  };
  const std::vector<Case> cases{
      {"32 hex digits", full, true},
      {"upper case", full.toUpper(), true},
      {"as GetMD5 writes it", Tool::MD5Tool::GetMD5(body), true},
      {"another body's", QString(32, QLatin1Char('0')), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the file of the case before, or the existence check at the end would see that one.
    QFile::remove(Update("file.txt"));
    // Built by hand because Begin starts the download at once and fileMd5 has to be set before
    // Start.
    auto run = std::make_unique<Run>();
    Run* r = run.get();
    r->d->url = Url("edu/file.txt");
    r->d->path = "f";
    r->d->savePath = Update("file.txt");
    r->d->fileMd5 = c.md5;
    r->d->completed = [r](const QString& e) {
      ++r->calls;
      r->error = e;
    };
    r->d->Start();
    ASSERT_TRUE(Drive(*r));
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(r->error.isEmpty(), c.ok) << r->error.toStdString();
    // A mismatch must leave nothing at savePath, not merely report an error.
    EXPECT_EQ(QFileInfo::exists(Update("file.txt")), c.ok);
  }
}

TEST_F(DownloadTest, FailuresReportWhatHappenedAndWriteNothing) {
  // The stalled server waits 20 seconds and Drive gives up after 10, so the usual 30000 ms limit
  // would come too late; 400 ms ends the stall well inside Drive's time.
  Download::idleTimeoutMs = 400;
  // The signed manifest as it was, one file changed after signing.
  Write(dirs_.filePath("content/edu/tampered.zip"), [&] {
    QString error;
    auto reader = packages::ZipReader::OpenBytes(group_, &error);
    Files files;
    for (const auto& e : reader->Entries()) files[QString::fromStdString(e.path)] = *reader->ReadAll(e.path, 1 << 20, &error);
    // "bundlE" is as long as "bundle", so comparing sizes would not notice the change; only the
    // content differs from what was signed.
    files["sx_ui"] = "bundlE";
    return Zip(files);
  }());
  // This package is properly signed, but by a key generated on the spot that is not among the
  // trusted ones.
  Write(dirs_.filePath("content/edu/foreign.zip"), Group("sx", {{"Sx", "evil"}}, true));
  Write(dirs_.filePath("content/edu/plain.zip"), Zip({{"Sx", "unsigned"}}));
  struct Case {
    const char* label;
    const char* file;
    platform::Json fault;
    bool offline;
    const char* endsWith;
  };
  // A null fault means that the server answers normally. Only the end of the message is compared,
  // which is enough to tell a network failure from a refused package.
  const std::vector<Case> cases{
      {"a 503", "edu/sx.zip", {{"path", "edu/sx.zip"}, {"mode", "http503"}}, false, " net error"},
      {"a stalled server", "edu/sx.zip", {{"path", "edu/sx.zip"}, {"mode", "stall"}, {"stallSeconds", 20}}, false, " net error"},
      {"no network", "edu/sx.zip", nullptr, true, " net error"},
      {"a tampered group", "edu/tampered.zip", nullptr, false, Download::kUnzipFailed},
      {"a group signed by another key", "edu/foreign.zip", nullptr, false, Download::kUnzipFailed},
      {"an unsigned zip", "edu/plain.zip", nullptr, false, Download::kUnzipFailed},
      {"a missing file", "edu/none.zip", nullptr, false, " net error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Update()).removeRecursively();
    QDir().mkpath(Update());
    if (!c.fault.is_null()) Fault(c.fault);
    reachability_.SetReachable(!c.offline);
    LogCapture log;
    auto r = Begin(Url(c.file), Download::DownLoadMode::Zip);
    ASSERT_TRUE(Drive(*r));
    EXPECT_EQ(r->calls, 1);
    EXPECT_TRUE(r->error.endsWith(QString::fromLatin1(c.endsWith))) << r->error.toStdString();
    // This covers the downloaded zip as well as the unpacked files, since savePath lies in the
    // same folder.
    EXPECT_TRUE(QDir(Update()).isEmpty()) << QDir(Update()).entryList().join(",").toStdString();
    // Both conditions are lifted after each case. Left offline, the tampered group would end in "
    // net error" and its signature would not be reached.
    reachability_.SetReachable(true);
    httplib::Client(("127.0.0.1"), server_->Port()).Delete("/__control/faults");
  }
}

TEST_F(DownloadTest, TheBodyOnceHereIsUnpackedWithoutTheNetwork) {
  // With every place taken the unpacking job has to queue, so the polling below can catch
  // BodyUnziping before the work is done.
  HoldDispatcher();
  auto r = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip);
  ASSERT_TRUE(Until([&] {
    r->d->Update();
    return r->d->state() == Download::State::BodyUnziping;
  }));
  server_.reset();
  // Stays false until the end of the test, so the Updates made by Drive run without a network too.
  reachability_.SetReachable(false);
  Frames(3);
  ReleaseDispatcher();
  ASSERT_TRUE(Drive(*r));
  EXPECT_TRUE(r->error.isEmpty()) << r->error.toStdString();
  EXPECT_EQ(Read(Update("sx_ui")), "bundle");
}

TEST_F(DownloadTest, StopEndsEverythingAndNothingCallsBack) {
  // During the body: a server that drips keeps the body coming.
  Fault({{"path", "edu/sx.zip"}, {"mode", "drip"}, {"intervalMs", 50}});
  auto r = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip);
  Frames(5);
  // Stop makes isDone true without calling completed, so isDone does not imply that a callback
  // came.
  r->d->Stop();
  EXPECT_TRUE(r->d->isDone());
  Frames(10);
  r->d->Update();
  EXPECT_EQ(r->calls, 0);
  // The drip would otherwise slow the next download of the same file as well.
  httplib::Client("127.0.0.1", server_->Port()).Delete("/__control/faults");

  // During the unpacking: the job waits its turn, and once stopped it copies nothing.
  HoldDispatcher();
  auto u = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip);
  ASSERT_TRUE(Until([&] {
    u->d->Update();
    return u->d->state() == Download::State::BodyUnziping;
  }));
  // The job is still queued here, so it gets its turn only after the stop.
  u->d->Stop();
  ReleaseDispatcher();
  // Waits until the released job has run. Without this the update folder could be empty merely
  // because the job had not started.
  Dispatcher::Drain();
  Frames(3);
  u->d->Update();
  EXPECT_EQ(u->calls, 0);
  EXPECT_TRUE(QDir(Update()).isEmpty()) << QDir(Update()).entryList().join(",").toStdString();
  // Destroying a download in flight is a stop too.
  auto gone = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip);
  // Only the Download is destroyed; the Run stays, so a late callback would still be counted.
  gone->d.reset();
  Frames(10);
  EXPECT_EQ(gone->calls, 0);
}

TEST_F(DownloadTest, TwoJobsOfOnePathEachUseAFolderOfTheirOwn) {
  // A file already in the folder that both jobs are named after; the cleanup of either one must
  // leave it alone.
  Write(dirs_.filePath("cache/sx/keep.txt"), "keep");
  Write(dirs_.filePath("content/edu/sw.zip"), Group("sw", {{"Sw", "sw manifest"}, {"sw_ui", "sw bundle"}}));
  HoldDispatcher();
  auto a = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip, "sx");
  // The path is "sx" again although the group is another one. With a shared scratch folder one job
  // could copy or delete the files of the other.
  auto b = Begin(Url("edu/sw.zip"), Download::DownLoadMode::Zip, "sx");
  ASSERT_TRUE(Until([&] {
    a->d->Update();
    b->d->Update();
    // Both bodies have arrived before either job may run, so the release lets the two unpack side
    // by side.
    return a->d->state() == Download::State::BodyUnziping && b->d->state() == Download::State::BodyUnziping;
  }));
  ReleaseDispatcher();
  ASSERT_TRUE(Until([&] {
    a->d->Update();
    b->d->Update();
    return a->d->isDone() && b->d->isDone();
  }));
  EXPECT_TRUE(a->error.isEmpty()) << a->error.toStdString();
  EXPECT_TRUE(b->error.isEmpty()) << b->error.toStdString();
  EXPECT_EQ(Read(Update("sx_ui")), "bundle");
  EXPECT_EQ(Read(Update("sw_ui")), "sw bundle");
  EXPECT_EQ(Read(dirs_.filePath("cache/sx/keep.txt")), "keep");
}

TEST_F(DownloadTest, PathsAndAddressesThatLeadOutAreRefused) {
  Write(dirs_.filePath("cache/keep.txt"), "keep");
  Write(dirs_.filePath("secret.txt"), "secret");
  // The package itself is good, so each refusal comes from the path. "a/../../x" starts with a
  // harmless part, but its two steps up lead from "a" to the cache and then above it.
  for (const QString& path : {QString(), QStringLiteral("/abs"), QStringLiteral(".."), QStringLiteral("../x"),
                              QStringLiteral("a/../../x"), QStringLiteral("."), QString("a") + QChar(0)}) {
    SCOPED_TRACE(path.toStdString());
    auto r = Begin(Url("edu/sx.zip"), Download::DownLoadMode::Zip, path);
    ASSERT_TRUE(Drive(*r));
    EXPECT_EQ(r->error, Download::kUnzipFailed);
    EXPECT_EQ(Read(dirs_.filePath("cache/keep.txt")), "keep");
    EXPECT_TRUE(QDir(Update()).isEmpty());
  }
  struct Case {
    const char* label;
    QString url;
    QString savePath;
  };
  const std::vector<Case> cases{
      {"a savePath outside the update folder", Url("edu/file.txt"), dirs_.filePath("persistent/evil.txt")},
      {"a savePath that climbs out", Url("edu/file.txt"), Update("../evil.txt")},
      {"plain http to another machine", "http://192.0.2.1/x.txt", Update("x.txt")},
      {"plain http to this machine without a development server", Url("edu/file.txt"), Update("x.txt")},
      {"a local file outside the data folders", QUrl::fromLocalFile(dirs_.filePath("secret.txt")).toString(), Update("s.txt")},
      {"another scheme", "ftp://127.0.0.1/x", Update("x.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // find gives npos for the labels without that text, so loopback http is turned off for just
    // one case. That case uses the same address and a valid savePath, which leaves the flag as the
    // only reason to refuse.
    Fetch::allowLoopbackHttp = std::string_view(c.label).find("without a development server") == std::string_view::npos;
    auto r = Begin(c.url, Download::DownLoadMode::Normal, "f", c.savePath);
    ASSERT_TRUE(Drive(*r));
    EXPECT_FALSE(r->error.isEmpty());
    // The two savePaths that lead out would land in different places: one directly under
    // "persistent", the other one level above the update folder.
    EXPECT_FALSE(QFileInfo::exists(dirs_.filePath("persistent/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(dirs_.filePath("persistent/AssetBundles/evil.txt")));
    EXPECT_TRUE(QDir(Update()).isEmpty());
  }
  Fetch::allowLoopbackHttp = true;
  // The shipped data folder is reachable by file address.
  Write(dirs_.filePath("shipped/Zip/Linux/common.zip"), group_);
  // EduTest sets the platform to Linux, so GetFirstZipPath should name the file just written. It
  // uses the same file scheme as the refused "secret.txt"; what differs is the folder.
  auto local = Begin(QUrl::fromLocalFile(Utility::GetFirstZipPath()).toString(), Download::DownLoadMode::LocalZip);
  ASSERT_TRUE(Drive(*local));
  EXPECT_TRUE(local->error.isEmpty()) << local->error.toStdString();
  EXPECT_EQ(Read(Update("sx_ui")), "bundle");
}

}  // namespace
}  // namespace Plugins::Tamsor::test
