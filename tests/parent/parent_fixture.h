#pragma once
// The parent pages against the development server: the real shell, preferences in a temporary
// folder, a sound service on the silent audio backend, and a scripted web view in place of the
// browser (tests/parent/webview_browser_test.cpp runs the real one).
#include "tests/net/net_client_fixture.h"

#include <QUrlQuery>

#include "engine/core/resources.h"
#include "engine/media/audio_backend.h"
#include "engine/media/audio_source.h"
#include "engine/ui/canvas.h"
#include "net/global_info.h"
#include "net/server_address.h"
#include "parent/parent_components.h"
#include "parent/webview_controller.h"
#include "platform/webview.h"
#include "shell/sound_manager.h"

namespace parent::test {

// A page view that tells the test what it was asked, as lines of `log` ("load URL", "back",
// "stop", "clear cache", "clear cookies", "script TEXT", "shown", "hidden", "gone"). A test makes
// the page send a message with Send().
class FakeWebView : public platform::WebView {
 public:
  explicit FakeWebView(QStringList* log) : log_(log) {}
  ~FakeWebView() override { *log_ << QStringLiteral("gone"); }
  void Load(const QUrl& url) override {
    *log_ << QStringLiteral("load ") + url.toString(QUrl::FullyEncoded);
    loads.push_back(url);
    history.push_back(url);
  }
  QUrl Url() const override { return history.empty() ? QUrl() : history.back(); }
  bool CanGoBack() const override { return history.size() > 1; }
  void GoBack() override {
    *log_ << QStringLiteral("back");
    if (history.size() > 1) history.pop_back();
  }
  void Stop() override { *log_ << QStringLiteral("stop"); }
  void RunJavaScript(const QString& script) override { *log_ << QStringLiteral("script ") + script; }
  void ClearCache() override { *log_ << QStringLiteral("clear cache"); }
  void ClearCookies() override { *log_ << QStringLiteral("clear cookies"); }
  void SetFrame(const QRectF& r) override { frame = r; }
  void SetVisible(bool v) override {
    if (v != visible) *log_ << (v ? QStringLiteral("shown") : QStringLiteral("hidden"));
    visible = v;
  }
  bool IsVisible() const override { return visible; }

  // The page that shows now sends `address`.
  void Send(const QString& address) { emit Message(QUrl(address), Url()); }
  void SendFrom(const QString& address, const QString& from) { emit Message(QUrl(address), QUrl(from)); }
  // The page follows a link of its own.
  void Follow(const QString& address) { history.push_back(QUrl(address)); }

  std::vector<QUrl> loads;
  std::vector<QUrl> history;
  QRectF frame;
  bool visible = false;

 private:
  QStringList* log_;
};

class ParentTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    engine::AudioBackend::SetInstance(engine::AudioBackend::CreateSilent());
    const QString assets = engine::Application::assetsPath();
    QDir().mkpath(assets + QStringLiteral("/Audio/bgm"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELMORA_ASSETS_DIR "/Audio/bgm/homebgm.ogg"),
                            assets + QStringLiteral("/Audio/bgm/homebgm.ogg")));
    RegisterParentComponents();
    // Out of review unless a case says otherwise; the flag is then known and no query starts.
    net::GlobalInfo::IsAppVerify(false);
    pageHead_ = QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port());
    net::ServerAddress::SetPageHeads(pageHead_, pageHead_);
    net::ServerAddress::SetSiteHead(pageHead_);
    hooks_ += platform::WebViews::Create.Set([this] {
      auto view = std::make_unique<FakeWebView>(&log_);
      view_ = view.get();
      ++viewsMade_;
      return std::unique_ptr<platform::WebView>(std::move(view));
    });
    sound_ = engine_->CreateNode(QStringLiteral("SoundManager"))->AddComponent<com::vantrel::pelmora::SoundManager>();
    screen_ = engine_->CreateNode(QStringLiteral("Canvas"));
    screen_->AddComponent<engine::Canvas>();
    web_ = engine_->CreateNode(QStringLiteral("WebviewController"), screen_)
               ->AddComponent<com::vantrel::pelmora::WebviewController>();
    web_->node()->setAnchors({0, 0}, {1, 1});
    engine_->Tick(1.f / 60);
  }
  void TearDown() override {
    engine_.reset();
    engine::Resources::UnloadUnused();
    engine::AudioBackend::SetInstance(nullptr);
    net::ServerAddress::SetPageHeads(QStringLiteral("https://h5.pelmora.example/"),
                                     QStringLiteral("https://h5-test.pelmora.example/"));
    net::ServerAddress::SetSiteHead(QStringLiteral("https://www.pelmora.example/"));
    NetClientTest::TearDown();
  }

  // The query of the page's last load, in order.
  QList<std::pair<QString, QString>> LastQuery() const {
    if (!view_ || view_->loads.empty()) return {};
    return QUrlQuery(view_->loads.back()).queryItems(QUrl::FullyDecoded);
  }
  // The lines of the log that start with one of `kinds`.
  QStringList Logged(const QStringList& kinds) const {
    QStringList out;
    for (const QString& line : log_)
      for (const QString& k : kinds)
        if (line.startsWith(k)) out << line;
    return out;
  }
  bool PlayingMusic() const { return sound_->BgmAudio() && sound_->BgmAudio()->isPlaying(); }
  void StartMusic() {
    sound_->PlayBgm(QStringLiteral("homebgm"), 1, 0, 0, true);
    ASSERT_TRUE(FramesUntil([this] { return PlayingMusic(); }));
  }
  template <class F>
  bool FramesUntil(F done, int ms = 5000) {
    return Pump(done, ms);
  }

  QString pageHead_;
  QPointer<FakeWebView> view_;
  QStringList log_;
  int viewsMade_ = 0;
  com::vantrel::pelmora::SoundManager* sound_ = nullptr;
  engine::Node* screen_ = nullptr;
  com::vantrel::pelmora::WebviewController* web_ = nullptr;
};

}  // namespace parent::test
