#pragma once
// A fresh engine with a manual clock and an empty active scene; documents go to a temporary
// assets folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/media/media_types.h"

namespace engine::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(assets_.isValid());
    Application::setAssetsPath(assets_.path());
    QDir().mkpath(assets_.path() + "/scenes");
    RegisterAnimTypes();
    RegisterMediaTypes();
    engine_ = std::make_unique<Engine>();
    scene_ = engine_->scenes().CreateScene("Test");
  }
  void TearDown() override {
    engine_.reset();
    // The resource cache is keyed by resource path, and every test has its own assets folder.
    Resources::UnloadUnused();
  }

  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) engine_->Tick(dt);
  }
  // Ticks until `done` holds, giving workers real time to finish; false after `ms` milliseconds.
  template <class F>
  bool FramesUntil(F done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      engine_->Tick(1.f / 60);
      QThread::msleep(1);
    }
    return true;
  }
  void WriteDocument(const QString& relative, const QByteArray& json) {
    QFile f(assets_.path() + "/" + relative);
    QDir().mkpath(QFileInfo(f).path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }
  void WriteScene(const QString& name, const QByteArray& json) { WriteDocument("scenes/" + name + ".json", json); }

  QTemporaryDir assets_;
  std::unique_ptr<Engine> engine_;
  Scene* scene_ = nullptr;
};

}  // namespace engine::test
