// The store as the app uses it: preference records, the preset pass, downloads and installs
// through the one-install-per-id gate.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "packages/file_tools.h"
#include "packages/lesson_downloader.h"
#include "packages/lesson_prefs.h"
#include "platform/reachability.h"
#include "tests/packages/store_fixture.h"
#include "tests/platform/log_capture.h"
#include "tests/platform/loopback_server.h"

namespace packages::test {
namespace {

using Lesson = net::LessonListResponse::Lesson;

// Exercises the lesson store from its stored records up to finished installs. Zips come from the
// shipped presets, from the development content or through the downloader, pass the store's
// checks, and end as folders under Lessons(). Installs finish in the background, so a test starts
// one, pumps until WaitIdle() and then looks at the folder tree, the preferences and the log. The
// store, the preferences and the shared downloader are single instances, so settings, records and
// class lists carry over from one step to the next. This helper builds the list entries that
// supply package names and expected versions.
Lesson Entry(const QString& pkgName, int version = 1) {
  Lesson lesson;
  lesson.pkgName = pkgName;
  lesson.classVersion = version;
  return lesson;
}

TEST_F(StoreTest, LessonPrefsRecordAndForget) {
  struct Op {
    enum { Record, Forget } kind;
    QString id;
  };
  struct Case {
    const char* label;
    // No value means that the preference key does not exist, which the checks keep apart from an
    // empty string.
    std::optional<QString> stored;
    std::vector<Op> ops;
    std::optional<QString> list;
    std::vector<std::pair<QString, int>> records;
  };
  // The list is one comma-separated string, and ids match as whole pieces: l00py001 is still added
  // beside l00py0012. Forgetting an id drops its version, so it reads as 0, but the first piece
  // stays in the list: "a,b" without a is still "a,b", with versions 0 and 1. Forgetting b in
  // "a,b,c" does give "a,c". Forgetting with no list leaves "common", and an id holding a comma,
  // or an empty one, is not recorded.
  const std::vector<Case> cases{
      {"nothing recorded", {}, {}, {}, {}},
      {"two in order", {}, {{Op::Record, "common"}, {Op::Record, "l00py001"}}, "common,l00py001",
       {{"common", 1}, {"l00py001", 1}}},
      {"recorded twice", {}, {{Op::Record, "l00py001"}, {Op::Record, "l00py001"}}, "l00py001", {{"l00py001", 1}}},
      {"an id inside a longer id", "l00py0012", {{Op::Record, "l00py001"}}, "l00py0012,l00py001",
       {{"l00py0012", 0}, {"l00py001", 1}}},
      {"invalid id", {}, {{Op::Record, "a,b"}, {Op::Record, ""}}, {}, {}},
      {"empty piece", "common,,l00py001", {}, "common,,l00py001", {{"common", 0}, {"", 0}, {"l00py001", 0}}},
      {"forget without a list", {}, {{Op::Forget, "l00py001"}}, "common", {{"common", 0}}},
      {"forget the first", {}, {{Op::Record, "a"}, {Op::Record, "b"}, {Op::Forget, "a"}}, "a,b", {{"a", 0}, {"b", 1}}},
      {"forget the middle", {}, {{Op::Record, "a"}, {Op::Record, "b"}, {Op::Record, "c"}, {Op::Forget, "b"}}, "a,c",
       {{"a", 1}, {"c", 1}}},
      {"forget a prefix of another id", ",l00py0012", {{Op::Forget, "l00py001"}}, ",l00py0012",
       {{"", 0}, {"l00py0012", 0}}},
  };
  platform::Prefs& prefs = platform::Prefs::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The preferences are shared by the whole process, so each case starts from none.
    prefs.DeleteAll();
    if (c.stored) prefs.SetString(LessonPrefs::kClassIdsKey, *c.stored);
    for (const Op& op : c.ops) {
      if (op.kind == Op::Record) {
        LessonPrefs::SaveDownloadLessonInfo(op.id, Entry("com.vantrel." + op.id));
      } else {
        LessonPrefs::DeleteVersion(op.id);
      }
    }
    EXPECT_EQ(prefs.HasKey(LessonPrefs::kClassIdsKey), c.list.has_value());
    if (c.list) {
      EXPECT_EQ(prefs.GetString(LessonPrefs::kClassIdsKey), *c.list);
    }
    const auto records = LessonPrefs::GetRecords();
    // Stops here on a size mismatch, because the loop below indexes both vectors.
    ASSERT_EQ(records.size(), c.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].classId, c.records[i].first);
      EXPECT_EQ(records[i].classVersion, c.records[i].second);
      // The package name is expected even for ids with no saved record; for the empty piece it is
      // just the prefix "com.vantrel.".
      EXPECT_EQ(records[i].classPkgName, "com.vantrel." + c.records[i].first);
    }
  }
}

// The build signs the development content with the key that the app trusts by default, the one
// shipped in its assets.
TEST_F(StoreTest, DevelopmentContentInstallsWithTheDefaultKeys) {
  // The assets path has to be set before DefaultSettings() is asked for, since the default key is
  // read from the assets.
  engine::Application::setAssetsPath(PELMORA_ASSETS_DIR);
  LessonStore::Instance().SetSettings(LessonStore::DefaultSettings());
  QString error;
  const auto presets = ScanPresets(DEV_PRESETS, &error);
  ASSERT_TRUE(presets) << error.toStdString();
  ASSERT_EQ(presets->size(), 1u);
  EXPECT_EQ(presets->front().id, "common");
  // Both zips install under the same id and expected version, the second over the first, so the
  // preset and the content package must agree on their version.
  for (const QString& zip : {presets->front().path, QString(DEV_CONTENT "/packages/common.zip")}) {
    SCOPED_TRACE(zip.toStdString());
    // Success is an empty error text, so this starting value makes a callback that never ran fail
    // the comparison.
    QString outcome = "not run";
    LessonStore::Instance().Install(zip, "common", presets->front().version, false,
                                    [&](const InstallOutcome& o) { outcome = o.error; });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(outcome, "");
    EXPECT_TRUE(QFile::exists(Lessons() + "/common/common.dll"));
  }
}

// The devserver's class lists: the pinyin map's 77 nodes all listed, each with an address naming a
// package in the content folder that installs with the default keys, as does every other entry.
TEST_F(StoreTest, DevelopmentClassListsNameEveryPinyinNodeAndOnlyInstallablePackages) {
  engine::Application::setAssetsPath(PELMORA_ASSETS_DIR);
  LessonStore::Instance().SetSettings(LessonStore::DefaultSettings());
  QFile file(DEV_CONTENT "/classes.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject catalogue = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonArray pinyin = catalogue["classList"].toObject()["104"].toArray();
  ASSERT_EQ(pinyin.size(), 77);
  // The number is padded to three digits: i = 0 gives l00py001 and i = 76 gives l00py077.
  for (int i = 0; i < pinyin.size(); ++i)
    EXPECT_EQ(pinyin[i].toObject()["pkgName"].toString(), QStringLiteral("com.vantrel.l00py%1").arg(i + 1, 3, 10, QChar('0')));

  // The common package installs under its own id; a lesson under the last part of its package name.
  std::vector<std::pair<QString, QJsonObject>> entries;
  for (const QJsonValue& e : catalogue["commonList"].toArray()) entries.emplace_back("common", e.toObject());
  // Type 104 goes before 102 because the installed ids are later compared in order.
  for (const char* type : {"104", "102"})
    for (const QJsonValue& e : catalogue["classList"].toObject()[type].toArray()) {
      const QString pkg = e.toObject()["pkgName"].toString();
      entries.emplace_back(pkg.mid(pkg.lastIndexOf('.') + 1), e.toObject());
    }
  QStringList installed;
  for (const auto& [id, entry] : entries) {
    const QString res = entry["resUrl"].toString();
    // Entries without an address are not installed. A pinyin lesson that lacked one would still be
    // noticed, as its id would be missing from the final list.
    if (res.isEmpty()) continue;
    SCOPED_TRACE(res.toStdString());
    QString outcome = "not run";
    LessonStore::Instance().Install(QStringLiteral(DEV_CONTENT "/") + res, id, entry["classVersion"].toInt(), false,
                                    [&](const InstallOutcome& o) { outcome = o.error; });
    // Each install ends before the next begins; its callback writes to a local of this pass of the
    // loop.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(outcome, "");
    EXPECT_TRUE(QFile::exists(Lessons() + "/" + id + "/" + id + ".dll"));
    installed << id;
  }
  // One common package, 77 pinyin lessons and 41 of the other type make 119 ids, each expected
  // once and in catalogue order.
  QStringList expected{"common"};
  for (int i = 1; i <= 77; ++i) expected << QStringLiteral("l00py%1").arg(i, 3, 10, QChar('0'));
  for (int i = 1; i <= 41; ++i) expected << QStringLiteral("l00sz%1").arg(i, 3, 10, QChar('0'));
  EXPECT_EQ(installed, expected);
}

TEST_F(StoreTest, PresetScanChoosesTheHighestVersionPerId) {
  // Versions compare as numbers, so v10 beats v2 although it sorts lower as text. The id and the V
  // may be in upper case, and the id is returned in lower case, but the .zip ending may not:
  // l00py002_V3.ZIP is passed over, as are a_b_v3.zip, plain.zip and the .txt file.
  for (const char* name : {"l00py001_v2.zip", "l00py001_v10.zip", "common_v5.zip", "a_b_v3.zip", "plain.zip",
                           "l00py002_V3.ZIP", "l00py002_v3.zip.txt", "L00PY003_V4.zip", "l00py004_v7.zip",
                           "l00py004_vv7.zip"}) {
    // Opening for writing just creates an empty file. That is enough, because the scan judges
    // names and does not open the zips.
    QFile(Shipped(name)).open(QIODevice::WriteOnly);
  }
  QString error;
  const auto presets = ScanPresets(dirs_.filePath("shipped"), &error);
  ASSERT_TRUE(presets) << error.toStdString();
  std::vector<std::tuple<QString, int, QString>> got;
  for (const PresetZip& p : *presets) got.emplace_back(p.id, p.version, QFileInfo(p.path).fileName());
  // The order is that of the file names by character code: 'L' (76) comes before 'c' (99), so
  // L00PY003 precedes common.
  EXPECT_EQ(got, (std::vector<std::tuple<QString, int, QString>>{{"l00py003", 4, "L00PY003_V4.zip"},
                                                                  {"common", 5, "common_v5.zip"},
                                                                  {"l00py001", 10, "l00py001_v10.zip"},
                                                                  {"l00py004", 7, "l00py004_v7.zip"}}));
  // One name whose version is not a number fails the whole scan, even with good presets beside it.
  // A folder that does not exist fails as well.
  QFile(Shipped("l00py005_vx.zip")).open(QIODevice::WriteOnly);
  EXPECT_FALSE(ScanPresets(dirs_.filePath("shipped"), &error));
  EXPECT_TRUE(error.contains("not a whole number"));
  EXPECT_FALSE(ScanPresets(dirs_.filePath("nowhere"), &error));
}

TEST_F(StoreTest, PresetPassInstallsOnceAndRecords) {
  for (int version : {2, 10}) {
    PackageContents contents;
    contents.version = version;
    // The file's content names its version, so the installed tree shows which of the two zips was
    // used.
    contents.files = {{"l00py001.dll", "v" + QByteArray::number(version)}};
    WritePackage(Shipped(QString("l00py001_v%1.zip").arg(version)), contents, key_);
  }
  PackageContents common;
  common.id = "common";
  common.version = 5;
  common.files = {{"common.dll", "shared"}};
  WritePackage(Shipped("common_v5.zip"), common, key_);
  // A leftover folder together with an upgrade flag of 0: the pass must remove the folder and
  // leave the flag at 1.
  QDir().mkpath(Lessons() + "/stale/inner");
  platform::Prefs::Instance().SetInt(LessonStore::kUpgradeFlagKey, 0);

  LogCapture log;
  // The second call comes while the first pass is still under way, and the third after it has
  // ended. Neither may install again, so there are two successes in all, one per id.
  PresetManager::Preset(host_);
  PresetManager::Preset(host_);
  ASSERT_TRUE(WaitIdle());
  PresetManager::Preset(host_);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Lines().filter("Preset Success:").size(), 2) << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Contains("Preset Success:l00py001  10"));
  EXPECT_FALSE(QDir(Lessons() + "/stale").exists());
  EXPECT_EQ(platform::Prefs::Instance().GetInt(LessonStore::kUpgradeFlagKey), 1);
  EXPECT_EQ(Tree(Lessons() + "/l00py001")["l00py001.dll"], "v10");
  EXPECT_EQ(LessonPrefs::GetVersion("l00py001"), 10);
  EXPECT_EQ(LessonPrefs::GetPkgName("common"), "com.vantrel.common.sz");
  EXPECT_EQ(LessonPrefs::GetVersion("common"), 5);

  PackageContents newer;
  newer.version = 11;
  newer.files = {{"l00py001.dll", "v11"}};
  WritePackage(Shipped("l00py001_v11.zip"), newer, key_);
  // Version 11 is above the recorded 10, so l00py001 installs once more, while common stays at its
  // recorded 5 and is left alone. That takes the total from two successes to three. The repeated
  // call and the null host add nothing.
  PresetManager::Preset(host_);
  PresetManager::Preset(host_);
  PresetManager::Preset(nullptr);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Lines().filter("Preset Success:l00py001  11").size(), 1);
  EXPECT_EQ(log.Lines().filter("Preset Success:").size(), 3);

  // A preset that fails its checks is logged and left unrecorded, for the next pass to try again.
  PackageContents unsigned_;
  unsigned_.id = "l00py002";
  unsigned_.sign = false;
  WritePackage(Shipped("l00py002_v1.zip"), unsigned_, key_);
  PresetManager::Preset(host_);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(log.Contains("Preset error :unsigned package"));
  // Version 0 means that nothing is recorded, so the next pass still sees this preset as new. Its
  // zip has to stay for that.
  EXPECT_EQ(LessonPrefs::GetVersion("l00py002"), 0);
  EXPECT_TRUE(QFile::exists(Shipped("l00py002_v1.zip")));
}

TEST_F(StoreTest, OneInstallPerIdAndTheStoreOwnsTheCompletion) {
  PackageContents contents;
  contents.files["l00py001.dll"] = "code";
  // Forty files of 50,000 bytes give the first install 2 MB to unpack, so that it is still running
  // when the second one asks for the same id.
  for (int i = 0; i < 40; ++i) contents.files[std::string("f").append(std::to_string(i))] = QByteArray(50000, static_cast<char>('a' + i % 26));
  const QString zip = dirs_.filePath("cache/l00py001.zip");
  WritePackage(zip, contents, key_);
  WritePackage(dirs_.filePath("second.zip"), contents, key_);

  std::optional<QString> firstError;
  QString secondError;
  {
    auto* node = engine_->CreateNode("Node");
    auto* owner = node->AddComponent<StoreHost>();
    // The callback turns success into an empty string, so firstError stays unset only if the
    // callback never runs at all.
    owner->StartRoutine(LessonDownloader::UnZip(zip, [&](std::optional<QString> error) { firstError = error.value_or(""); }));
    // The same id is refused while its install runs, even from another zip. The refusal arrives
    // before Install() returns, which is why it is checked without waiting.
    LessonStore::Instance().Install(dirs_.filePath("second.zip"), "l00py001", {}, false,
                                    [&](const InstallOutcome& o) { secondError = o.error; });
    EXPECT_EQ(secondError, LessonStore::kBusyText);
    // Destroying the node ends the routine that waits for the result. The install belongs to the
    // store, so it must still finish and remove the zip, with no call back into the destroyed
    // owner.
    engine_->Destroy(node);
    Frames(1);
  }
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(firstError.has_value());
  // The loop's 40 files and l00py001.dll make 41; the other two are not set by this test.
  EXPECT_EQ(Tree(Lessons() + "/l00py001").size(), 43u);
  EXPECT_FALSE(QFile::exists(zip));
}

TEST_F(StoreTest, UnZipReportsAndAlwaysRemovesTheZip) {
  std::optional<QString> result;
  // Runs one UnZip to its end. A separate flag marks completion because an empty result is the
  // value for success and cannot also mean "not finished".
  auto run = [&](const QString& path) {
    result.reset();
    bool done = false;
    host_->StartRoutine(LessonDownloader::UnZip(path, [&](std::optional<QString> error) {
      result = error;
      done = true;
    }));
    return Until([&] { return done; });
  };
  // An installed lesson must survive an attempt whose zip does not exist.
  QDir().mkpath(Lessons() + "/l00py001");
  ASSERT_TRUE(run(dirs_.filePath("cache/l00py001.zip")));
  EXPECT_EQ(result, QString("文件不存在"));
  EXPECT_TRUE(QDir(Lessons() + "/l00py001").exists());

  net::LessonListResponse reply;
  reply.info.emplace();
  // The class list held by the shared downloader sets the version that UnZip expects. With 3
  // listed, the package of version 2 is refused, and the same package at version 3 installs.
  reply.info->classList = {Entry("com.vantrel.l00py001", 3)};
  LessonDownloader::Instance().LessonListResponse(reply);
  PackageContents contents;
  contents.version = 2;
  contents.files = {{"l00py001.dll", "code"}};
  WritePackage(dirs_.filePath("cache/l00py001.zip"), contents, key_);
  LogCapture log;
  ASSERT_TRUE(run(dirs_.filePath("cache/l00py001.zip")));
  // The caller gets the general text for a damaged package, while the exact reason goes to the
  // log.
  EXPECT_EQ(result, QString::fromUtf8(LessonDownloader::kDamaged));
  EXPECT_TRUE(log.Contains("package install l00py001 failed: package version 2 is not the expected 3"));
  EXPECT_FALSE(QFile::exists(dirs_.filePath("cache/l00py001.zip")));

  contents.version = 3;
  WritePackage(dirs_.filePath("cache/l00py001.zip"), contents, key_);
  ASSERT_TRUE(run(dirs_.filePath("cache/l00py001.zip")));
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(Tree(Lessons() + "/l00py001")["l00py001.dll"], "code");
  EXPECT_FALSE(QFile::exists(dirs_.filePath("cache/l00py001.zip")));
}

TEST_F(StoreTest, ClassListsAreIndexedByValidIds) {
  LessonDownloader downloader;
  net::LessonListResponse reply;
  reply.info.emplace();
  // The id is the last part of the package name. An empty name and "com.vantrel." give no id and
  // are dropped. The two l00py001 entries share one key, where the later one, version 2, wins.
  // Letter case is kept, so L00PY002 is found only as written.
  reply.info->classList = {Entry("com.vantrel.l00py001", 1), Entry("com.other.l00py001", 2), Entry("", 3),
                           Entry("com.vantrel.", 4), Entry("com.vantrel.L00PY002", 5)};
  downloader.LessonListResponse(reply);
  // An absent reply must not clear the index or the reply kept from before.
  downloader.LessonListResponse(std::nullopt);
  EXPECT_EQ(downloader.Lessons().size(), 2);
  EXPECT_EQ(downloader.Lessons()["l00py001"].classVersion, 2);
  EXPECT_EQ(downloader.Lessons()["L00PY002"].classVersion, 5);
  EXPECT_EQ(QJsonDocument::fromJson(downloader.LessonJson("l00py001").toUtf8())["pkgName"].toString(), "com.other.l00py001");
  EXPECT_EQ(downloader.LessonJson("nothing"), "");
  EXPECT_TRUE(downloader.LessonListResponse().has_value());

  QDir().mkpath(Lessons() + "/l00py001");
  // None of these is a plain folder name. Joined to the lessons path, an empty id would name the
  // lessons folder itself and ".." its parent, so Delete has to ignore them.
  for (const char* id : {"", "..", "../lessons", "a/b"}) LessonDownloader::Delete(id);
  EXPECT_TRUE(QDir(Lessons() + "/l00py001").exists());
  LessonDownloader::Delete("l00py001");
  EXPECT_FALSE(QDir(Lessons() + "/l00py001").exists());
  EXPECT_TRUE(QDir(Lessons()).exists());
}

// Adds a loopback server with a missing file, a body of 100,000 bytes and a slowly sent one. The
// scripted reachability lets a test choose whether the device counts as connected.
class DownloadTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    server_.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server_.server().Get("/pkg.zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100000, 'z'), "application/zip");
    });
    server_.server().Get("/slow.zip", server_.Trickle(std::string(4096, 's'), std::chrono::milliseconds(5)));
    server_.Start();
    platform::Reachability::SetCurrent(&reachability_);
  }
  void TearDown() override {
    // The current reachability is set through a pointer to a member of this fixture, so it is
    // taken back before the fixture is destroyed.
    platform::Reachability::SetCurrent(nullptr);
    server_.Stop();
    StoreTest::TearDown();
  }

  struct Outcome {
    bool done = false;
    std::optional<QString> error;
    QString path;
  };
  // Downloads under the fixed name l00py001.zip and waits for the end. onDownload, when given,
  // receives the running operation so that a test can watch or abort it.
  Outcome Fetch(const char* path, std::function<void(std::shared_ptr<DownloadOperation>)> onDownload = {}) {
    // Shared with the callback: a download that outlasts the wait (a loaded machine) must not
    // write into a returned frame when it ends later.
    auto outcome = std::make_shared<Outcome>();
    host_->StartRoutine(LessonDownloader::Download(server_.Url(path).toString(), "l00py001.zip",
                                                   [outcome](std::optional<QString> error, QString file) {
                                                     *outcome = {true, error, file};
                                                   },
                                                   onDownload));
    EXPECT_TRUE(Until([&] { return outcome->done; }));
    return *outcome;
  }

  LoopbackServer server_;
  platform::ScriptedReachability reachability_;
};

TEST_F(DownloadTest, FailuresGiveTheNetworkTextsAndLeaveNoFile) {
  const QString target = dirs_.filePath("cache/l00py001.zip");
  Outcome ok = Fetch("/pkg.zip");
  EXPECT_EQ(ok.error, std::nullopt);
  EXPECT_EQ(ok.path, target);
  EXPECT_EQ(QFileInfo(target).size(), 100000);

  // The download before this one left a file of the same name, so its absence afterwards shows
  // that a failure removes the older file too.
  Outcome missing = Fetch("/missing");
  EXPECT_EQ(missing.error, QString("网络信号太弱了~"));
  EXPECT_EQ(missing.path, target);
  EXPECT_FALSE(QFile::exists(target));

  Outcome plain;
  // Plain http to a host other than the loopback one is refused at once: the callback has run by
  // the time StartRoutine returns, so nothing is pumped.
  host_->StartRoutine(LessonDownloader::Download("http://example.invalid/pkg.zip", "l00py001.zip",
                                                 [&](std::optional<QString> error, QString file) { plain = {true, error, file}; },
                                                 {}));
  EXPECT_TRUE(plain.done);
  EXPECT_EQ(plain.error, QString("网络信号太弱了~"));
  // This file lies one level above the cache folder, exactly where "../bystander.zip" would lead.
  // A refused name must not cost it its life.
  QFile bystander(dirs_.filePath("bystander.zip"));
  ASSERT_TRUE(bystander.open(QIODevice::WriteOnly));
  bystander.close();
  for (const char* name : {"../bystander.zip", "..", "", "a\\b.zip"}) {
    SCOPED_TRACE(name);
    Outcome refused;
    host_->StartRoutine(LessonDownloader::Download(server_.Url("/pkg.zip").toString(), name,
                                                   [&](std::optional<QString> error, QString file) { refused = {true, error, file}; },
                                                   {}));
    EXPECT_TRUE(refused.done);
    EXPECT_EQ(refused.error, QString("网络信号太弱了~"));
  }
  EXPECT_TRUE(QFile::exists(dirs_.filePath("bystander.zip")));

  // The text depends on reachability and not on the failure itself: the same 404 gives the "not
  // connected" text while the device counts as offline.
  reachability_.SetReachable(false);
  EXPECT_EQ(Fetch("/missing").error, QString("网络还没有连接哦~ 请在设置里打开网络"));
  reachability_.SetReachable(true);

  // A cache folder that cannot be written is no network failure; every failure is logged.
  LogCapture log;
  EXPECT_EQ(Fetch("/missing").error, QString::fromUtf8(LessonDownloader::kWeakNetwork));
  EXPECT_TRUE(log.Contains("l00py001.zip\" failed: HTTP 404 (HTTP status 404)")) << log.Lines().join('\n').toStdString();
  // An ordinary file stands where the cache folder should be, so nothing can be created below it.
  // The download itself would succeed, which leaves writing as the cause of the failure.
  QFile blocker(dirs_.filePath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  engine::Application::setTemporaryCachePath(dirs_.filePath("blocked"));
  EXPECT_EQ(Fetch("/pkg.zip").error, QString::fromUtf8(LessonDownloader::kCannotWrite));
  EXPECT_TRUE(log.Contains("cannot write")) << log.Lines().join('\n').toStdString();
  engine::Application::setTemporaryCachePath(dirs_.filePath("cache"));

  std::shared_ptr<DownloadOperation> operation;
  QTimer abortWhenStarted;
  QObject::connect(&abortWhenStarted, &QTimer::timeout, [&] {
    // Aborting only after bytes have arrived tests a download cut off in the middle of its body,
    // when a partial file may exist. The timer fires while Fetch() pumps events.
    if (operation && operation->Received() > 0) operation->Abort();
  });
  abortWhenStarted.start(1);
  Outcome aborted = Fetch("/slow.zip", [&](std::shared_ptr<DownloadOperation> op) { operation = op; });
  EXPECT_EQ(aborted.error, QString("网络信号太弱了~"));
  ASSERT_TRUE(operation);
  EXPECT_GT(operation->Received(), 0);
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(StoreTest, FileToolsUnpackPackAndCopy) {
  // The zip has an entry of its own for the folder, but Tree() lists files only, so "dir/" is not
  // expected.
  WriteRawZip(dirs_.filePath("a.zip"), {{"dir/", {}, RawEntry::Dir}, {"dir/x.txt", "x"}, {"y.txt", "y"}});
  FileTools::UnzipFile(dirs_.filePath("a.zip"), dirs_.filePath("out"));
  EXPECT_EQ(Tree(dirs_.filePath("out")), (std::map<QString, QByteArray>{{"dir/x.txt", "x"}, {"y.txt", "y"}}));

  // Packing is checked by unpacking again and comparing the trees, not the bytes of the zips.
  FileTools::ZipFile(dirs_.filePath("out"), dirs_.filePath("b.zip"));
  FileTools::UnzipFile(dirs_.filePath("b.zip"), dirs_.filePath("again"));
  EXPECT_EQ(Tree(dirs_.filePath("again")), Tree(dirs_.filePath("out")));

  FileTools::CopyDir(dirs_.filePath("out"), dirs_.filePath("copy"));
  EXPECT_EQ(Tree(dirs_.filePath("copy")), Tree(dirs_.filePath("out")));

  // The good entry comes first, yet the call must still throw, and evil.txt must not appear beside
  // the target folder.
  WriteRawZip(dirs_.filePath("evil.zip"), {{"ok.txt", "ok"}, {"../evil.txt", "evil"}});
  EXPECT_THROW(FileTools::UnzipFile(dirs_.filePath("evil.zip"), dirs_.filePath("evil")), std::runtime_error);
  EXPECT_FALSE(QFile::exists(dirs_.filePath("evil.txt")));
  EXPECT_THROW(FileTools::UnzipFile(dirs_.filePath("none.zip"), dirs_.filePath("none")), std::runtime_error);
  // The link's target does not exist, so packing this folder must throw and leave no partial c.zip
  // behind.
  ASSERT_TRUE(QFile::link(dirs_.filePath("missing"), dirs_.filePath("out/dangling")));
  EXPECT_THROW(FileTools::ZipFile(dirs_.filePath("out"), dirs_.filePath("c.zip")), std::runtime_error);
  EXPECT_FALSE(QFile::exists(dirs_.filePath("c.zip")));
}

}  // namespace
}  // namespace packages::test
