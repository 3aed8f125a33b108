#pragma once
// Scene "Starter" from the shipped documents, a persistent MessageReceiver over a study database
// in a temporary folder, and signed package folders written on the fly, as the installer leaves
// them (the files plus manifest.json and manifest.sig).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

#include "engine/anim/anim_types.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene_manager.h"
#include "engine/core/worker_pool.h"
#include "engine/media/media_types.h"
#include "engine/ui/engine_components.h"
#include "host/dll_loader.h"
#include "host/host_components.h"
#include "host/i_platform.h"
#include "host/main_mono.h"
#include "host/starter.h"
#include "packages/package_manifest.h"
#include "packages/package_signing.h"
#include "records/db_util.h"
#include "records/message_receiver.h"
#include "shell/thread_util.h"

namespace com::vantrel::starter::test {

// The module of a lesson "l00xx001" without the common package: its entry class with `methods`,
// after `before` at the module's top level.
inline QByteArray Lesson(const QByteArray& methods, const QByteArray& before = {}) {
  return before + QByteArray(R"(
    var com = globalThis.com || (globalThis.com = {});
    com.vantrel = com.vantrel || {};
    com.vantrel.l00xx001 = { Entry: class { )") + methods + "} };";
}

// Records the launch broadcast wherever it lands.
class LaunchRecorder : public engine::Component {
  Q_OBJECT
 public:
  // Invokable, so that it can be called by name through Qt's meta-object system; calls are kept in
  // the order they arrive.
  Q_INVOKABLE void SendUmEvent(QVariantMap map) { records.push_back(map); }
  std::vector<QVariantMap> records;
};

class HostTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    engine::Application::setAssetsPath(QStringLiteral(PELMORA_ASSETS_DIR));
    engine::Application::setPersistentDataPath(data_.path());
    engine::RegisterAnimTypes();
    engine::RegisterMediaTypes();
    engine::RegisterEngineComponents();
    RegisterHostComponents();
    pelmora::DataBase::DBUtil::Init(data_.path(), 0);
    engine_ = std::make_unique<engine::Engine>();
    engine_->scenes().CreateScene("Lesson");
    receiverNode_ = engine_->CreateNode("MessageReceiver");
    receiverNode_->AddComponent<pelmora::DataBase::MessageReceiver>();
    recorder_ = engine_->CreateNode("Recorder")->AddComponent<LaunchRecorder>();
    engine_->scenes().DontDestroyOnLoad(recorder_->node());
    engine_->Tick(1.f / 60);
    Receiver().RegisterHandler("UmEvent", [this](pelmora::DataBase::Argument a) -> pelmora::DataBase::Reply {
      sent_.push_back(QString::fromUtf8(a ? a->data() : "", a ? qsizetype(a->size()) : 0));
      return std::string("1");
    });
    key_ = std::make_unique<packages::SigningKey>(packages::SigningKey::Generate());
    auto keys = std::make_shared<packages::TrustedKeys>();
    QString error;
    ASSERT_TRUE(keys->AddPem(key_->PublicPem(), &error)) << error.toStdString();
    Hotfix::DllLoader::SetTrustedKeys(keys);
    MainMono::SetFrameBudget(0.5);
    lessons_ = data_.path() + "/lessons";
  }
  void TearDown() override {
    engine_.reset();
    Hotfix::DllLoader::Dispose();
    Hotfix::DllLoader::SetTrustedKeys(nullptr);
    if (IPlatform::HasInstance()) IPlatform::Instance().Dispose();
    Starter::Reset();
    engine::WorkerPool::Drain();
    pelmora::DataBase::DBUtil::Dispose();
  }

  pelmora::DataBase::MessageReceiver& Receiver() { return *pelmora::DataBase::MessageReceiver::Instance(); }

  // A package folder `id` under the lessons folder, signed with the test key.
  void WritePackage(const QString& id, const std::map<QString, QByteArray>& files) {
    const QString dir = lessons_ + "/" + id;
    ASSERT_TRUE(QDir().mkpath(dir));
    packages::Manifest manifest{id, 1, {}};
    for (const auto& [name, bytes] : files) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(dir + "/" + name).path()));
      QFile f(dir + "/" + name);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
      manifest.files.push_back({name.toStdString(), bytes.size(), packages::Sha256::Of(bytes)});
    }
    const QByteArray json = packages::ManifestJson(manifest);
    QFile m(dir + "/manifest.json");
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write(json);
    QFile s(dir + "/manifest.sig");
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(key_->Sign(json));
  }
  void WriteLesson(const QString& classId, const QByteArray& source) { WritePackage(classId, {{classId + ".dll", source}}); }

  StartConfig Config(const QString& classId, bool needCommon = false) {
    StartConfig cfg;
    cfg.classId = classId;
    cfg.needCommon = needCommon;
    cfg.pathRoot = lessons_;
    cfg.userId = "u42";
    cfg.isFromQ4e = true;
    cfg.Uuid = "launch-1";
    cfg.others.insert("classInfo", R"({"classId":"l00py001"})");
    cfg.others.insert("isEnglishMode", "false");
    // Captures the fixture, so the configuration must not outlive it; TearDown calls
    // Starter::Reset.
    cfg.onReturn = [this] { ++returns_; };
    return cfg;
  }

  // Starts the lesson and ticks until its load routine has finished. `inStarter` runs once scene
  // "Starter" is active and before the lesson's modules run: what it makes belongs to the lesson's
  // scene. A recorder of the launch record stands there too.
  MainMono* Launch(const StartConfig& cfg, const std::function<void()>& inStarter = {}) {
    Starter::Start(cfg);
    // The scene switch alone, as a frame begins: "Starter" is active and awake, and its host has
    // not started, so nothing of the lesson has run yet.
    engine_->scenes().Process();
    EXPECT_EQ(engine_->scenes().activeSceneName(), Starter::kSceneName);
    starterRecorder_ = engine_->CreateNode("StarterRecorder")->AddComponent<LaunchRecorder>();
    if (inStarter) inStarter();
    MainMono* mono = nullptr;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      engine_->Tick(1.f / 60);
      engine::Node* node = engine_->scenes().Find(MainMono::kObjectName);
      mono = node ? node->GetComponent<MainMono>() : nullptr;
      if (mono && mono->loaded()) return mono;
      QThread::msleep(1);
    }
    ADD_FAILURE() << "the lesson did not load";
    return mono;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Tick(1.f / 60);
  }
  void PressBack() {
    engine_->input().KeyPressed(engine::Key::Escape);
    engine_->Tick(1.f / 60);
    engine_->input().KeyReleased(engine::Key::Escape);
    engine_->Tick(1.f / 60);
  }
  // A property of the lesson's entry object.
  static QJSValue Field(MainMono* mono, const char* name) { return mono->entry().property(QString::fromLatin1(name)); }

  QTemporaryDir data_;
  QString lessons_;
  std::unique_ptr<engine::Engine> engine_;
  engine::Node* receiverNode_ = nullptr;
  // Persistent, so outside every lesson's scene; and one in the lesson's scene, made by Launch.
  LaunchRecorder* recorder_ = nullptr;
  QPointer<LaunchRecorder> starterRecorder_;
  std::unique_ptr<packages::SigningKey> key_;
  QStringList sent_;
  int returns_ = 0;
};

}  // namespace com::vantrel::starter::test
