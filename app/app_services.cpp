#include "app/app_services.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <optional>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "host/dll_loader.h"
#include "host/edu/edu_entry.h"
#include "host/host_components.h"
#include "host/starter.h"
#include "maps/ball_rotate.h"
#include "maps/base_lesson_controller.h"
#include "maps/course_list.h"
#include "maps/lesson_rz_c.h"
#include "maps/py_card_manager.h"
#include "maps/map_components.h"
#include "maps/parental_gate.h"
#include "net/global_info.h"
#include "net/http_utils.h"
#include "net/login2_controller.h"
#include "net/net_components.h"
#include "net/request_hooks.h"
#include "net/server_address.h"
#include "packages/edu/fetch.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "packages/lesson_downloader.h"
#include "packages/lesson_store.h"
#include "packages/package_signing.h"
#include "parent/parent_components.h"
#include "parent/parent_window.h"
#include "parent/pop_window_manager.h"
#include "parent/settings_components.h"
#include "parent/transfers.h"
#include "parent/webview_controller.h"
#include "platform/hook.h"
#include "platform/host_bridge.h"
#include "platform/os_services.h"
#include "platform/prefs.h"
#include "platform/secret_store.h"
#include "records/db_util.h"
#include "records/message_receiver.h"
#include "records/sync/progress_rows.h"
#include "records/sync/study_data_manager.h"
#include "records/sing_sound.h"
#include "shell/agreement.h"
#include "shell/app_entry.h"
#include "shell/loading_controller.h"
#include "shell/public.h"
#include "shell/shell_components.h"
#include "shell/splash.h"
#include "shell/user_prefs.h"

namespace app {

namespace {

using com::vantrel::pelmora::AppEntry;
using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::Splash;
using com::vantrel::pelmora::UserPrefs;
using platform::HookTokens;

// In the screen's web view; a screen without one shows the address in the system browser, where
// the page can still be read without the account fields.
void OpenPage(const QString& page) {
  if (auto* web = com::vantrel::pelmora::WebviewController::Instance()) {
    web->Open(page, {}, false);
    return;
  }
  const QString address = net::ServerAddress::PageAddress(page);
  const QString error = platform::OsServices::OpenInBrowser(address);
  // The browser service has logged the failure.
  if (error.isEmpty()) return;
  // The address is too long for a toast; the dialog keeps it on screen until it is read.
  Public::ShowWindow(QString(), QString::fromUtf8(Agreement::kBrowserFailedText) + QLatin1Char('\n') + address, {});
}

// After the frame being made now is on screen; at once where no engine runs.
void AfterFirstFrame(std::function<void()> fn) {
  if (engine::Engine* e = engine::Engine::Instance()) e->AfterFrame(std::move(fn));
  else fn();
}

// Where the edu runtime's content groups are served; a setting.
constexpr char kEduContentAddress[] = "https://content.pelmora.example/edu/";

// Kept for the app's life; wiring again (a test that starts the app twice) drops the earlier ones.
HookTokens& Tokens() {
  static HookTokens tokens;
  return tokens;
}

std::optional<QString> HostAnswer(const char* method) {
  const platform::HostResult answer =
      platform::HostBridge::Current().CallStatic(QLatin1String(platform::HostBridge::kSystemInfoBridge),
                                                 QLatin1String(method));
  if (!answer.ok) return std::nullopt;
  return answer.value;
}

// Once the application identifier, version and device id are set.
bool WireServerClient(const Options& options, QString& error) {
  net::HttpUtils::Sources sources;
  sources.nativeMode = [] { return HostAnswer("nativeMode"); };
  sources.channel = [] { return HostAnswer("getChannel"); };
  sources.applicationId = engine::Application::identifier();
  sources.appVersion = engine::Application::version();
  sources.deviceId = engine::Application::deviceUniqueIdentifier();
  net::HttpUtils::SetSources(std::move(sources));
  if (!options.server.isEmpty() && !net::ServerAddress::Use(options.server, &error)) return false;
  // The edu runtime's content groups come from the content storage, or from the server given,
  // which may be a development server on this machine over plain http.
  Plugins::Tamsor::Fetch::allowLoopbackHttp = !options.server.isEmpty();
  Plugins::Tamsor::Utility::DefaultDownLoadURL =
      options.server.isEmpty() ? QString::fromLatin1(kEduContentAddress) : net::ServerAddress::HeadOf(options.server) + QStringLiteral("edu/");

  Tokens() += net::RequestHooks::NotUploadedGold.Set([](const QString& uid) {
    auto* db = com::vantrel::pelmora::DataBase::DBUtil::Instance();
    return db ? int(db->GetNotUploadedGoldCoinNumber(uid.toStdString())) : 0;
  });
  return true;
}

void WireShell() {
  HookTokens& tokens = Tokens();
  // The requests the shell sends while it wakes start once the splash is on screen: the first
  // request sets up the network and TLS, which the splash's first frame need not wait for. The
  // subject list is asked for with the token, which the key store may still be reading.
  tokens += Public::OnWakeSubjectList.Set([](Public& shell) {
    AfterFirstFrame([host = QPointer<Public>(&shell)] {
      if (!host) return;
      UserPrefs::WhenTokenKnown([host] {
        if (host) net::HttpUtils::SyncPageInfo(host.data());
      });
    });
  });
  tokens += Public::OnWakeContacts.Set([](Public& shell) {
    AfterFirstFrame([host = QPointer<Public>(&shell)] {
      if (host) net::HttpUtils::GetCSWxCode(host.data());
    });
  });
  tokens += Splash::SetServerMode.Set([] { net::HttpUtils::SetModeByNative(); });
  tokens += Splash::OnWakeStudyDatabase.Set([](const QString& folder) {
    namespace db = com::vantrel::pelmora::DataBase;
    // Opening (and on a first start creating) the file waits on the disk, so it waits until the
    // splash is on screen; whoever needs the database sooner opens it then.
    db::DBUtil::OpenWhenNeeded([folder, mode = net::HttpUtils::Mode()] {
      // A database that cannot be opened must not stop the start-up road; the failure is logged
      // where it happens and shown here, and lessons then report their writes as failed.
      try {
        db::DBUtil::Init(folder, mode);
        if (db::DBUtil::Instance()->CreatedNew()) db::StudyDataManager::ForgetDownloads();
      } catch (const std::exception&) {
        Public::PostTask([] { Public::ShowToast(QStringLiteral("数据库连接失败")); });
      }
    });
    AfterFirstFrame([] { db::DBUtil::OpenPending(); });
  });
  tokens += Public::OnWakePresetPass.Set([](Public& shell) { packages::PresetManager::Preset(&shell); });
  tokens += Public::OpenWebPage.Set([](const QString& page) { OpenPage(page); });
  tokens += com::vantrel::pelmora::Login2Controller::OpenWebPage.Set([](const QString& page) { OpenPage(page); });
  tokens += Agreement::SiteHead.Set([] { return net::ServerAddress::SiteHead(); });
  tokens += Public::PageBackKey.Set([] {
    if (auto* web = com::vantrel::pelmora::WebviewController::Instance()) web->OnBackClick(QString());
  });
  tokens += LoadingController::Lessons.lessonIds.Set([] { return packages::LessonDownloader::Instance().LessonIds(); });
  tokens += LoadingController::Lessons.lessonJson.Set(
      [](const QString& classId) { return packages::LessonDownloader::Instance().LessonJson(classId); });
  tokens += LoadingController::Lessons.keepCourseMap.Set([] { maps::BaseLessonController::KeepCourseMap(); });
  tokens += maps::BaseLessonController::hooks.addCardPanelListener.Set(
      [](engine::Node* panel, std::function<void(bool)> onActive) {
        if (auto* cards = panel->GetComponent<maps::PyCardManager>()) cards->OnActiveAction.push_back(std::move(onActive));
      });
  tokens += maps::BaseLessonController::hooks.refreshCardPanel.Set([](engine::Node* panel, int unlockPosition) {
    if (auto* cards = panel->GetComponent<maps::PyCardManager>()) cards->Refresh(unlockPosition);
  });
  tokens += maps::BallRotateC::hooks.freshLiteracyVisit.Set([] { maps::LessonRzC::LocalPosition = {0, 0, 0}; });
  tokens += maps::CourseList::hooks.syncStudyData.Set(
      [] { com::vantrel::pelmora::DataBase::StudyDataManager::SyncStudyData(); });
  tokens += maps::CourseList::hooks.getStudyData.Set(
      [] { com::vantrel::pelmora::DataBase::StudyDataManager::GetStudyData(); });
  tokens += LoadingController::Lessons.startLesson.Set(
      [](com::vantrel::starter::StartConfig& config) { com::vantrel::starter::Starter::Start(config); });
  tokens += com::vantrel::pelmora::Login2Controller::WriteSignInProgress.Set([](const net::LoginResponse& reply) {
    namespace db = com::vantrel::pelmora::DataBase;
    db::WriteSignInProgress(db::DBUtil::Require(), reply);
  });
  tokens += com::vantrel::pelmora::Login2Controller::ForgetCourseMap.Set([] { maps::BaseLessonController::DestroyKept(); });
  tokens += AppEntry::IsAppVerify.Set([] { return net::GlobalInfo::IsAppVerify(); });
  tokens += LoadingController::Lessons.setStudyClass.Set([](const QString& classId) {
    if (auto* db = com::vantrel::pelmora::DataBase::DBUtil::Instance()) db->ClassId = classId.toStdString();
  });
  // The requests that follow a sign-in start in the order registered: the study data's progress
  // download and upload, the coin total, the subject list.
  tokens += UserPrefs::AddTokenStoredHook([] { com::vantrel::pelmora::DataBase::StudyDataManager::GetStudyData(); });
  // Play that waited on the device while nobody was signed in goes up with the new sign-in.
  tokens += UserPrefs::AddTokenStoredHook([] {
    try {
      com::vantrel::pelmora::DataBase::StudyDataManager::UploadProgress();
    } catch (const std::exception& e) {
      qWarning().noquote() << "study data: the upload after the sign-in was not sent:" << e.what();
    }
  });
  tokens += UserPrefs::AddTokenStoredHook([] { net::HttpUtils::GetUserGold(net::RequestHooks::Host()); });
  tokens += UserPrefs::AddTokenStoredHook([] { net::HttpUtils::SyncPageInfo(net::RequestHooks::Host()); });
}

// The subsystems above the course maps: the parental gate, the server's notices and the pages.
void WireParentPages() {
  HookTokens& tokens = Tokens();
  using com::vantrel::pelmora::PopWindowManager;
  using com::vantrel::pelmora::WebviewController;
  tokens += maps::ParentalGate::show.Set([](engine::Node* panel, std::function<void(bool)> done) {
    com::vantrel::pelmora::ParentWindow::ShowOn(panel, std::move(done));
  });
  tokens += maps::BallRotateC::hooks.showNotice.Set([](int actionId, std::function<bool()> couldShow) {
    PopWindowManager::ShowPopWindow(actionId, std::move(couldShow), {});
  });
  tokens += maps::BallRotateC::hooks.webPageVisible.Set([] {
    WebviewController* web = WebviewController::Instance();
    return web && web->Visible();
  });
}

// Lessons run only code signed by a key the package store trusts; the launch checks it again.
void WireLessonHost() {
  QString why;
  const auto trusted = packages::TrustedKeys::Load(packages::LessonStore::DefaultSettings().trustedKeyFiles, &why);
  if (!trusted) qWarning().noquote() << "pelmora: no trusted package keys, lessons will not load:" << why;
  const auto keys = trusted ? std::make_shared<const packages::TrustedKeys>(*trusted) : nullptr;
  com::vantrel::starter::Hotfix::DllLoader::SetTrustedKeys(keys);
  // The edu runtime's core and content groups are signed like lessons.
  Plugins::Tamsor::GroupPackage::SetTrustedKeys(keys);
  Tokens() += maps::BallRotateC::hooks.enterEduApp.Set([] { com::vantrel::starter::edu::EduEntry::OnEntryEduApp(); });
}

}  // namespace

bool WireServices(Options& options, QString& error) {
  Tokens().Clear();
  platform::Prefs::SetInstanceFile(engine::Application::persistentDataPath() + QStringLiteral("/prefs.sqlite3"));
  platform::SecretStore::ResetInstance();
  // Asked for once the first frame is on screen (the key store's service is slow to reach), and
  // still long before the sign-in scene asks; the requests that need it wait for the answer.
  AfterFirstFrame([] { UserPrefs::LoadToken(); });

  static platform::DesktopHost host(platform::DesktopHost::Options{.serverMode = options.serverMode});
  platform::HostBridge::SetCurrent(&host);

  com::vantrel::pelmora::RegisterShellComponents();
  com::vantrel::starter::RegisterHostComponents();
  maps::RegisterMapComponents();
  parent::RegisterSettingsComponents();
  net::RegisterNetComponents();
  parent::RegisterParentComponents();
  engine::ComponentRegistry::Ensure<com::vantrel::pelmora::DataBase::MessageReceiver>();
  engine::ComponentRegistry::Ensure<com::vantrel::pelmora::DataBase::SingSound>();

  if (!WireServerClient(options, error)) return false;
  WireShell();
  WireParentPages();
  WireLessonHost();
  // A page of an earlier run that was never closed must not end a hand-off of this one.
  com::vantrel::pelmora::Transfers::ForgetStaleHandOff();

  if (options.scene.isEmpty()) options.scene = QLatin1String(::Agreement::kSceneName);
  return true;
}

void CloseServices() {
  com::vantrel::pelmora::DataBase::DBUtil::Dispose();
  platform::SecretStore::ResetInstance();
  platform::Prefs::CloseInstance();
  Tokens().Clear();
}

}  // namespace app
