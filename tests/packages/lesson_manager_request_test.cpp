// The lesson-list cache asking the development server for a fresh list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "packages/cache_files.h"
#include "packages/lesson_manager.h"
#include "packages/md5.h"
#include "tests/net/net_client_fixture.h"

namespace packages::test {
namespace {

using Lesson = LessonManager::Lesson;

// Drives the lesson-list cache against a development server holding a small catalogue: one lesson
// of type 102 at version 3 and one common package. A request goes through LessonManager to the
// server, and its reply feeds the memory caches and a list file on disk, which the tests compare
// afterwards. LessonManager's state is static, so it is reset before and after each test, and
// pending cache-file work has to finish before files are read or folders go away.
class LessonListRequestTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    engine::Application::setPersistentDataPath(dir_.filePath("persistent"));
    QDir().mkpath(dir_.filePath("persistent"));
    LessonManager::Reset();
    QFile catalogue(dir_.filePath("content/classes.json"));
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(R"({"classList": {"102": [
        {"classId": 1, "pkgName": "com.vantrel.L00SZ001", "resUrl": "packages/l00sz001.zip", "classVersion": 3}]},
      "commonList": [{"classId": 9, "pkgName": "com.vantrel.common", "resUrl": "packages/common.zip", "classVersion": 2}]})");
    catalogue.close();
    SignInVisitor();
  }
  void TearDown() override {
    Pump([] { return CacheFiles::Idle(); });
    LessonManager::Reset();
    NetClientTest::TearDown();
  }
  // Asks for the user's literacy list; the number of answers that came within the wait.
  int Ask(int waitMs = 0) {
    // The callback holds this counter by reference. With waitMs at 0 the wait ends at the first
    // answer. A positive waitMs runs its full time, which is how a test can show that no answer
    // came.
    int answers = 0;
    LessonManager::GetLessonList(host_, uid_, 102, [&](const std::optional<Lesson>&, const LessonManager::UserLessons*) {
      ++answers;
    });
    if (waitMs > 0) {
      PumpFor(waitMs);
    } else {
      EXPECT_TRUE(Pump([&] { return answers > 0; }));
    }
    // The list file is written apart from the answer, so ListFile() is meaningful only once the
    // cache files are idle.
    Pump([] { return CacheFiles::Idle(); });
    return answers;
  }
  QByteArray ListFile() const {
    // The name is the MD5 of the user id followed by the list type, here the 102 that Ask()
    // requests. A missing file reads as an empty array.
    QFile file(LessonManager::RootPath() + Md5::Md5Encrypt(uid_ + "102"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  std::string ClazzRecord() {
    for (const auto& [key, value] : RecordedFields("/clazz/getClassList"))
      if (key == "clazzRecord") return value;
    return {};
  }
};

TEST_F(LessonListRequestTest, AReplyWithoutAClassListKeepsTheListAndItsFile) {
  ASSERT_EQ(Ask(), 1);
  // The common package is not counted among the user's lessons, so one entry is expected.
  ASSERT_EQ(LessonManager::Cache().value(uid_).size(), 1);
  const QByteArray file = ListFile();
  ASSERT_FALSE(file.isEmpty());

  Control("POST", "faults",
          R"({"path": "/clazz/getClassList", "mode": "body",
              "body": "{\"result\": 1, \"description\": \"\", \"systemTime\": 1, \"info\": {\"commonList\": []}}"})");
  // A positive wait is needed here: waiting for an answer would itself fail when none comes.
  EXPECT_EQ(Ask(800), 0) << "no answer without a class list";
  EXPECT_EQ(LessonManager::Cache().value(uid_).size(), 1);
  EXPECT_EQ(LessonManager::MemoryCacheLessonInfo().value(LessonManager::ListKey(uid_, 102)).size(), 1u);
  EXPECT_EQ(ListFile(), file);

  // An empty class list is a list: it empties the user's list of that type.
  Control("POST", "faults",
          R"({"path": "/clazz/getClassList", "mode": "body",
              "body": "{\"result\": 1, \"description\": \"\", \"systemTime\": 1, \"info\": {\"classList\": [], \"commonList\": []}}"})");
  EXPECT_EQ(Ask(), 1);
  EXPECT_TRUE(LessonManager::MemoryCacheLessonInfo().value(LessonManager::ListKey(uid_, 102)).empty());
}

TEST_F(LessonListRequestTest, InstalledRecordsGoOutPackageNameFirst) {
  Lesson lesson;
  lesson.pkgName = "com.vantrel.L00SZ001";
  // The catalogue offers version 3, so an installed 2 must be sent as the record and come back
  // marked for update.
  lesson.classVersion = 2;
  LessonManager::LessonStatusUpdate(lesson, uid_, 102, false);
  ASSERT_EQ(Ask(), 1);
  EXPECT_EQ(ClazzRecord(), R"([{"classPkgName":"com.vantrel.L00SZ001","classId":"L00SZ001","classVersion":2}])");
  EXPECT_EQ(LessonManager::Cache().value(uid_).value("l00sz001").isUpdate, 1) << "the server read the older version";
}

}  // namespace
}  // namespace packages::test
