#pragma once
// Screens of the course maps and the main menu on the shipped assets, with a silent audio device,
// their own preferences file and the shell's sound service. The menu fixture also records the
// analytics events and the pages the screen asks to open.
#include <QStringList>
#include <QTemporaryDir>

#include "engine/core/application.h"
#include "engine/media/audio_backend.h"
#include "platform/analytics.h"
#include "platform/hook.h"
#include "platform/prefs.h"
#include "shell/public.h"
#include "shell/sound_manager.h"
#include "tests/engine/engine_fixture.h"

namespace maps::test {

class ShippedAssetsTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(dir_.path());
    platform::Prefs::SetInstanceFile(dir_.filePath("prefs.sqlite"));
    engine::AudioBackend::SetInstance(engine::AudioBackend::CreateSilent());
    sound_ = engine_->CreateNode("SoundManager")->AddComponent<com::vantrel::pelmora::SoundManager>();
  }
  void TearDown() override {
    EngineTest::TearDown();
    engine::AudioBackend::SetInstance(nullptr);
    engine::Application::setPlatform(QStringLiteral("Linux"));
  }

  QTemporaryDir dir_;
  com::vantrel::pelmora::SoundManager* sound_ = nullptr;
};

class MenuButtonsTest : public ShippedAssetsTest {
 protected:
  void SetUp() override {
    ShippedAssetsTest::SetUp();
    platform::Analytics::SetSession(&analytics_);
    platform::Analytics::SetEvents(&analytics_);
    hooks_ += com::vantrel::pelmora::Public::OpenWebPage.Set([this](const QString& page) { opened_ << page; });
  }
  void TearDown() override {
    hooks_.Clear();
    platform::Analytics::SetSession(nullptr);
    platform::Analytics::SetEvents(nullptr);
    com::vantrel::pelmora::Public::LauncherSettingsSceneName.clear();
    ShippedAssetsTest::TearDown();
  }

  platform::AnalyticsRecorder analytics_;
  platform::HookTokens hooks_;
  QStringList opened_;
};

}  // namespace maps::test
