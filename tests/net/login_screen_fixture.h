/*
 * The fixture registers every component family the sign-in scenes use, opens a database in a
 * temporary folder and instantiates the public overlay prefab, so a test can load a scene and
 * press its buttons. A test then reads the result from three places: the controller's widgets, the
 * stored preferences, and the requests the server recorded. Two clocks run apart: Frames moves the
 * engine by sixtieths of a second, while now_ moves the resend rule and changes only when a test
 * adds to it.
 */
#pragma once
// The sign-in screen against the development server: the real scene document, the shell's
// overlays, the account store and the study database, with a fake monotonic clock for the
// SMS-code resend rule.
#include "maps/map_components.h"
#include "net/login2_controller.h"
#include "net/login_rules.h"

#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/global_info.h"
#include "net/net_components.h"
#include "parent/parent_components.h"
#include "records/db_util.h"
#include "records/sync/progress_rows.h"
#include "records/sync/study_data_manager.h"
#include "shell/public.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"
#include "tests/net/net_client_fixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace com::vantrel::pelmora::test {

class LoginScreenTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    // Set again before each test, so the iPhone platform chosen by the visitor test does not carry
    // over into the next one.
    engine::Application::setPlatform(QStringLiteral("Linux"));
    engine::Application::setIdentifier(QStringLiteral("com.qov.shizi"));
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::RegisterEngineComponents();
    RegisterShellComponents();
    net::RegisterNetComponents();
    maps::RegisterMapComponents();  // "Home", where a signed-in child lands, holds the subject wheel
    parent::RegisterParentComponents();  // every sign-in screen can open the agreements in the app
    // The pulls after a stored token, in the app's order: the progress download first.
    tokens_ += UserPrefs::AddTokenStoredHook([] { DataBase::StudyDataManager::GetStudyData(); });
    tokens_ += UserPrefs::AddTokenStoredHook([] { net::HttpUtils::GetUserGold(net::RequestHooks::Host()); });
    tokens_ += UserPrefs::AddTokenStoredHook([] { net::HttpUtils::SyncPageInfo(net::RequestHooks::Host()); });
    ASSERT_TRUE(dbDir_.isValid());
    DataBase::DBUtil::Init(dbDir_.path(), 0);
    // The controller hands the sign-in reply to this writer. Require() runs when the reply
    // arrives, not here.
    tokens_ += Login2Controller::WriteSignInProgress.Set(
        [](const net::LoginResponse& r) { DataBase::WriteSignInProgress(DataBase::DBUtil::Require(), r); });
    // The lambda holds this fixture, so TearDown has to replace the clock before the fixture is
    // gone.
    net::VCodeRule::SetClock([this] { return now_; });
    // The rule's state is static and now_ starts at 5000 in each test, so a number used by an
    // earlier test could still be waiting.
    net::VCodeRule::Reset();
    net::GlobalInfo::IsAppVerify(false);
    // Consent is given beforehand, so the start button leads straight to the sign-in pages.
    platform::Prefs::Instance().SetInt(QLatin1String(Login2Controller::kConsentKey), 1);

    ASSERT_TRUE(engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr));
    engine_->Tick(1.f / 60);
    ASSERT_NE(Public::Instance(), nullptr);
  }
  // Hooks and clock go first, then the engine with its scenes. The database closes after them,
  // when none of these can reach it any more.
  void TearDown() override {
    tokens_.Clear();
    net::VCodeRule::SetClock({});
    net::VCodeRule::Reset();
    engine_.reset();
    DataBase::DBUtil::Dispose();
    NetClientTest::TearDown();
  }

  Login2Controller* Open(const char* scene = "Login2") {
    // LoadScene returns the error text, so an empty string means success.
    EXPECT_EQ(engine_->scenes().LoadScene(QString::fromLatin1(scene)), QString());
    Frames(2);
    Login2Controller* c = nullptr;
    for (engine::Node* root : engine_->scenes().GetActiveScene()->roots())
      if (!c) c = root->GetComponent<Login2Controller>();
    return c;
  }
  // Qt events run before each tick, so a reply that has arrived is handled before the frame that
  // follows it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      QCoreApplication::processEvents();
      engine_->Tick(1.f / 60);
    }
  }
  // Lets the panel's moves finish.
  void Settle() { Frames(60); }

  template <class T>
  T* W(Login2Controller* c, const char* name) {
    engine::Node* n = c->Widget(name);
    EXPECT_TRUE(n) << name;
    return n ? n->GetComponent<T>() : nullptr;
  }
  // A widget under a hidden parent counts as hidden, and so does one that does not exist.
  bool Visible(Login2Controller* c, const char* name) {
    engine::Node* n = c->Widget(name);
    return n && n->activeInHierarchy();
  }
  QString TitleText(Login2Controller* c) { return c->Widget("Dialogs")->Find(u"Title")->GetComponent<engine::Text>()->text(); }
  QString ToastText() {
    engine::Node* toast = Public::Instance()->node()->Find(u"Toast");
    if (!toast || !toast->activeSelf()) return {};
    return toast->GetComponentInChildren<engine::Text>(true)->text();
  }
  int Posts(const std::string& path) {
    const net::Json records = Control("GET", "records?path=" + path);
    // An answer that is no array gives -1, so a failed query cannot pass for "nothing was posted".
    return records.is_array() ? int(records.size()) : -1;
  }
  std::vector<std::string> PostedPaths() {
    std::vector<std::string> paths;
    for (const auto& r : Control("GET", "records")) paths.push_back(r.value("path", ""));
    return paths;
  }
  std::string Field(const std::string& path, const std::string& name) {
    for (const auto& [k, v] : RecordedFields(path))
      if (k == name) return v;
    // The marker tells a field that was not sent from one sent empty.
    return "<none>";
  }
  // The server answers `path` with a successful sign-in of `phone` whose chapter row carries a
  // score that is no number, so that the reply's progress cannot be written.
  void ServeUnwritableProgress(const char* path, const char* phone = "13800138125") {
    const net::Json chapter = {{"uid", 4242},         {"u_ch_id", "ch1"},     {"u_ch_is_comp", 1},
                               {"u_ch_total_time", 1}, {"u_cls_id", "l00py001"}, {"u_ch_total_times", 1},
                               {"u_ch_score_highest", "eighty"}, {"u_ch_coin_can_get", 0}};
    const net::Json reply = {{"result", 1},
                             {"description", ""},
                             {"info", {{"uid", 4242}, {"token", "t"}, {"phone", phone}, {"needBindPhone", 1}}},
                             {"cls", net::Json::array()},
                             {"ch", {chapter}}};
    Control("POST", "faults", net::Json{{"path", path}, {"mode", "body"}, {"body", reply.dump()}}.dump());
  }
  bool SignedOut() { return UserPrefs::UserId().isEmpty() && UserPrefs::Token().isEmpty() && UserPrefs::Phone().isEmpty(); }

  void TypePhone(Login2Controller* c, const char* phone) { W<engine::InputField>(c, "PhoneIF")->setText(QString::fromLatin1(phone)); }

  // From the start button to the code page for `phone`.
  void ToCodePage(Login2Controller* c, const char* phone) {
    W<engine::Button>(c, "Button")->Press();
    Settle();
    W<engine::Button>(c, "OtherLoginButton")->Press();
    Settle();
    TypePhone(c, phone);
    W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(true);
    W<engine::Button>(c, "NextButton")->Press();
    // A fatal assertion leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
    Settle();
  }

  QTemporaryDir dbDir_;
  platform::HookTokens tokens_;
  std::int64_t now_ = 5000;
};

}  // namespace com::vantrel::pelmora::test
