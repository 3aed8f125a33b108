// The shared rules of both course maps, as tables: unlock position, node states, the lesson map's
// keys and the common-package decision.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/core/application.h"
#include "maps/course_rules.h"
#include "records/db_helper.h"
#include "records/db_util.h"

namespace maps {
namespace {

// Puts the rules shared by both course maps into tables of inputs and expected results. Completed
// lessons give an unlock position, a node's name gives its own position, and the two together with
// the lesson map and the installed files decide the node's state. Further tables cover the keys of
// the lesson map, the cache file's name and what to do about the common package. Most tests build
// their data in memory; the installed-state test creates files, and the last one reads records
// back from a real database.
Lesson Entry(const QString& pkgName, const QString& resUrl = QStringLiteral("https://cdn.test/p.zip"),
             int isUpdate = 0) {
  Lesson lesson;
  lesson.pkgName = pkgName;
  lesson.resUrl = resUrl;
  lesson.isUpdate = isUpdate;
  return lesson;
}

TEST(UnlockPosition, HighestCompletedPositionOfTheCourse) {
  struct Case {
    const char* what;
    QHash<QString, int> cls;
    const char* code;
    int expected;
  };
  // Only entries with value 1 whose key belongs to the course count, by the number in their last
  // three characters. In the first row 1 and 12 qualify, 13 has value 0 and 20 belongs to
  // literacy, so the answer is 12.
  const std::vector<Case> cases = {
      {"the example", {{"l00py001", 1}, {"l00py012", 1}, {"l00py013", 0}, {"l00sz020", 1}}, "PY", 12},
      {"the example, literacy", {{"l00py001", 1}, {"l00py012", 1}, {"l00py013", 0}, {"l00sz020", 1}}, "SZ", 20},
      {"nothing completed", {{"l00py001", 0}}, "PY", 0},
      {"code and three digits", {{"PY007", 1}}, "PY", 7},
      {"three characters never count", {{"PY9", 1}, {"007", 1}}, "PY", 0},
      {"a value other than 1", {{"l00py030", 2}, {"l00py002", 1}}, "PY", 2},
      {"upper-case id, lower-case code", {{"L00PY015", 1}}, "py", 15},
      {"not digits at the end", {{"l00pyabc", 1}, {"l00py003", 1}}, "PY", 3},
      {"empty key", {{"", 1}, {"l00py004", 1}}, "PY", 4},
      {"another course only", {{"l00sz050", 1}}, "PY", 0},
  };
  for (const Case& c : cases) {
    StudyRecords records{{QStringLiteral("cls"), c.cls}};
    EXPECT_EQ(ComputeUnlockPosition(&records, QString::fromLatin1(c.code)), c.expected) << c.what;
  }
  // No records at all and records without a "cls" table both give 0, the same as a user who has
  // completed nothing.
  EXPECT_EQ(ComputeUnlockPosition(nullptr, QStringLiteral("PY")), 0);
  StudyRecords noCls{{QStringLiteral("other"), {{QStringLiteral("l00py009"), 1}}}};
  EXPECT_EQ(ComputeUnlockPosition(&noCls, QStringLiteral("PY")), 0);
}

TEST(NodePosition, FromTheLastThreeCharacters) {
  struct Case {
    const char* name;
    int pinyin;
    std::optional<int> literacy;
  };
  // The two maps read names differently. "001" has nothing before its three digits, so pinyin
  // finds no position but literacy gives 1. "+12" is read as a signed number by pinyin, while
  // literacy accepts digits alone.
  const std::vector<Case> cases = {
      {"l00py001", 1, 1},     {"l00py077", 77, 77}, {"001", kNoPosition, 1},
      {"py", kNoPosition, {}}, {"l00pyend", kNoPosition, {}}, {"l00py+12", 12, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PinyinPosition(QString::fromLatin1(c.name)), c.pinyin) << c.name;
    EXPECT_EQ(LiteracyPosition(QString::fromLatin1(c.name)), c.literacy) << c.name;
  }
}

// Points the persistent folder at a temporary one for each test and restores it after, since the
// path is global to the process.
class InstalledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    saved_ = engine::Application::persistentDataPath();
    engine::Application::setPersistentDataPath(dir_.path());
  }
  void TearDown() override { engine::Application::setPersistentDataPath(saved_); }
  // An empty module file at lessons/<id>/<id>.dll is enough for a lesson to count as installed.
  // The case of the id is kept in both names.
  void Install(const QString& id) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("lessons/" + id)));
    QFile dll(dir_.filePath("lessons/" + id + "/" + id + ".dll"));
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
  }
  QTemporaryDir dir_;
  QString saved_;
};

TEST_F(InstalledTest, StateRuleOfEveryNode) {
  Install("l00py001");
  Install("l00py006");
  Install("l00py007");
  Install("L00PY003");
  LessonMap lessons{
      {"l00py001", Entry("com.vantrel.l00py001")},
      {"l00py002", Entry("com.vantrel.l00py002")},
      {"L00PY003", Entry("com.vantrel.L00PY003")},
      {"l00py004", Entry("com.vantrel.l00py004", "")},
      {"l00py006", Entry("com.vantrel.l00py006", "https://cdn.test/6.zip", 1)},
      {"l00py007", Entry("com.vantrel.l00py007")},
  };
  struct Case {
    const char* what;
    const char* id;
    int unlock;
    LessonStatus expected;
    bool next;
  };
  using S = LessonStatus;
  // A node is locked without an entry, without an address, or when its position is above unlock +
  // 1. Otherwise it counts as downloaded if it is installed and not flagged for update. For
  // example, with unlock 5, lesson 6 is next but flagged, so it must be downloaded again, and
  // lesson 7 is locked although installed. "l00py003" finds its entry ignoring case, but the
  // folder is "L00PY003", so on a case-sensitive file system it isn't installed.
  const std::vector<Case> cases = {
      {"first lesson, nothing done", "l00py001", 0, S::UnlockDownload, true},
      {"second lesson, nothing done", "l00py002", 0, S::Lock, false},
      {"next lesson, not installed", "l00py002", 1, S::UnlockUndownload, true},
      {"the server's upper case, exact", "L00PY003", 2, S::UnlockDownload, true},
      {"looked up ignoring case", "l00py003", 5, S::UnlockUndownload, false},
      {"no download address", "l00py004", 9, S::Lock, false},
      {"not in the list", "l00py005", 9, S::Lock, false},
      {"installed but flagged for update", "l00py006", 5, S::UnlockUndownload, true},
      {"beyond the next lesson, installed", "l00py007", 5, S::Lock, false},
  };
  for (const Case& c : cases) {
    const QString id = QString::fromLatin1(c.id);
    const int position = PinyinPosition(id);
    EXPECT_EQ(StateFor(&lessons, id, position, c.unlock), c.expected) << c.what;
    // The next lesson is exactly unlock + 1: position 2 is next with unlock 1, but position 3 with
    // unlock 5 is an earlier lesson.
    EXPECT_EQ(IsNextLesson(position, c.unlock), c.next) << c.what;
  }
  EXPECT_EQ(StateFor(nullptr, "l00py001", 1, 0), S::Lock) << "no lesson map yet";
  // The unlock value is close to the largest int but leaves room for the + 1: 2147483645 + 1 still
  // fits. Even such a high value must not open a name without a position.
  EXPECT_EQ(StateFor(&lessons, "py1", PinyinPosition("py1"), 2147483647 - 2), S::Lock) << "no position";
}

TEST(LessonMap, KeyedByTheLastSegmentOfThePackageName) {
  net::LessonListResponse response;
  EXPECT_EQ(BuildLessonMap(response, kPinyin), nullptr) << "no info";
  // The info now exists but its class list is empty, and that too gives no map instead of an empty
  // one.
  response.info.emplace();
  EXPECT_EQ(BuildLessonMap(response, kPinyin), nullptr) << "empty class list";
  response.info->classList = {Entry("com.vantrel.L00SZ001"), Entry("com.vantrel.l00py001"),
                              Entry("com.vantrel.l00py001", "https://cdn.test/later.zip"), Entry("plain")};
  const auto pinyin = BuildLessonMap(response, kPinyin);
  ASSERT_NE(pinyin, nullptr);
  // Four entries give three keys, because "l00py001" comes twice. A package name without a dot,
  // like "plain", is its own last segment.
  EXPECT_EQ(pinyin->keys().size(), 3);
  EXPECT_TRUE(pinyin->contains("L00SZ001"));
  EXPECT_TRUE(pinyin->contains("plain"));
  EXPECT_EQ(pinyin->value("l00py001").resUrl, "https://cdn.test/later.zip") << "a later entry replaces";
  // For literacy the keys are turned to lower case, while the pinyin map keeps the server's
  // spelling.
  const auto literacy = BuildLessonMap(response, kLiteracy);
  ASSERT_NE(literacy, nullptr);
  EXPECT_TRUE(literacy->contains("l00sz001"));
  EXPECT_FALSE(literacy->contains("L00SZ001"));
  ASSERT_NE(FindLesson(*pinyin, "l00sz001"), nullptr) << "found ignoring case";
  // Lookup ignores case but needs the whole key; a longer name that starts with a known key finds
  // nothing.
  EXPECT_EQ(FindLesson(*pinyin, "l00sz0011"), nullptr);
}

TEST(CacheFileName, PerUserAndCourse) {
  EXPECT_EQ(CacheFileName("/data", "u42", kPinyin), "/data/u42#104");
  EXPECT_EQ(CacheFileName("/data", "u42", kLiteracy), "/data/u42#SZ");
  // An empty user id still gives a file name. An id containing either kind of slash gives none, as
  // it could lead out of the folder.
  EXPECT_EQ(CacheFileName("/data", "", kPinyin), "/data/#104");
  EXPECT_EQ(CacheFileName("/data", "../u42", kPinyin), std::nullopt);
  EXPECT_EQ(CacheFileName("/data", "a\\b", kLiteracy), std::nullopt);
}

TEST(CommonPackage, DecisionForBothMaps) {
  enum Shape { NoList, NoInfo, NoCommon, Current, Flagged, NoAddress, FlaggedNoAddress };
  // Builds the server reply for a shape. NoList gives no reply at all, which the loop below passes
  // on as a null pointer.
  auto make = [](Shape shape) -> std::optional<net::LessonListResponse> {
    if (shape == NoList) return std::nullopt;
    net::LessonListResponse r;
    if (shape == NoInfo) return r;
    r.info.emplace();
    if (shape == NoCommon) return r;
    const bool flagged = shape == Flagged || shape == FlaggedNoAddress;
    const bool address = shape == Current || shape == Flagged;
    // The first entry is the one under test. The second has an address and no flag, so reading it
    // by mistake would turn the literacy result for a missing package without an address from a
    // toast into a download.
    r.info->commonList = {Entry("com.vantrel.common", address ? "https://cdn.test/c.zip" : "", flagged ? 1 : 0),
                          Entry("com.vantrel.ignored")};
    return r;
  };
  using A = CommonAction;
  struct Case {
    Shape shape;
    bool installed;
    A fresh, pinyin, literacy;
  };
  // An installed, unflagged package is ready even without an address, since nothing has to be
  // fetched. When a download is needed and the address is empty, the fresh list and the pinyin map
  // still choose Download, while literacy shows the no-source toast.
  const std::vector<Case> cases = {
      {NoList, true, A::Nothing, A::Nothing, A::Nothing},
      {NoInfo, true, A::Nothing, A::Nothing, A::Nothing},
      {NoCommon, true, A::ToastNoCommon, A::ToastNoCommon, A::ToastNoSource},
      {Current, true, A::Ready, A::Ready, A::Ready},
      {Current, false, A::Download, A::Download, A::Download},
      {Flagged, true, A::Download, A::Download, A::Download},
      {NoAddress, true, A::Ready, A::Ready, A::Ready},
      {NoAddress, false, A::Download, A::Download, A::ToastNoSource},
      {FlaggedNoAddress, true, A::Download, A::Download, A::ToastNoSource},
  };
  for (const Case& c : cases) {
    const auto response = make(c.shape);
    const net::LessonListResponse* r = response ? &*response : nullptr;
    // The shape appears as its place in the enum, counted from 0, so "shape 3" is Current.
    const std::string what = "shape " + std::to_string(c.shape) + (c.installed ? " installed" : " missing");
    EXPECT_EQ(DecideCommon(r, CommonCheck::FreshList, c.installed), c.fresh) << what;
    EXPECT_EQ(DecideCommon(r, CommonCheck::PinyinNode, c.installed), c.pinyin) << what;
    EXPECT_EQ(DecideCommon(r, CommonCheck::LiteracyNode, c.installed), c.literacy) << what;
  }
}

}  // namespace
}  // namespace maps

namespace maps {
namespace {

namespace db = com::vantrel::pelmora::DataBase;

TEST(StudyRecords, ReadFromTheStudyDatabaseForOneUser) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Asked before the database is opened, so the reader has to cope with there being none.
  EXPECT_TRUE(ReadStudyRecords("u1").isEmpty()) << "no database: no records, and no failure";
  db::DBUtil::Init(dir.path(), 0);
  ASSERT_NE(db::DBUtil::Instance(), nullptr);
  using C = db::UserAction::ScheduleClassColumns;
  // The order of the columns must match the order of the values in the loop below, as they are
  // paired by place.
  static constexpr db::Column cols[] = {C::UID, C::U_CLS_ID, C::U_CLS_IS_COMP};
  struct Row {
    const char* uid;
    const char* cls;
    std::int64_t done;
  };
  // Five rows for "u1" cover four lessons, since "l00py013" comes twice, first not completed and
  // then completed. The "u2" row would raise the pinyin position to 40 if users were mixed up.
  for (const Row& r : {Row{"u1", "l00py001", 1}, Row{"u1", "l00py012", 1}, Row{"u1", "l00py013", 0},
                       Row{"u1", "l00sz020", 1}, Row{"u2", "l00py040", 1}, Row{"u1", "l00py013", 1}}) {
    const db::Value values[] = {std::string_view(r.uid), std::string_view(r.cls), r.done};
    db::DBUtil::Instance()->Db().InsertValues(db::UserAction::SCHEDULE_CLASS, cols, values);
  }
  const StudyRecords records = ReadStudyRecords("u1");
  ASSERT_TRUE(records.contains("cls"));
  EXPECT_EQ(records["cls"].size(), 4);
  EXPECT_EQ(records["cls"].value("l00py013"), 1) << "the last row read wins";
  // 13 depends on the later row for that lesson; had the first one won, the highest completed
  // lesson would be 12.
  EXPECT_EQ(ComputeUnlockPosition(&records, "PY"), 13);
  EXPECT_EQ(ComputeUnlockPosition(&records, "SZ"), 20);
  EXPECT_TRUE(ReadStudyRecords("").isEmpty()) << "no user: no records";
  // Closes the database before the temporary folder goes out of scope and is deleted with the
  // files in it.
  db::DBUtil::Dispose();
}

}  // namespace
}  // namespace maps
