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
#include "tests/parent/fake_web_view.h"
#include "shell/sound_manager.h"

namespace parent::test {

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
