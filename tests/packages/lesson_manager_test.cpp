// The lesson-list disk cache: files named by digests, written whole, read tolerantly.
#include <gtest/gtest.h>

#include <QBuffer>

#include "packages/cache_files.h"
#include "packages/lesson_manager.h"
#include "packages/md5.h"
#include "shell/gzip_utils.h"
#include "tests/packages/store_fixture.h"

namespace packages::test {
namespace {

using Lesson = LessonManager::Lesson;

// The class name is derived from the package name, so a test can tell that a field other than the
// key survived the trip through a file.
Lesson Entry(const QString& pkgName, int version = 1) {
  Lesson lesson;
  lesson.pkgName = pkgName;
  lesson.classVersion = version;
  lesson.className = "name of " + pkgName;
  return lesson;
}

// Keeps the iteration order of the set, so comparisons against a list check the order of entries
// as well as their presence.
QStringList Names(const LessonManager::LessonSet& set) {
  QStringList names;
  for (const Lesson& l : set) names << l.pkgName;
  return names;
}

// LessonManager keeps its lists in static state, so each test starts and ends with a Reset. File
// work runs in the background, and a test has to call Flush before it looks at files.
class CacheTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    LessonManager::Reset();
  }
  void TearDown() override {
    // Pending file work has to finish before the lists are dropped and the base fixture is torn
    // down, or it would run on into the next test.
    EXPECT_TRUE(Until([] { return CacheFiles::Idle(); }));
    LessonManager::Reset();
    StoreTest::TearDown();
  }
  void Flush() { ASSERT_TRUE(Until([] { return CacheFiles::Idle(); })); }
  // The digest is appended without a separator, so RootPath() has to end with one.
  QString File(const QString& name) { return LessonManager::RootPath() + Md5::Md5Encrypt(name); }
  void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
};

TEST(Md5Digest, UpperCaseHexOfUtf8) {
  EXPECT_EQ(Md5::Md5Encrypt(QString()), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5::Md5Encrypt(QString("DownloadedLessons")).size(), 32);
  EXPECT_EQ(Md5::Md5Encrypt(QString("abc")), "900150983CD24FB0D6963F7D28E17F72");
  QByteArray bytes("skip this|digest this");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The digest of a device starts at its current position: the 10 characters of "skip this|" are
  // passed over and only "digest this" counts.
  buffer.seek(10);
  EXPECT_EQ(Md5::Md5Encrypt(buffer), Md5::Md5Encrypt(QString("digest this")));
}

// Both updates land in the list of user u1 and type 102, but only the one passed false also enters
// the downloaded set. Map keys are the last part of the package name in lower case, while pkgName
// keeps its own case.
TEST_F(CacheTest, ListsRoundTripThroughTheirFiles) {
  LessonManager::LessonStatusUpdate(Entry("com.vantrel.L00SZ001"), "u1", 102, false);
  LessonManager::LessonStatusUpdate(Entry("com.vantrel.l00sz002", 4), "u1", 102, true);
  Flush();
  // The list name is the user id followed directly by the type: "u1" and 102 give "u1102".
  ASSERT_TRUE(QFile::exists(File("u1102")));
  ASSERT_TRUE(QFile::exists(File("DownloadedLessons")));

  // Emptying the memory forces the answers below to come from the files.
  LessonManager::Reset();
  bool answered = false;
  LessonManager::AsyncGetLessonInfoFromDisk("u1", 102, [&](const std::optional<Lesson>&, const LessonManager::UserLessons* lessons) {
    answered = true;
    ASSERT_NE(lessons, nullptr);
    EXPECT_EQ(lessons->size(), 2);
    EXPECT_EQ(lessons->value("l00sz001").className, "name of com.vantrel.L00SZ001");
    EXPECT_EQ(lessons->value("l00sz002").classVersion, 4);
  });
  ASSERT_TRUE(Until([&] { return answered; }));
  EXPECT_EQ(Names(LessonManager::MemoryCacheLessonInfo()[LessonManager::ListKey("u1", 102)]),
            QStringList({"com.vantrel.L00SZ001", "com.vantrel.l00sz002"}));

  LessonManager::AsyncGetDownloadedLessonsInfoFromDisk();
  ASSERT_TRUE(Until([] { return LessonManager::Downloaded().has_value(); }));
  EXPECT_EQ(Names(*LessonManager::Downloaded()), QStringList{"com.vantrel.L00SZ001"});
}

TEST_F(CacheTest, CommonEntryRemovedOnlyInMemoryComesBackFromItsFile) {
  LessonManager::CommonStatusUpdate(Entry("com.vantrel.common.sz", 5), false);
  Flush();
  // Passing true takes the entry out of the set in memory but leaves the file as it was, so the
  // load after the Reset finds version 5 again.
  LessonManager::CommonStatusUpdate(Entry("com.vantrel.common.sz", 5), true);
  EXPECT_EQ(Names(*LessonManager::Downloaded()), QStringList());
  Flush();
  LessonManager::Reset();
  LessonManager::AsyncGetDownloadedLessonsInfoFromDisk();
  LessonManager::AsyncGetCommonInfoFromDisk();
  ASSERT_TRUE(Until([] { return LessonManager::Downloaded() && LessonManager::Common(); }));
  EXPECT_EQ(Names(*LessonManager::Downloaded()), QStringList{"com.vantrel.common.sz"});
  EXPECT_EQ(LessonManager::Common()->classVersion, 5);
}

TEST_F(CacheTest, BrokenFilesReadAsEmpty) {
  using com::vantrel::pelmora::utils::GZipUtils;
  struct Case {
    const char* label;
    QByteArray content;
  };
  // Each case fails at a later stage of reading than plain garbage would. Twelve Base64 characters
  // still decode, to 9 bytes, so the truncated case gets as far as decompression; the last one is
  // well-formed JSON nested 50000 levels deep.
  for (const Case& c : {Case{"not Base64", "@@@"}, Case{"truncated", GZipUtils::GZipCompress("[{\"pkgName\": \"a\"}]").toUtf8().left(12)},
                        Case{"not JSON", GZipUtils::GZipCompress("{").toUtf8()},
                        Case{"wrong type", GZipUtils::GZipCompress("[{\"classId\": \"x\"}]").toUtf8()},
                        Case{"deeply nested", GZipUtils::GZipCompress(QString(50000, '[') + QString(50000, ']')).toUtf8()}}) {
    SCOPED_TRACE(c.label);
    LessonManager::Reset();
    WriteText(File("u2104"), c.content);
    WriteText(File("DownloadedLessons"), c.content);
    bool answered = false;
    const LessonManager::UserLessons* seen = nullptr;
    LessonManager::AsyncGetLessonInfoFromDisk("u2", 104, [&](const std::optional<Lesson>&, const LessonManager::UserLessons* lessons) {
      answered = true;
      seen = lessons;
    });
    LessonManager::AsyncGetDownloadedLessonsInfoFromDisk();
    ASSERT_TRUE(Until([&] { return answered && LessonManager::Downloaded(); }));
    // An unreadable file has to give an empty map, not a null one. The pointer is read after the
    // callback has returned, so it must point at storage that outlives the call.
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->isEmpty());
    EXPECT_TRUE(LessonManager::Downloaded()->empty());
  }
}

TEST_F(CacheTest, TwoQuickSavesLeaveTheLaterContent) {
  const QString path = File("DownloadedLessons");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // Saves are queued without waiting in between. Round 0 saves l0 and l1 and must find l1; round
    // 4 saves l0 to l5 and must find l5.
    for (int i = 0; i <= round + 1; ++i) {
      LessonManager::AsyncSaveDownloadedLessonsToDisk({Entry(QString("com.vantrel.l%1").arg(i))});
    }
    Flush();
    QString error;
    const auto json = CacheFiles::Load(path, &error);
    ASSERT_TRUE(json) << error.toStdString();
    EXPECT_EQ((*json)[0]["pkgName"], QString("com.vantrel.l%1").arg(round + 1).toStdString());
  }
  // Exactly one file may remain, so no temporary file is left beside the target.
  EXPECT_EQ(QDir(LessonManager::RootPath()).entryList(QDir::Files).size(), 1);
}

TEST_F(CacheTest, ALoadDoesNotOverwriteASetChangedMeanwhile) {
  LessonManager::AsyncSaveDownloadedLessonsToDisk({Entry("com.vantrel.old")});
  Flush();
  LessonManager::AsyncGetDownloadedLessonsInfoFromDisk();
  // The update is made without waiting for the load. A load result that simply replaced the set
  // would lose com.vantrel.new.
  LessonManager::LessonStatusUpdate(Entry("com.vantrel.new"), "u1", 104, false);
  Flush();
  EXPECT_EQ(Names(*LessonManager::Downloaded()), QStringList({"com.vantrel.old", "com.vantrel.new"}));
}

TEST_F(CacheTest, NoRequestWithoutHostUserOrType) {
  LessonManager::LessonStatusUpdate(Entry("com.vantrel.l00py001"), "u1", 104, false);
  Flush();
  bool loaded = false;
  LessonManager::AsyncGetLessonInfoFromDisk("u1", 104, [&](const auto&, const auto*) { loaded = true; });
  ASSERT_TRUE(Until([&] { return loaded; }));
  // The map handed back depends on the user: u1 has lists in memory and gets one even with type 0
  // or no host, while an empty or unknown user gets null.
  for (auto [host, uid, type, hasMap] : std::vector<std::tuple<engine::Component*, QString, int, bool>>{
           {host_, "u1", 0, true}, {nullptr, "u1", 104, true}, {host_, "", 104, false}, {host_, "u9", 0, false}}) {
    bool answered = false;
    LessonManager::GetLessonList(host, uid, type, [&](const std::optional<Lesson>&, const LessonManager::UserLessons* lessons) {
      answered = true;
      EXPECT_EQ(lessons != nullptr, hasMap) << uid.toStdString();
    });
    // Checked without waiting, because in these cases the callback has to run before GetLessonList
    // returns.
    EXPECT_TRUE(answered);
  }
}

}  // namespace
}  // namespace packages::test
