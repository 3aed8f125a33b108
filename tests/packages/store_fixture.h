/*
 * Points the application paths, the preferences and the shared LessonStore at one temporary
 * folder, then lets a test drive frames while the store works. SetUp has to finish before a test
 * touches the store, since these are reached through static calls and not passed in. Until is the
 * way to wait: it handles pending Qt events on each check, and WaitIdle builds on it. TearDown
 * puts the saved settings back for whatever runs next.
 */
#pragma once
// A store over temporary folders: persistent data, temporary cache, shipped data and a preference
// file of their own, with the test's throwaway key as the only trusted one.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "engine/core/component.h"
#include "packages/lesson_store.h"
#include "platform/prefs.h"
#include "tests/engine/engine_fixture.h"
#include "tests/packages/package_fixture.h"

namespace packages::test {

class StoreHost : public engine::Component {};

class StoreTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dirs_.isValid());
    engine::Application::setPersistentDataPath(dirs_.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dirs_.filePath("cache"));
    engine::Application::setStreamingAssetsPath(dirs_.filePath("shipped"));
    engine::Application::setPlatform("Linux");
    QDir().mkpath(dirs_.filePath("persistent/lessons"));
    QDir().mkpath(dirs_.filePath("cache"));
    QDir().mkpath(dirs_.filePath("shipped/lessons"));
    platform::Prefs::SetInstanceFile(dirs_.filePath("prefs/prefs.db"));
    platform::Prefs::Instance().DeleteAll();
    // This has to follow DeleteAll, which would otherwise wipe the flag again.
    platform::Prefs::Instance().SetInt(LessonStore::kUpgradeFlagKey, 1);
    QFile pub(dirs_.filePath("trusted.pub"));
    ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
    pub.write(key_.PublicPem());
    pub.close();
    saved_ = LessonStore::Instance().GetSettings();
    LessonStore::Instance().SetSettings({{dirs_.filePath("trusted.pub")}, {}});
    host_ = engine_->CreateNode("Host")->AddComponent<StoreHost>();
  }
  void TearDown() override {
    // Work still running uses the temporary folders and the trusted key, so the store must be idle
    // before its settings change and the engine goes down.
    WaitIdle();
    LessonStore::Instance().SetSettings(saved_);
    EngineTest::TearDown();
  }

  QString Lessons() const { return dirs_.filePath("persistent/lessons"); }
  QString Shipped(const QString& name) const { return dirs_.filePath("shipped/lessons/") + name; }

  // Ticks frames and runs queued main-thread work until `done` holds.
  template <class F>
  bool Until(F done, int ms = 10000) {
    return FramesUntil([&] {
      QCoreApplication::processEvents();
      return done();
    }, ms);
  }
  bool WaitIdle() {
    return Until([] { return LessonStore::Instance().IsIdle(); });
  }

  QTemporaryDir dirs_;
  SigningKey key_ = SigningKey::Generate();
  LessonStore::Settings saved_;
  StoreHost* host_ = nullptr;
};

}  // namespace packages::test
