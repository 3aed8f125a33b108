// The class-list road against the development server: cache file, fresh list, handler chain and
// common package, with real signed packages.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "maps/base_lesson_controller.h"
#include "maps/course_list.h"
#include "maps/l_button.h"
#include "net/global_info.h"
#include "net/json_mapping.h"
#include "packages/cache_files.h"
#include "packages/lesson_prefs.h"
#include "packages/lesson_store.h"
#include "shell/gzip_utils.h"
#include "shell/user_prefs.h"
#include "tests/net/net_client_fixture.h"
#include "tests/packages/package_fixture.h"
#include "tests/platform/log_capture.h"

namespace maps {
namespace {

using com::vantrel::pelmora::UserPrefs;
using com::vantrel::pelmora::utils::GZipUtils;

// Runs CourseList against the development server, from the catalogue and signed packages on disk
// to the refresh callback, the installed common package and the cache file. GetClassList starts
// the whole road; the tests then pump the event loop until the list, the package store and the
// cache writer have settled. Results gather in refreshes_ in the order they arrive, so a cached
// list can be told from the fresh one after it. Paths, user id and store settings belong to the
// process, so SetUp points them at this test's folder. Most tests differ only in what they put in
// the way: a server fault, an existing cache file, or a list destroyed too early.
class CourseListTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    engine::Application::setPersistentDataPath(dir_.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dir_.filePath("cache"));
    QDir().mkpath(dir_.filePath("persistent/lessons"));
    QDir().mkpath(dir_.filePath("cache"));
    QDir().mkpath(dir_.filePath("content/packages"));
    // The store gets the public half of key_, so packages signed by Pack pass its signature check
    // and those signed by any other key fail it.
    QFile pub(dir_.filePath("trusted.pub"));
    ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
    pub.write(key_.PublicPem());
    pub.close();
    // The store is one object for the whole process. Its settings are kept here and put back in
    // TearDown, so that limits and keys set by one test don't reach the next.
    saved_ = packages::LessonStore::Instance().GetSettings();
    packages::LessonStore::Instance().SetSettings({{dir_.filePath("trusted.pub")}, {}});
    Pack("common", "common.dll");
    Pack("l00py001", "l00py001.dll");
    // The two lessons differ in their address: the first can be downloaded, while the second has
    // none and must stay locked.
    WriteCatalogue(R"({"classList": {"104": [
        {"classId": 1, "className": "a", "pkgName": "com.vantrel.l00py001", "resUrl": "packages/l00py001.zip", "classVersion": 1},
        {"classId": 2, "className": "b", "pkgName": "com.vantrel.l00py002", "resUrl": "", "classVersion": 1}]},
      "commonList": [{"classId": 9, "className": "common", "pkgName": "com.vantrel.common", "resUrl": "packages/common.zip", "classVersion": 1}]})");
    // The sign-in comes before uid_ is used. The cache file is named after that id, so CacheFile()
    // and the list have to agree on it.
    SignInVisitor();
    UserPrefs::SetUserId(uid_);
    list_ = std::make_unique<CourseList>(host_, kPinyin, [this](std::shared_ptr<LessonMap> lessons, int unlock) {
      refreshes_.push_back({lessons, unlock});
    });
  }
  void TearDown() override {
    // The list goes before the wait, because its callback writes into refreshes_. The store and
    // the cache writer must then be idle before the old settings return, or a running job would
    // finish under the wrong ones.
    list_.reset();
    Pump([] { return packages::LessonStore::Instance().IsIdle() && packages::CacheFiles::Idle(); });
    packages::LessonStore::Instance().SetSettings(saved_);
    NetClientTest::TearDown();
  }
  // Writes a package signed with key_ to the place that the catalogue's relative resUrl names. Its
  // module is only a line of text, since these tests install packages and never run them.
  void Pack(const QString& id, const std::string& module) {
    packages::test::PackageContents contents;
    contents.id = id;
    contents.files[module] = QByteArray("code of ") + id.toUtf8();
    packages::test::WritePackage(dir_.filePath("content/packages/" + id + ".zip"), contents, key_);
  }
  // Replaces the whole catalogue, so later requests see only the new lessons. A failed ASSERT
  // leaves this helper but not the test that called it.
  void WriteCatalogue(const char* json) {
    QFile file(dir_.filePath("content/classes.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
  }
  // User id, then "#" and the course's own ending: "104" for pinyin. The literacy course has its
  // own ending, so a test on that course builds another path.
  QString CacheFile() const { return dir_.filePath("persistent/") + uid_ + "#104"; }
  // A file that can't be opened reads as empty, so a check on its first bytes simply fails.
  QByteArray CacheBytes() const {
    QFile file(CacheFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void WriteCache(const QByteArray& bytes) {
    QFile file(CacheFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // A cached list: one lesson "l00py077" that the server's list does not hold.
  static QByteArray CachedJson(int result) {
    return QStringLiteral(R"({"result": %1, "description": "", "systemTime": 1700000000000, "info": {"classList":
        [{"pkgName": "com.vantrel.l00py077", "resUrl": "https://cdn.test/77.zip"}], "commonList": []}})")
        .arg(result)
        .toUtf8();
  }
  // Takes the fault as JSON, for faults that need more than a path and a mode, such as
  // stallSeconds or intervalMs.
  void Fault(const net::Json& fault) { Control("POST", "faults", fault.dump()); }
  bool CancelOffered() const { return Shown("LoadingDialog/ButtonCancel"); }
  void PressCancel() {
    Shell()->node()->Find(QStringLiteral("LoadingDialog/ButtonCancel"))->GetComponent<engine::Button>()->Press();
  }
  // Hidden files are listed too, so a leftover partial download can't go unnoticed.
  QStringList CacheFolder() const { return QDir(dir_.filePath("cache")).entryList(QDir::Files | QDir::Hidden); }
  // Looks for "l00py001", which the cached sample lacks, so an early refresh from the cache
  // doesn't end the wait. The common package and the cache file are handled after the refresh,
  // hence the further conditions. Returns false when the time runs out.
  bool SettledWithFreshList() {
    return Pump([&] {
      return !refreshes_.empty() && refreshes_.back().lessons->contains("l00py001") &&
             packages::LessonStore::Instance().IsIdle() && !list_->IsCommonBusy() && packages::CacheFiles::Idle();
    });
  }

  struct Refresh {
    // Shares ownership of the map as it was delivered, so an earlier list can still be examined
    // after a newer one has replaced it.
    std::shared_ptr<LessonMap> lessons;
    int unlock;
  };
  packages::SigningKey key_ = packages::SigningKey::Generate();
  packages::LessonStore::Settings saved_;
  std::unique_ptr<CourseList> list_;
  std::vector<Refresh> refreshes_;
};

TEST_F(CourseListTest, AFreshListIsShownCachedAndBringsTheCommonPackage) {
  list_->GetClassList();
  ASSERT_TRUE(SettledWithFreshList());
  ASSERT_EQ(refreshes_.size(), 1u) << "no cache file: only the fresh list";
  EXPECT_EQ(refreshes_.back().unlock, 0);
  const Lesson* lesson = FindLesson(*refreshes_.back().lessons, "l00py001");
  ASSERT_NE(lesson, nullptr);
  // The catalogue holds the relative "packages/l00py001.zip"; by the time the list is applied it
  // has become a full address on the local server.
  EXPECT_TRUE(lesson->resUrl.startsWith("http://127.0.0.1:")) << lesson->resUrl.toStdString();
  EXPECT_EQ(StateFor(refreshes_.back().lessons.get(), "l00py001", 1, 0), LessonStatus::UnlockUndownload);
  EXPECT_EQ(StateFor(refreshes_.back().lessons.get(), "l00py002", 2, 1), LessonStatus::Lock) << "no address";

  EXPECT_TRUE(IsCommonInstalled());
  EXPECT_EQ(packages::LessonPrefs::GetVersion("common"), 1);
  EXPECT_TRUE(list_->IsCommonOk());
  // The cache is written in compressed form, which begins with these characters, whereas plain
  // JSON would begin with a brace.
  EXPECT_TRUE(CacheBytes().startsWith("H4sIA"));
  const auto cached = CourseList::ReadCacheFile(CacheFile());
  ASSERT_TRUE(cached && cached->info);
  EXPECT_EQ(cached->info->classList.size(), 2u);
  EXPECT_EQ(cached->systemTime, 0) << "a list read back is never written again";
  EXPECT_EQ(cached->info->commonList.front().isUpdate, 0);

  // The common package is current now: the next list leaves it alone.
  list_->GetClassList();
  // This time a cache file exists, so the second call adds two refreshes, the cached list and the
  // fresh one, to the single one from before.
  ASSERT_TRUE(Pump([&] { return refreshes_.size() >= 3; }));
  EXPECT_FALSE(list_->IsCommonBusy());
}

TEST_F(CourseListTest, TheCacheFileIsShownFirstAndReadTolerantly) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"compressed", GZipUtils::GZipCompress(QString::fromUtf8(CachedJson(1))).toUtf8(), true},
      {"plain JSON", CachedJson(1), true},
      {"a reply that was not ok", CachedJson(0), false},
      {"garbage", QByteArray("H4sIAnot really"), false},
      {"empty", QByteArray(), false},
  };
  // The server fails for the whole test, so whatever is shown can only have come from the cache
  // file.
  SetFault("/clazz/getClassList", "http503");
  for (const Case& c : cases) {
    refreshes_.clear();
    // A new list for each row, so that cacheShown() doesn't carry over from the row before.
    list_ = std::make_unique<CourseList>(host_, kPinyin, [this](std::shared_ptr<LessonMap> lessons, int u) {
      refreshes_.push_back({lessons, u});
    });
    WriteCache(c.bytes);
    list_->GetClassList();
    // A fixed wait, because the rows that show nothing give no event to wait for.
    PumpFor(300);
    ASSERT_EQ(refreshes_.size(), c.shown ? 1u : 0u) << c.what;
    if (c.shown) {
      EXPECT_TRUE(refreshes_.front().lessons->contains("l00py077")) << c.what;
      EXPECT_TRUE(list_->cacheShown());
      // "RefreshCache" on a cached list leaves the file as it is.
      const QByteArray before = CacheBytes();
      list_->RefreshCache();
      // Waits until the writer is idle, so that a rewrite would already be on disk when the bytes
      // are compared.
      Pump([] { return packages::CacheFiles::Idle(); });
      EXPECT_EQ(CacheBytes(), before) << c.what;
    }
  }
}

// The file's name holds the user id, which the log never shows.
TEST_F(CourseListTest, AnUnreadableCacheFileIsLoggedWithoutTheUserId) {
  struct Case {
    const char* what;
    bool folder;
  };
  for (const Case& c : {Case{"garbage", false}, Case{"a folder in its place", true}}) {
    SCOPED_TRACE(c.what);
    // Clears whatever the row before left at this path. QFile::remove doesn't delete a folder and
    // removeRecursively doesn't delete a plain file, so both are called.
    QFile::remove(CacheFile());
    QDir(CacheFile()).removeRecursively();
    if (c.folder) {
      ASSERT_TRUE(QDir().mkpath(CacheFile()));
    } else {
      WriteCache("H4sIAnot really");
    }
    LogCapture log;
    EXPECT_EQ(CourseList::ReadCacheFile(CacheFile()), std::nullopt);
    // Exactly one line is expected for each unreadable file, and it must still say which course it
    // was: the id becomes "***" and the ending "#104" stays.
    const QStringList lines = log.Lines().filter("class list cache");
    ASSERT_EQ(lines.size(), 1) << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(lines.front().contains(uid_)) << lines.front().toStdString();
    EXPECT_TRUE(lines.front().contains("***#104")) << lines.front().toStdString();
  }
  // The last row leaves a folder where the cache file belongs, so it is taken away again.
  QDir(CacheFile()).removeRecursively();
}

TEST_F(CourseListTest, ACachedListIsReplacedByTheFreshOneAndRewritten) {
  WriteCache(CachedJson(1));
  list_->GetClassList();
  ASSERT_TRUE(SettledWithFreshList());
  // One refresh for the cache and one for the server. "l00py077" exists only in the cached sample,
  // so its presence shows which source each came from.
  ASSERT_EQ(refreshes_.size(), 2u);
  EXPECT_TRUE(refreshes_.front().lessons->contains("l00py077")) << "the cache first";
  EXPECT_FALSE(refreshes_.back().lessons->contains("l00py077"));
  EXPECT_TRUE(CacheBytes().startsWith("H4sIA"));
  EXPECT_FALSE(CourseList::ReadCacheFile(CacheFile())->info->classList.front().pkgName.endsWith("077"));
}

TEST_F(CourseListTest, AGoneListHearsNothing) {
  WriteCache(CachedJson(1));
  list_->GetClassList();
  // Destroyed before the event loop runs again, with the cached list and the request both still
  // outstanding. The wait below gives both time to arrive, and neither may reach the callback or
  // start the common package.
  list_.reset();
  PumpFor(500);
  EXPECT_TRUE(refreshes_.empty());
  EXPECT_FALSE(IsCommonInstalled());
}

TEST_F(CourseListTest, ACommonInstallThatEndsAfterTheMapIsGoneIsStillRecorded) {
  list_->GetClassList();
  // Waits for the install itself, not just the download. From that point the store finishes the
  // job and records the version without the list; a download still under way ends with it instead,
  // as later tests show.
  ASSERT_TRUE(Pump([&] { return packages::LessonStore::Instance().IsInstalling("common"); }));
  list_.reset();
  ASSERT_TRUE(Pump([] { return packages::LessonStore::Instance().IsIdle(); }));
  EXPECT_TRUE(IsCommonInstalled());
  EXPECT_EQ(packages::LessonPrefs::GetVersion("common"), 1);
}

// Every way a common download can fail ends in the failure dialog with words a parent reads, the
// wait box gone and the download free to start again; its OK downloads again.
TEST_F(CourseListTest, ACommonDownloadFailureSaysWhyAndItsRetryBringsThePackage) {
  packages::LessonStore::Settings settings = packages::LessonStore::Instance().GetSettings();
  // Limits small enough for a test: 1 << 20 is 1 MiB, which cuts off the endless body, and 500 ms
  // of silence ends the stalled reply long before its 30 s are over.
  settings.downloadMaxBytes = 1 << 20;
  settings.downloadIdleTimeout = std::chrono::milliseconds(500);
  packages::LessonStore::Instance().SetSettings(settings);
  struct Case {
    const char* label;
    net::Json fault;
    const char* message;
  };
  const std::vector<Case> cases{
      {"server error", {{"path", "packages/common.zip"}, {"mode", "http503"}}, packages::LessonDownloader::kWeakNetwork},
      {"silent server", {{"path", "packages/common.zip"}, {"mode", "stall"}, {"stallSeconds", 30}},
       packages::LessonDownloader::kWeakNetwork},
      {"endless body", {{"path", "packages/common.zip"}, {"mode", "endless"}}, packages::LessonDownloader::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fault(c.fault);
    list_->GetClassList();
    ASSERT_TRUE(Pump([&] { return !DialogMessage().isEmpty(); }));
    EXPECT_EQ(DialogMessage(), QString::fromUtf8(c.message));
    EXPECT_FALSE(WaitShown());
    EXPECT_FALSE(list_->IsCommonBusy());
    EXPECT_EQ(CacheFolder(), QStringList());
    // Closes the dialog without a retry so that the next row starts clean. The last dialog stays
    // open, because its OK button is pressed after the loop.
    if (&c != &cases.back()) CloseDialog(false);
  }
  EXPECT_FALSE(IsCommonInstalled());
  // The fault has to be lifted before OK is pressed, since the retry asks the server for the
  // package again.
  Fault({{"path", "packages/common.zip"}, {"mode", "none"}});
  CloseDialog(true);
  ASSERT_TRUE(Pump([&] { return IsCommonInstalled() && !list_->IsCommonBusy(); }));
  EXPECT_EQ(packages::LessonPrefs::GetVersion("common"), 1);
  EXPECT_FALSE(WaitShown());
  EXPECT_TRUE(list_->IsCommonOk());
}

TEST_F(CourseListTest, ACommonInstallFailureSaysSoAndRecordsNothing) {
  packages::SigningKey stranger = packages::SigningKey::Generate();
  packages::test::PackageContents contents;
  contents.id = "common";
  contents.files["common.dll"] = "code of a stranger";
  // Overwrites the good package with one of the same id and module name, signed by a key the store
  // wasn't given, so the download succeeds and the install is what fails.
  packages::test::WritePackage(dir_.filePath("content/packages/common.zip"), contents, stranger);
  LogCapture log;
  list_->GetClassList();
  ASSERT_TRUE(Pump([&] { return !DialogMessage().isEmpty(); }));
  EXPECT_EQ(DialogMessage(), QString::fromUtf8(packages::LessonDownloader::kDamaged));
  // The log names the exact cause, while the parent sees only the general text for a damaged
  // package.
  EXPECT_TRUE(log.Contains("package install common failed: signature does not match a trusted key"));
  EXPECT_FALSE(WaitShown());
  EXPECT_FALSE(list_->IsCommonBusy());
  EXPECT_FALSE(IsCommonInstalled());
  EXPECT_EQ(packages::LessonPrefs::GetVersion("common"), 0);
}

TEST_F(CourseListTest, ACommonDownloadThatHangsCanBeCancelledFromTheWaitBox) {
  // The body trickles in every 200 ms, so the download neither finishes nor falls silent while the
  // test looks for the cancel button.
  Fault({{"path", "packages/common.zip"}, {"mode", "drip"}, {"intervalMs", 200}});
  list_->GetClassList();
  ASSERT_TRUE(Pump([&] { return WaitShown() && CancelOffered() && list_->IsCommonBusy(); }));
  PressCancel();
  // Checked without pumping, so the press itself must close the box and free the download.
  EXPECT_FALSE(WaitShown());
  EXPECT_FALSE(list_->IsCommonBusy());
  // Longer than one 200 ms interval, so a piece that arrived late would have had its chance to
  // bring the box back.
  PumpFor(300);
  EXPECT_FALSE(WaitShown()) << "no progress brings the box back";
  EXPECT_EQ(CacheFolder(), QStringList());
  // The next tap asks again; a map that goes takes the box with it.
  EXPECT_FALSE(list_->IsCommonOk());
  EXPECT_TRUE(list_->IsCommonBusy());
  ASSERT_TRUE(Pump([&] { return WaitShown() && CancelOffered(); }));
  list_.reset();
  EXPECT_FALSE(WaitShown());
  PumpFor(300);
  EXPECT_FALSE(WaitShown());
}

// The pinyin map's controller hidden for the parent scene, or destroyed by the back key or a forced
// sign-out, while the common package downloads.
TEST_F(CourseListTest, HidingOrDestroyingTheMapEndsTheCommonDownloadAndItsWaitBox) {
  Fault({{"path", "packages/common.zip"}, {"mode", "drip"}, {"intervalMs", 200}});
  // The fixture's own list goes first, so the wait box can only belong to the list inside the
  // controller.
  list_.reset();
  engine::Node* node = engine_->CreateNode(LButton::kControllerObject);
  auto* controller = node->AddComponent<BaseLessonController>();
  ASSERT_TRUE(Pump([&] { return WaitShown() && controller->courseList().IsCommonBusy(); }));
  node->SetActive(false);
  // Again with no pumping in between: deactivating the node must end the download at once, not on
  // some later frame.
  EXPECT_FALSE(WaitShown());
  EXPECT_FALSE(controller->courseList().IsCommonBusy()) << "the next tap can start it again";
  node->SetActive(true);
  // Showing the map again is followed by a fresh question, and that question restarts the download
  // that hiding had ended.
  EXPECT_FALSE(controller->courseList().IsCommonOk());
  ASSERT_TRUE(Pump([&] { return WaitShown() && controller->courseList().IsCommonBusy(); }));
  engine_->Destroy(node);
  PumpFor(300);
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(CacheFolder(), QStringList());
  BaseLessonController::DestroyKept();
}

// A node installs a lesson that the fresh list flagged for update and tells the map, which
// rewrites its cache file: the next start no longer asks for that download.
TEST_F(CourseListTest, AfterAnInstallTheCacheFileNoLongerAsksForTheUpdate) {
  Lesson older;
  older.pkgName = "com.vantrel.l00py001";
  // The device records version 0 while the catalogue offers version 1, so the fresh list marks
  // this lesson for update.
  older.classVersion = 0;
  packages::LessonPrefs::SaveDownloadLessonInfo("l00py001", older);
  list_.reset();
  engine::Node* map = engine_->CreateNode(LButton::kControllerObject);
  auto* controller = map->AddComponent<BaseLessonController>();
  CourseList& list = controller->courseList();
  // Reads the first lesson's flag from disk. It gives -1 while there is no readable list, so a
  // missing or empty file matches neither the 1 nor the 0 waited for below.
  auto cachedUpdate = [&] {
    const auto cached = CourseList::ReadCacheFile(CacheFile());
    return cached && cached->info && !cached->info->classList.empty() ? cached->info->classList.front().isUpdate : -1;
  };
  // The file must first hold the flag as 1, or the later change to 0 would prove nothing.
  ASSERT_TRUE(Pump([&] {
    return list.lessons() && IsCommonInstalled() && !list.IsCommonBusy() && packages::CacheFiles::Idle() &&
           cachedUpdate() == 1;
  }));
  auto* button = engine_->CreateNode("l00py001")->AddComponent<LButton>();
  // The button is made after the controller, so the test links it to the list itself, then lets it
  // start before giving it a status.
  button->Controller = &list;
  Pump([&] { return button->started(); });
  button->Refresh(list.lessons(), 0);
  ASSERT_EQ(button->status(), LessonStatus::UnlockUndownload);
  button->OnClick();
  ASSERT_TRUE(Pump([&] { return button->status() == LessonStatus::UnlockDownload; }));
  // Waited for separately, because the button can report the lesson as downloaded before the
  // rewritten file is on disk.
  ASSERT_TRUE(Pump([&] { return packages::CacheFiles::Idle() && cachedUpdate() == 0; }));
  EXPECT_EQ(packages::LessonPrefs::GetVersion("l00py001"), 1);
  engine_->Destroy(map);
  BaseLessonController::DestroyKept();
}

TEST_F(CourseListTest, AUserIdThatIsNotAPlainNameGivesNoCacheFile) {
  // A fresh list is written for a plain user id; one with a path separator gets no file, neither
  // beside the data folder nor anywhere in it.
  net::LessonListResponse fresh;
  fresh.result = 1;
  // A non-zero time is needed for the list to be written at all: one read back from the cache
  // carries 0 and is never written again.
  fresh.systemTime = 1700000000000;
  fresh.info.emplace();
  Lesson lesson;
  lesson.pkgName = "com.vantrel.l00py001";
  lesson.resUrl = "http://127.0.0.1:9/l00py001.zip";
  fresh.info->classList = {lesson};
  // The common package in place, so that the list asks for nothing else.
  Lesson common;
  common.pkgName = "com.vantrel.common";
  common.resUrl = "http://127.0.0.1:9/common.zip";
  fresh.info->commonList = {common};
  QDir().mkpath(dir_.filePath("persistent/lessons/common"));
  QFile dll(dir_.filePath("persistent/lessons/common/common.dll"));
  ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
  dll.close();
  // Searches everything under dir_, the parent of the data folder, because "../escape" would land
  // there and not in "persistent". The result is sorted, as the iterator promises no order.
  auto cacheFiles = [&] {
    QStringList found;
    QDirIterator it(dir_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = QDir(dir_.path()).relativeFilePath(it.next());
      if (path.contains("#104")) found << path;
    }
    found.sort();
    return found;
  };
  // "u7" comes first and its file stays, so each later row expects that same single file. A file
  // created for any of the other ids would make the list longer.
  struct Case {
    const char* uid;
    QStringList files;  // every cache file after this user's list
  } cases[] = {{"u7", {"persistent/u7#104"}},
               {"../escape", {"persistent/u7#104"}},
               {"..\\escape", {"persistent/u7#104"}},
               {"sub/../../escape", {"persistent/u7#104"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    UserPrefs::SetUserId(QString::fromUtf8(c.uid));
    // The list is built without a refresh callback, since only the files matter here.
    list_ = std::make_unique<CourseList>(host_, kPinyin, nullptr);
    EXPECT_EQ(list_->CacheFile().has_value(), QString::fromUtf8(c.uid) == "u7");
    // Both ways of writing the file are tried, the fresh list and the explicit RefreshCache, so
    // neither may skip the check on the user id.
    list_->OnFreshList(fresh);
    list_->RefreshCache();
    ASSERT_TRUE(Pump([] { return packages::CacheFiles::Idle(); }));
    PumpFor(100);
    EXPECT_EQ(cacheFiles(), c.files);
  }
}


// A catalogue of `count` lessons of one course, each with an address; the common package with it.
std::string LongCatalogue(const char* type, const char* code, int count) {
  net::Json lessons = net::Json::array();
  for (int i = 1; i <= count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "l00%s%03d", code, i);
    // Pads to three digits: code "py" with i = 7 gives "l00py007". All lessons share one address,
    // which is enough because these tests never download a lesson.
    lessons.push_back({{"classId", i}, {"pkgName", std::string("com.vantrel.") + id},
                       {"resUrl", "packages/l00py001.zip"}, {"classVersion", 1}});
  }
  // The array is spelled out for commonList so that its single entry stays a list and isn't read
  // as an object.
  net::Json catalogue = {{"classList", {{type, lessons}}},
                         {"commonList", net::Json::array({{{"classId", 9}, {"pkgName", "com.vantrel.common"},
                                                           {"resUrl", "packages/common.zip"}, {"classVersion", 1}}})}};
  return catalogue.dump();
}

// The server hands out 365 lessons a request; the literacy course has more, and a map that read
// only the first page would keep every later lesson locked.
TEST_F(CourseListTest, ALongCourseIsFetchedPageByPageAndAppliedOnce) {
  struct Case {
    const Course& course;
    const char* type;
    const char* code;
    int lessons;
    int pages;
  };
  // At 365 a page, 946 lessons need three requests and 400 need two. Exactly 365 is the edge: a
  // full page with nothing after it must not cause a second request.
  const std::vector<Case> cases = {{kLiteracy, "102", "sz", 946, 3}, {kPinyin, "104", "py", 400, 2},
                                   {kPinyin, "104", "py", 365, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + std::string(" ") + std::to_string(c.lessons));
    WriteCatalogue(LongCatalogue(c.type, c.code, c.lessons).c_str());
    // Clears the server's record of requests, so the count further down covers this row alone.
    Control("DELETE", "records", "");
    refreshes_.clear();
    list_ = std::make_unique<CourseList>(host_, c.course, [this](std::shared_ptr<LessonMap> lessons, int u) {
      refreshes_.push_back({lessons, u});
    });
    // The two pinyin rows share a cache file. Left in place, the 400 lessons of one row would be
    // shown first in the next and make two refreshes out of one.
    QFile::remove(list_->CacheFile().value_or(QString()));
    list_->GetClassList();
    ASSERT_TRUE(Pump([&] { return !refreshes_.empty() && packages::CacheFiles::Idle() && !list_->IsCommonBusy(); }));
    // Leaves time for a second refresh, which would show that the pages were applied one by one.
    PumpFor(200);
    ASSERT_EQ(refreshes_.size(), 1u) << "the joined list is applied once";
    EXPECT_EQ(refreshes_.front().lessons->size(), c.lessons);
    // Looks for the last id of the course, "l00sz946" in the first row, which only the final page
    // can have brought.
    char last[16];
    std::snprintf(last, sizeof last, "l00%s%03d", c.code, c.lessons);
    EXPECT_TRUE(refreshes_.front().lessons->contains(QString::fromLatin1(last)));
    EXPECT_EQ(Control("GET", "records?path=/clazz/getClassList").size(), std::size_t(c.pages));
    const std::optional<QString> file = list_->CacheFile();
    ASSERT_TRUE(file);
    const auto cached = CourseList::ReadCacheFile(*file);
    ASSERT_TRUE(cached && cached->info);
    EXPECT_EQ(cached->info->classList.size(), std::size_t(c.lessons)) << "the cache holds the whole list";
  }
}

TEST_F(CourseListTest, AMissingPageIsAFailedListAndNothingOfItIsApplied) {
  WriteCatalogue(LongCatalogue("104", "py", 400).c_str());
  SetFault("/clazz/getClassList", "http503");
  list_->GetClassList();
  PumpFor(600);
  // There is no cache file in this test, so an empty list of refreshes means that no part of the
  // failed request reached the map.
  EXPECT_TRUE(refreshes_.empty());
}

// The literacy map asks again only where the child would otherwise see an empty map.
TEST_F(CourseListTest, AFailedLiteracyListOffersARetryOnlyWithoutACachedListOutsideTheReview) {
  struct Case {
    const char* what;
    bool cached;
    bool review;
    bool retry;
  };
  const std::vector<Case> cases = {{"first visit", false, false, true},
                                   {"cached list shown", true, false, false},
                                   {"store review", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Review mode takes both settings, the platform and the verify flag, so each row sets both and
    // inherits neither.
    engine::Application::setPlatform(c.review ? QStringLiteral("iPhone") : QStringLiteral("Android"));
    net::GlobalInfo::IsAppVerify(c.review);
    // Set again in each row, because the row with the retry clears all faults on its way.
    SetFault("/clazz/getClassList", "http503");
    refreshes_.clear();
    list_ = std::make_unique<CourseList>(host_, kLiteracy, [this](std::shared_ptr<LessonMap> lessons, int u) {
      refreshes_.push_back({lessons, u});
    });
    const QString file = dir_.filePath("persistent/") + uid_ + "#SZ";
    QFile::remove(file);
    if (c.cached) {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      // Turns the pinyin sample into a literacy one by renaming its single lesson.
      out.write(QByteArray(CachedJson(1)).replace("l00py077", "l00sz077"));
    }
    list_->GetClassList();
    if (!c.cached && !c.review) {
      ASSERT_TRUE(Pump([] { return WaitShown(); })) << "no cached list: the request shows the wait box";
    }
    // Long enough for the failed request to end; two of the rows expect no dialog, so there is no
    // event to wait for.
    PumpFor(700);
    EXPECT_FALSE(WaitShown());
    EXPECT_EQ(DialogMessage(), c.retry ? QString::fromUtf8(kClassListFailedText) : QString());
    if (!c.retry) continue;
    // The server is back: the retry brings the list.
    Control("DELETE", "faults", "");
    // The catalogue from SetUp holds only pinyin lessons, so the literacy course needs its own
    // before the retry is pressed.
    WriteCatalogue(LongCatalogue("102", "sz", 3).c_str());
    CloseDialog(true);
    ASSERT_TRUE(Pump([&] { return !refreshes_.empty(); }));
    EXPECT_EQ(refreshes_.back().lessons->size(), 3);
  }
  // The platform is a setting of the whole process, so it goes back to Android for the tests that
  // follow.
  engine::Application::setPlatform(QStringLiteral("Android"));
}

TEST_F(CourseListTest, TheLiteracyMapKeepsItsUnlockPositionAndMovesBeforeItsNodes) {
  WriteCatalogue(LongCatalogue("102", "sz", 5).c_str());
  list_ = std::make_unique<CourseList>(host_, kLiteracy, [this](std::shared_ptr<LessonMap> lessons, int u) {
    refreshes_.push_back({lessons, u});
  });
  std::vector<std::pair<int, std::size_t>> moves;  // position, node refreshes seen by then
  // Registered before the list is asked for. Each entry notes how many refreshes had come by then,
  // so the pair (0, 0) reads as position 0, reported before any node was refreshed.
  list_->OnUnlockPosition([&](int u) { moves.push_back({u, refreshes_.size()}); });
  list_->GetClassList();
  ASSERT_TRUE(Pump([&] { return !refreshes_.empty(); }));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves.front(), std::make_pair(0, std::size_t(0)));
  const QString key = uid_ + QString::fromLatin1(kUnlockPositionKey);
  // The default of -1 differs from the expected 0, so the check passes only if the position was
  // really stored.
  EXPECT_EQ(platform::Prefs::Instance().GetInt(key, -1), 0);
}
}  // namespace
}  // namespace maps
