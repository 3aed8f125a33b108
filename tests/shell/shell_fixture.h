#pragma once
// A running engine with the shell's real documents (the overlay prefab and "Loading") in a
// temporary assets folder, a preference store in a temporary folder, and the analytics session
// recorded.
#include <QCoreApplication>
#include <QFile>

#include "engine/core/scene_document.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/analytics.h"
#include "platform/hook.h"
#include "platform/prefs.h"
#include "shell/base_dialog.h"
#include "shell/public.h"
#include "shell/shell_components.h"
#include "tests/engine/engine_fixture.h"

namespace com::vantrel::pelmora::test {

class ShellTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineComponents();
    RegisterShellComponents();
    for (const char* doc : {"Prefabs/Public.json", "scenes/Loading.json"}) {
      QFile source(QStringLiteral(PELMORA_ASSETS_DIR "/") + QString::fromUtf8(doc));
      ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << doc;
      WriteDocument(QString::fromUtf8(doc), source.readAll());
    }
    ASSERT_TRUE(prefsDir_.isValid());
    platform::Prefs::SetInstanceFile(prefsDir_.filePath(QStringLiteral("prefs.sqlite3")));
    platform::Analytics::SetSession(&analytics_);
    engine_->setQuitHandler([this] { ++quits_; });
  }
  void TearDown() override {
    engine_.reset();
    platform::Analytics::SetSession(nullptr);
    Public::LauncherSettingsSceneName.clear();
    engine::Application::setPlatform(QStringLiteral("Linux"));
  }

  // The shell as the first scene holds it, awake and started.
  Public* Boot() {
    engine::Node* root = engine::SceneDocument::InstantiatePrefab(QStringLiteral("Prefabs/Public"), nullptr);
    EXPECT_TRUE(root);
    Frames(1);
    return Public::Instance();
  }
  engine::Node* Overlay(const char* path) const {
    Public* p = Public::Instance();
    return p ? p->node()->Find(QString::fromUtf8(path)) : nullptr;
  }
  template <class T>
  T* OverlayComponent(const char* path) const {
    engine::Node* n = Overlay(path);
    return n ? n->GetComponent<T>() : nullptr;
  }
  bool Shown(const char* path) const {
    engine::Node* n = Overlay(path);
    return n && n->activeInHierarchy();
  }
  void Seconds(float s, float dt = 1.f / 60) { Frames(int(std::lround(s / dt)), dt); }
  void PressBack() {
    engine_->input().KeyPressed(engine::Key::Escape);
    Frames(1);
    engine_->input().KeyReleased(engine::Key::Escape);
  }
  // Ticks with the event loop running (network replies), until `done` or `ms` of real time.
  template <class F>
  bool LiveFramesUntil(F done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      engine_->Tick(1.f / 60);
      QThread::msleep(1);
    }
    return true;
  }

  QTemporaryDir prefsDir_;
  platform::AnalyticsRecorder analytics_;
  int quits_ = 0;
  // What a test registers on the shell's hooks; released when the test ends.
  platform::HookTokens hooks_;
};

}  // namespace com::vantrel::pelmora::test
