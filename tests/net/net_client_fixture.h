#pragma once
// The request client against a development server on loopback, inside a manually ticked engine,
// with the real shell (its overlays from the prefab) and account store in temporary folders.
// Reachability and analytics are the platform's scripted stand-ins.
#include "tests/tools/devserver/dev_server_fixture.h"

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_document.h"
#include "engine/core/scene_manager.h"
#include "engine/media/media_types.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/text.h"
#include "net/http_utils.h"
#include "net/request_hooks.h"
#include "platform/analytics.h"
#include "platform/hook.h"
#include "platform/prefs.h"
#include "platform/reachability.h"
#include "shell/base_dialog.h"
#include "shell/public.h"
#include "shell/shell_components.h"
#include "shell/user_prefs.h"
#include "tests/support/pump.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A host of request routines that also answers the contacts broadcast.
class RequestHost : public engine::Component {
  Q_OBJECT

 public:
  Q_INVOKABLE void OnWxCodeUpdate() { ++wxCodeUpdates; }
  int wxCodeUpdates = 0;
};

template <class T>
struct Outcome {
  int calls = 0;
  QString error;
  std::optional<T> reply;
};

class NetClientTest : public DevServerFixture {
 protected:
  void SetUp() override {
    DevServerFixture::SetUp();
    platform::Prefs::SetInstanceFile(dir_.filePath(QStringLiteral("prefs/prefs.sqlite")));
    platform::Prefs::Instance().DeleteAll();
    engine::Application::setVersion(QStringLiteral("2.3.15"));
    engine::Application::setPlatform(QStringLiteral("Android"));

    sources_.nativeMode = [] { return std::optional<QString>(QStringLiteral("Release")); };
    sources_.channel = [] { return std::optional<QString>(QStringLiteral("qov")); };
    sources_.applicationId = QStringLiteral("com.qov.pinyin");
    sources_.appVersion = QStringLiteral("2.3.15");
    sources_.deviceId = QStringLiteral("device-1");
    net::HttpUtils::SetSources(sources_);
    const QString head = QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port());
    net::HttpUtils::SetHeads(head, head);
    net::HttpUtils::Mode(0);

    platform::Reachability::SetCurrent(&reachability_);
    platform::Analytics::SetEvents(&analytics_);

    hooks_ += net::RequestHooks::NotUploadedGold.Set([this](const QString& uid) { return notUploaded_[uid]; });

    const QString assets = dir_.filePath(QStringLiteral("assets"));
    QDir().mkpath(assets + QStringLiteral("/Prefabs"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELMORA_ASSETS_DIR "/Prefabs/Public.json"),
                            assets + QStringLiteral("/Prefabs/Public.json")));
    engine::Application::setAssetsPath(assets);
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellComponents();

    engine::RegisterAnimTypes();
    engine::RegisterMediaTypes();
    engine_ = std::make_unique<engine::Engine>();
    engine_->scenes().CreateScene(QStringLiteral("Test"));
    host_ = engine_->CreateNode(QStringLiteral("Screen"))->AddComponent<RequestHost>();
    BootShell();
  }

  // The shell with its overlays, as the first scene holds it: the host of background requests.
  void BootShell() {
    ASSERT_TRUE(engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr));
    engine_->Tick(1.f / 60);
    ASSERT_TRUE(Shell());
  }
  static com::vantrel::pelmora::Public* Shell() { return com::vantrel::pelmora::Public::Instance(); }
  static bool Shown(const char* overlay) {
    engine::Node* n = Shell() ? Shell()->node()->Find(QString::fromUtf8(overlay)) : nullptr;
    return n && n->activeInHierarchy();
  }
  static bool WaitShown() { return Shown("LoadingDialog"); }
  // The message of the shell's confirm dialog while it is shown, else empty.
  static QString DialogMessage() {
    if (!Shown("Dialog")) return {};
    auto* text = Shell()->node()->Find(QStringLiteral("Dialog/Message"))->GetComponent<engine::Text>();
    return text ? text->text() : QString();
  }
  // Answers the shown dialog once it has opened, and lets it close.
  void CloseDialog(bool ok) {
    PumpFor(500);
    Shell()->node()->Find(QStringLiteral("Dialog"))->GetComponent<com::vantrel::pelmora::BaseDialog>()->Dismiss(ok);
    PumpFor(500);
  }

  void TearDown() override {
    engine_.reset();
    platform::Reachability::SetCurrent(nullptr);
    platform::Analytics::SetEvents(nullptr);
    // The transfers aborted with their owners end on Qt's network thread; wait for them, so that
    // none is still running when the process exits (Qt then leaks its half-closed connection).
    const auto managers = QCoreApplication::instance()->findChildren<QNetworkAccessManager*>();
    QElapsedTimer waited;
    waited.start();
    auto transfers = [&] {
      qsizetype n = 0;
      for (auto* manager : managers) n += manager->findChildren<QNetworkReply*>().size();
      return n;
    };
    while (transfers() > 0 && waited.elapsed() < 2000) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Idle keep-alive connections would hold the server's shutdown until they time out.
    for (auto* manager : managers) manager->clearConnectionCache();
    QCoreApplication::processEvents();
    DevServerFixture::TearDown();
  }

  // Runs the event loop and the frame loop until done() holds; false after ms milliseconds.
  bool Pump(const std::function<bool()>& done, int ms = 9000) { return pelmora::test::PumpUntil(*engine_, done, ms); }
  // Runs both loops for a while, for checks that something does not happen.
  void PumpFor(int ms) {
    Pump([] { return false; }, ms);
  }

  template <class T>
  net::HttpUtils::Callback<T> Into(Outcome<T>& out) {
    return [&out](const QString& error, const T* reply) {
      ++out.calls;
      out.error = error;
      out.reply = reply ? std::optional<T>(*reply) : std::nullopt;
    };
  }

  void SetFault(const std::string& path, const std::string& mode, const std::string& description = "",
                int stallSeconds = 8) {
    net::Json fault = {{"path", path}, {"mode", mode}, {"stallSeconds", stallSeconds}};
    if (!description.empty()) fault["description"] = description;
    Control("POST", "faults", fault.dump());
  }

  // Signs a visitor in through the client and stores its account (its token stored last, as a
  // sign-in does).
  void SignInVisitor() {
    Outcome<net::TouristsResponse> out;
    net::HttpUtils::Post<net::TouristsResponse>(host_, QLatin1String(net::ApiPath::GetVisiterUserInfo),
                                                net::HttpUtils::GetTouristsLoginParams(), Into(out));
    ASSERT_TRUE(Pump([&] { return out.calls > 0; }));
    ASSERT_TRUE(out.reply && out.reply->info) << out.error.toStdString();
    uid_ = QString::number(out.reply->info->uid);
    token_ = out.reply->info->token;
    com::vantrel::pelmora::UserPrefs::SetUserId(uid_);
    com::vantrel::pelmora::UserPrefs::SetToken(token_);
  }

  std::vector<std::string> EventIds() const {
    std::vector<std::string> ids;
    for (const auto& r : analytics_.Records()) ids.push_back(r.name.toStdString());
    return ids;
  }

  net::HttpUtils::Sources sources_;
  QString uid_;
  QString token_;
  platform::ScriptedReachability reachability_;
  platform::AnalyticsRecorder analytics_;
  QStringList events_;
  std::map<QString, int> notUploaded_;
  std::unique_ptr<engine::Engine> engine_;
  RequestHost* host_ = nullptr;
  platform::HookTokens hooks_;
};
