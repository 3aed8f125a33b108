/*
 * Checks what a lesson launch hands over and in which order, with the lesson host replaced by
 * hooks that note their calls in effects_. GetConfig refills one shared configuration, and
 * EnterLesson looks the class up, runs the hooks and reports the launch to analytics. The fixture
 * answers the lookups from lessons_, so a class exists only if its exact id is a key there.
 * Preferences are wiped before each test, because a launch writes to them and one test checks that
 * a key is absent.
 */
#include <QRegularExpression>

#include "platform/prefs.h"
#include "shell/loading_controller.h"
#include "shell/user_prefs.h"
#include "tests/shell/shell_fixture.h"

namespace com::vantrel::pelmora::test {
namespace {

using Record = platform::AnalyticsRecorder::Record;

class LessonLaunchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::Analytics::SetEvents(&analytics_);
    platform::Prefs::Instance().DeleteAll();
    auto& lessons = LoadingController::Lessons;
    // The lambdas capture the fixture, so the hooks must not outlive it; hooks_ collects what each
    // Set returns. The last three only append to effects_, which makes the order of the calls
    // comparable as one list.
    hooks_ += lessons.lessonIds.Set([this] { return lessons_.keys(); });
    hooks_ += lessons.lessonJson.Set([this](const QString& id) { return lessons_.value(id); });
    hooks_ += lessons.setStudyClass.Set([this](const QString& id) { effects_ << "class " + id; });
    hooks_ += lessons.keepCourseMap.Set([this] { effects_ << QStringLiteral("keep map"); });
    hooks_ += lessons.startLesson.Set([this](starter::StartConfig& c) { effects_ << "start " + c.classId; });
  }
  void TearDown() override {
    platform::Analytics::SetEvents(nullptr);
    ShellTest::TearDown();
  }

  // One id has upper-case letters and the other does not. QMap compares keys by case, so l00py001
  // finds nothing here.
  QMap<QString, QString> lessons_{{QStringLiteral("l00PY001"), QStringLiteral(R"({"pkgName":"com.x.l00PY001"})")},
                                  {QStringLiteral("l00sz001"), QStringLiteral(R"({"pkgName":"com.x.l00sz001"})")}};
  QStringList effects_;
};

TEST_F(LessonLaunchTest, OneKeptConfigurationRefilledPerLaunch) {
  UserPrefs::SetUserId(QStringLiteral("100001"));
  UserPrefs::SetIsEnglish(true);
  starter::StartConfig& first = LoadingController::GetConfig(QStringLiteral("l00PY001"));
  // The id is copied because first is a reference to the shared configuration: after the next
  // GetConfig, first.Uuid would read the new value.
  const QString firstUuid = first.Uuid;
  // An entry that GetConfig does not fill itself has to survive the next fill, so others may be
  // updated but not cleared.
  first.others.insert(QStringLiteral("fromElsewhere"), QStringLiteral("kept"));

  UserPrefs::SetIsEnglish(false);
  starter::StartConfig& second = LoadingController::GetConfig(QStringLiteral("l00sz001"));
  EXPECT_EQ(&first, &second);
  EXPECT_NE(second.Uuid, firstUuid);
  static const QRegularExpression guid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  EXPECT_TRUE(guid.match(firstUuid).hasMatch()) << firstUuid.toStdString();
  EXPECT_TRUE(guid.match(second.Uuid).hasMatch()) << second.Uuid.toStdString();

  EXPECT_EQ(second.classId, QStringLiteral("l00sz001"));
  EXPECT_EQ(second.userId, QStringLiteral("100001"));
  EXPECT_TRUE(second.needCommon);
  EXPECT_TRUE(second.isFromQ4e);
  EXPECT_FALSE(second.isDebug);
  EXPECT_FALSE(second.isMX20);
  EXPECT_EQ(second.pathRoot, engine::Application::persistentDataPath() + QStringLiteral("/lessons"));
  EXPECT_EQ(second.others.value(QStringLiteral("isEnglishMode")), QStringLiteral("false"));
  EXPECT_EQ(second.others.value(QStringLiteral("classInfo")), lessons_.value(QStringLiteral("l00sz001")));
  EXPECT_EQ(second.others.value(QStringLiteral("fromElsewhere")), QStringLiteral("kept"));
}

TEST_F(LessonLaunchTest, TheLessonReturnsToItsCourseMap) {
  // The subject letters decide the scene whatever their case: sz goes to LessonRz, the others to
  // Lesson. The id py is too short to have letters after a prefix and must still give a scene.
  const std::pair<const char*, const char*> cases[] = {
      {"l00PY001", "Lesson"}, {"l00py001", "Lesson"}, {"l00sz001", "LessonRz"}, {"py", "Lesson"}, {"l00Sz001", "LessonRz"}};
  for (const auto& [classId, scene] : cases) {
    SCOPED_TRACE(classId);
    starter::StartConfig& config = LoadingController::GetConfig(QLatin1String(classId));
    ASSERT_TRUE(config.onReturn);
    config.onReturn();
    EXPECT_EQ(LoadingController::asyncLoadSceneName(), QLatin1String(scene));
  }
}

TEST_F(LessonLaunchTest, ALaunchStartsTheHostAndReportsIt) {
  Boot();
  UserPrefs::SetUserId(QStringLiteral("100001"));
  // Boot may report events of its own, so the recorder is emptied to let the count of three below
  // cover the launch alone.
  analytics_.Clear();
  ASSERT_TRUE(LoadingController::EnterLesson(QStringLiteral("l00PY001")));
  // The class is set and the course map kept before the lesson starts, so the lesson never runs
  // ahead of the state it depends on.
  EXPECT_EQ(effects_, (QStringList{"class l00PY001", "keep map", "start l00PY001"}));
  EXPECT_EQ(platform::Prefs::Instance().GetInt(QStringLiteral("isShow"), -1), 0);
  EXPECT_EQ(engine::Application::sleepTimeout(), engine::Application::kNeverSleep);
  const starter::StartConfig& config = LoadingController::GetConfig(QStringLiteral("l00PY001"));
  EXPECT_EQ(config.others.value(QStringLiteral("classInfo")), lessons_.value(QStringLiteral("l00PY001")));

  std::vector<Record> records = analytics_.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].client, Record::Client::Session);
  EXPECT_EQ(records[0].name, QStringLiteral("entry_lesson"));
  EXPECT_EQ(records[0].attributes, (platform::AnalyticsAttributes{{"classId", "l00PY001"}}));
  EXPECT_EQ(records[1].client, Record::Client::Event);
  EXPECT_EQ(records[1].description, QStringLiteral("进入课程l00PY001"));
  EXPECT_EQ(records[2].name, QStringLiteral("launcher_lesson"));
  EXPECT_EQ(records[2].attributes.value(QStringLiteral("uid")), QStringLiteral("100001"));
  // 32 hexadecimal digits and 4 hyphens make 36 characters.
  EXPECT_EQ(records[2].attributes.value(QStringLiteral("uuid")).size(), 36);
  static const QRegularExpression time(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)"));
  EXPECT_TRUE(time.match(records[2].attributes.value(QStringLiteral("time"))).hasMatch());
}

// The class list's key is the class id exactly: an id that differs only in letter case names
// another class.
TEST_F(LessonLaunchTest, AMissingEntryLaunchesNothingAndTellsTheUser) {
  Boot();
  analytics_.Clear();
  EXPECT_FALSE(LoadingController::EnterLesson(QStringLiteral("l00sz999")));
  EXPECT_FALSE(LoadingController::EnterLesson(QStringLiteral("l00py001")));
  // The configuration is kept between launches, so for an unknown id the classInfo of an earlier
  // fill must not remain, or a lesson would be given the description of another class.
  EXPECT_FALSE(LoadingController::GetConfig(QStringLiteral("L00SZ001")).others.contains(QStringLiteral("classInfo")));
  EXPECT_TRUE(effects_.isEmpty());
  // The key is checked for absence, not for a value, since a successful launch stores 0 and a
  // default could hide that.
  EXPECT_FALSE(platform::Prefs::Instance().HasKey(QStringLiteral("isShow")));
  EXPECT_TRUE(analytics_.Records().empty());
  Frames(1);
  EXPECT_TRUE(Shown("Toast"));
  EXPECT_EQ(OverlayComponent<engine::Text>("Toast/Text")->text(), QString::fromUtf8(LoadingController::kMissingLessonText));
}

}  // namespace
}  // namespace com::vantrel::pelmora::test
