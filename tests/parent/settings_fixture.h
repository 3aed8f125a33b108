#pragma once
// The parent centre and the settings screen on their shipped scene documents, with the real shell,
// the sound service on a silent device, a visitor signed in at a development server on loopback,
// and a window that draws the screen (kept under PELMORA_SHOT_DIR when set).
#include <QQuickWindow>

#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/media/audio_clip.h"
#include "engine/core/scene_manager.h"
#include "engine/media/audio_backend.h"
#include "engine/render/scene_view.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "parent/parent_centre.h"
#include "parent/parent_components.h"
#include "parent/settings_components.h"
#include "parent/settings_profile.h"
#include "parent/settings_screen.h"
#include "shell/app_entry.h"
#include "shell/host_callbacks.h"
#include "shell/loading_controller.h"
#include "shell/sound_manager.h"
#include "tests/net/net_client_fixture.h"

namespace parent::test {

using com::vantrel::pelmora::LoadingController;
using com::vantrel::pelmora::Public;
using com::vantrel::pelmora::SoundManager;
using com::vantrel::pelmora::UserPrefs;

class SettingsScreensTest : public NetClientTest {
 protected:
  void SetUp() override {
    NetClientTest::SetUp();
    if (HasFatalFailure()) return;
    engine::Application::setPlatform(QStringLiteral("Linux"));
    UseShippedAssets();
    engine::AudioBackend::SetInstance(engine::AudioBackend::CreateSilent());
    RegisterSettingsComponents();
    // The page view and the gate that the shipped scenes hold.
    RegisterParentComponents();
    sound_ = engine_->CreateNode(QStringLiteral("SoundManager"))->AddComponent<SoundManager>();
    SignInVisitor();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  }
  void TearDown() override {
    window_.reset();
    NetClientTest::TearDown();
    engine::AudioBackend::SetInstance(nullptr);
    Public::LauncherSettingsSceneName.clear();
  }

  // The shipped assets tree, seen through links, with a stand-in for the edu runtime's scene
  // "t01" beside the shipped scenes.
  void UseShippedAssets() {
    const QDir shipped(QStringLiteral(PELMORA_ASSETS_DIR));
    const QString root = dir_.filePath(QStringLiteral("shipped"));
    QDir().mkpath(root + QStringLiteral("/scenes"));
    for (const QFileInfo& entry : shipped.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      if (entry.fileName() == QLatin1String("scenes")) continue;
      ASSERT_TRUE(QFile::link(entry.filePath(), root + QLatin1Char('/') + entry.fileName()));
    }
    // The stand-in is a file of its own: written through a link it would overwrite the shipped "t01".
    for (const QFileInfo& scene : QDir(shipped.filePath(QStringLiteral("scenes"))).entryInfoList(QDir::Files))
      if (scene.fileName() != QLatin1String("t01.json")) {
        ASSERT_TRUE(QFile::link(scene.filePath(), root + QStringLiteral("/scenes/") + scene.fileName()));
      }
    QFile t01(root + QStringLiteral("/scenes/t01.json"));
    ASSERT_TRUE(t01.open(QIODevice::WriteOnly));
    t01.write(R"({"nodes": [{"name": "EduRuntime"}]})");
    t01.close();
    engine::Application::setAssetsPath(root);
  }
  static engine::AudioClipPtr Clip(const char* path) {
    return engine::Resources::Load<engine::AudioClip>(QString::fromLatin1(path));
  }

  // Loads the scene and lets it start (the centre fills its tabs 0.05 s after it starts).
  void Open(const char* scene) {
    ASSERT_EQ(engine_->scenes().LoadScene(QString::fromLatin1(scene)), QString());
    Frames(10);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Tick(1.f / 60);
  }
  void Seconds(float s) { Frames(int(s * 60) + 1); }

  // Inactive nodes too: the scene manager's search looks at active ones only.
  engine::Node* At(const QString& path) const {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    engine::Node* root = engine_->scenes().Find(slash < 0 ? path : path.left(slash));
    return root && slash >= 0 ? root->Find(QStringView(path).mid(slash + 1)) : root;
  }
  template <class T>
  T* Get(const QString& path) const {
    engine::Node* n = At(path);
    EXPECT_TRUE(n) << path.toStdString();
    return n ? n->GetComponent<T>() : nullptr;
  }
  void Press(const QString& path) {
    auto* b = Get<engine::Button>(path);
    ASSERT_TRUE(b) << path.toStdString();
    b->Press();
    Frames(1);
  }
  QString TextAt(const QString& path) const {
    auto* t = Get<engine::Text>(path);
    return t ? t->text() : QString();
  }
  bool Active(const QString& path) const {
    engine::Node* n = At(path);
    return n && n->activeInHierarchy();
  }
  QString ToastText() const {
    engine::Node* toast = Shell()->node()->Find(u"Toast");
    if (!toast || !toast->activeSelf()) return {};
    return toast->GetComponentInChildren<engine::Text>(true)->text();
  }
  net::Json Records(const std::string& path) { return Control("GET", "records?path=" + path); }
  // The field names of each recorded request to path, oldest first.
  std::vector<std::vector<std::string>> SentFields(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : Records(path)) {
      std::vector<std::string> names;
      for (const auto& pair : r["fields"]) {
        const std::string key = pair[0];
        if (key == "sex" || key == "age" || key == "alias" || key == "birthday") names.push_back(key);
      }
      out.push_back(names);
    }
    return out;
  }
  std::string SentValue(const net::Json& record, const std::string& key) {
    for (const auto& pair : record["fields"])
      if (pair[0] == key) return pair[1];
    return {};
  }
  // Every request to the server goes to a closed port, and the device says it has no network.
  void GoOffline() {
    net::HttpUtils::SetHeads(QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("http://127.0.0.1:9/"));
    reachability_.SetReachable(false);
  }

  // Draws the active scene in a window of that size.
  QImage Shot(int width, int height, const QString& name) {
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(width, height);
    auto* view = new engine::SceneView(window_->contentItem());
    view->setSize(QSizeF(width, height));
    window_->show();
    QCoreApplication::processEvents();
    Frames(2);
    QImage img = view->GrabFrame().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("PELMORA_SHOT_DIR"))
      img.save(qEnvironmentVariable("PELMORA_SHOT_DIR") + "/" + name + ".png");
    return img;
  }

  SoundManager* sound_ = nullptr;
  std::unique_ptr<QQuickWindow> window_;
};

// A node's box on the screen in picture coordinates (y down).
inline QRect ScreenBox(const engine::Node* n, const QImage& img) {
  const engine::Rect r = n->rect();
  const engine::Vec2 a = n->TransformPoint({r.xMin(), r.yMin()});
  const engine::Vec2 b = n->TransformPoint({r.xMax(), r.yMax()});
  return QRect(QPoint(int(std::min(a.x, b.x)), int(img.height() - std::max(a.y, b.y))),
               QPoint(int(std::max(a.x, b.x)) - 1, int(img.height() - std::min(a.y, b.y)) - 1));
}

}  // namespace parent::test
