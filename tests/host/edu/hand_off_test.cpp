// What the edu core may ask of the app's scenes and preferences for a hand-off, through the real
// interpreter and the real bindings: "interim" added over "t01" once, and nothing else.
#include "engine/core/scene.h"
#include "parent/parent_components.h"
#include "tests/host/edu/edu_host_fixture.h"

namespace com::vantrel::starter::edu::test {
namespace {

// A core that only answers the test: each attempt gives "" or the script error it met.
const QByteArray kAskingCore = R"(
globalThis.attempt = function (f) { try { f(); return ""; } catch (e) { return String(e); } };
globalThis.CoreHotfix = { HotfixLaunch: { Start: function () {} } };
)";

class HandOffTest : public EduHostTest {
 protected:
  void SetUp() override {
    EduHostTest::SetUp();
    parent::RegisterParentComponents();
    Ship(1, kAskingCore, "1_1");
    Launch* launch = Enter();
    ASSERT_TRUE(launch && launch->coreStarted()) << (launch ? launch->failure().toStdString() : "");
  }
  // The error of `call` run by the core; "" when it went through.
  QString Attempt(const QString& call) {
    auto domain = Hotfix::DllLoader::Instance().domain();
    return domain->engine().evaluate(QStringLiteral("attempt(function () { %1; })").arg(call)).toString();
  }
  // What a refused call must leave as it was.
  struct State {
    QString active;
    int scenes;
    bool busy;
    QStringList keys;
    bool operator==(const State&) const = default;
  };
  State Now() {
    auto& prefs = platform::Prefs::Instance();
    QStringList keys;
    for (const char* key : {"Settings", "Shopping", "prefs_Lesson"})
      keys << QString::fromLatin1(key) + "=" + (prefs.HasKey(key) ? QString::number(prefs.GetInt(key, -1)) + prefs.GetString(key) : "-");
    return {engine_->scenes().activeSceneName(), engine_->scenes().sceneCount(), engine_->scenes().busy(), keys};
  }
  bool InterimLoaded() const { return engine_->scenes().GetSceneByName("interim") != nullptr; }
};

TEST_F(HandOffTest, OnlyInterimIsAddedOverTheEduRuntimeAndOnlyOnceAndEveryOtherAskIsRefused) {
  auto& prefs = platform::Prefs::Instance();
  prefs.SetString("prefs_Lesson", "Sx");
  prefs.SetInt("Shopping", 1);
  struct Case {
    const char* call;
    const char* error;
  };
  const Case refused[] = {
      {R"(SceneManager.LoadScene("Parent", true))", "may only go back to \"Home\" or add \"interim\""},
      {R"(SceneManager.LoadScene("Lesson"))", "may only go back to \"Home\" or add \"interim\""},
      {R"(SceneManager.LoadScene("t01", true))", "may only go back to \"Home\" or add \"interim\""},
      {R"(SceneManager.LoadScene("Interim", true))", "not \"Interim\""},
      {R"(SceneManager.LoadScene("interim"))", "\"interim\" is added over the edu runtime (additive)"},
      {R"(SceneManager.LoadScene("interim", false))", "\"interim\" is added over the edu runtime (additive)"},
      {R"(SceneManager.LoadScene("Home", true))", "\"Home\" replaces the edu runtime (single)"},
      {R"(PlayerPrefs.SetInt("Shopping", 0))", "not the edu runtime's to write"},
      {R"(PlayerPrefs.DeleteKey("prefs_Lesson"))", "not the edu runtime's to write"},
  };
  const State before = Now();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.call);
    const QString error = Attempt(QString::fromUtf8(c.call));
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    Frames(2);
    EXPECT_TRUE(Now() == before);
  }

  // Not over another screen.
  engine::Scene* other = engine_->scenes().CreateScene("Other");
  EXPECT_TRUE(Attempt(R"(SceneManager.LoadScene("interim", true))").contains("only over \"t01\""));
  EXPECT_FALSE(engine_->scenes().Loading("interim"));
  engine_->scenes().SetActiveScene(engine_->scenes().GetSceneByName("t01"));
  engine_->scenes().UnloadSceneAsync(other->name());
  Frames(2);

  // Over "t01": once, whether the first is still on its way or already there.
  EXPECT_EQ(Attempt(R"(PlayerPrefs.DeleteKey("Shopping"))"), "");
  EXPECT_FALSE(prefs.HasKey("Shopping"));
  EXPECT_EQ(Attempt(R"(SceneManager.LoadScene("interim", true))"), "");
  EXPECT_TRUE(Attempt(R"(SceneManager.LoadScene("interim", true))").contains("\"interim\" is loaded already"));
  Frames(2);
  ASSERT_TRUE(InterimLoaded());
  EXPECT_EQ(engine_->scenes().activeSceneName(), "t01");
  EXPECT_EQ(engine_->scenes().sceneCount(), 2);
  EXPECT_TRUE(Attempt(R"(SceneManager.LoadScene("interim", true))").contains("\"interim\" is loaded already"));
  Frames(2);
  EXPECT_EQ(engine_->scenes().sceneCount(), 2);

  // Once it has gone, the next hand-off may start.
  engine_->scenes().UnloadSceneAsync("interim");
  Frames(2);
  ASSERT_FALSE(InterimLoaded());
  EXPECT_EQ(Attempt(R"(SceneManager.LoadScene("interim", true))"), "");
  Frames(2);
  EXPECT_TRUE(InterimLoaded());
}

}  // namespace
}  // namespace com::vantrel::starter::edu::test
