// One frame of 1,000 textured nodes and 200 text nodes, drawn offscreen by the software scene
// graph: our SceneView mirroring the node tree, side by side with a plain Qt Quick scene of the
// same Image and Text items. Each iteration ticks the engine (ours) and renders the window; with
// the argument 1 the layer holding all items moves by a pixel every frame, as a scrolled map does.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "engine/core/application.h"
#include "engine/anim/anim_types.h"
#include "engine/core/engine.h"
#include "engine/media/media_types.h"
#include "engine/core/node.h"
#include "engine/render/scene_view.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/engine_components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace {

// Both benchmarks lay out the same counts, positions and window size, so a change here keeps their
// figures comparable.
constexpr int kImages = 1000, kTexts = 200, kPictures = 10;
constexpr int kWidth = 1280, kHeight = 720;

// Gives 35 columns 36 pixels apart, so image 36 sits at (36, 24). The 1,000 images fill 29 rows,
// the last at y 672, and stay inside the 1280x720 window.
QPointF ImageAt(int i) { return {(i % 35) * 36.0, (i / 35) * 24.0}; }
// Ten columns of 128 pixels span the full width; the 20 rows end at y 670, which leaves room for
// the 30-pixel item height.
QPointF TextAt(int i) { return {(i % 10) * 128.0, 24 + (i / 10) * 34.0}; }
QString Label(int i) { return QStringLiteral("汉字%1").arg(i); }

// Writes the ten pictures to a temporary folder and makes it the asset root. The folder is deleted
// with the fixture, so each benchmark declares it first to have it outlive the scene that loads
// from it.
struct Fixture {
  QTemporaryDir dir;
  Fixture() {
    QDir().mkpath(dir.path() + "/Pics");
    for (int p = 0; p < kPictures; ++p) {
      QImage img(32, 32, QImage::Format_ARGB32);
      img.fill(QColor::fromHsv(p * 36, 200, 230));
      img.save(QStringLiteral("%1/Pics/p%2.png").arg(dir.path()).arg(p));
    }
    engine::Application::setAssetsPath(dir.path());
  }
};

void BM_SceneView(benchmark::State& state) {
  Fixture fx;
  engine::RegisterAnimTypes();
  engine::RegisterMediaTypes();
  // Declared before the window, so the window and the items in it are destroyed while the engine
  // still exists.
  engine::Engine engine;
  engine::RegisterEngineComponents();
  engine.scenes().CreateScene("Bench");
  QQuickWindow window;
  window.resize(kWidth, kHeight);
  auto* view = new engine::SceneView(window.contentItem());
  view->setSize(QSizeF(kWidth, kHeight));
  window.show();

  engine::Node* root = engine.CreateNode("Canvas");
  auto* c = root->AddComponent<engine::Canvas>();
  c->setReferenceResolution({kWidth, kHeight});  // one unit per pixel, like the plain scene
  engine::Node* canvas = engine.CreateNode("Layer", root);
  canvas->setAnchors({0, 0}, {1, 1});
  // Anchor and pivot are both the parent's top left corner, with y pointing up, so the downward
  // pixel offset is negated: (36, 24) becomes (36, -24).
  auto place = [&](engine::Node* n, QPointF at, float w, float h) {
    n->setAnchors({0, 1}, {0, 1});
    n->setPivot({0, 1});
    n->setSizeDelta({w, h});
    n->setAnchoredPosition({float(at.x()), float(-at.y())});
  };
  for (int i = 0; i < kImages; ++i) {
    engine::Node* n = engine.CreateNode("Image", canvas);
    place(n, ImageAt(i), 32, 32);
    n->AddComponent<engine::Image>()->setSprite(QStringLiteral("Pics/p%1").arg(i % kPictures));
  }
  for (int i = 0; i < kTexts; ++i) {
    engine::Node* n = engine.CreateNode("Text", canvas);
    place(n, TextAt(i), 120, 30);
    auto* t = n->AddComponent<engine::Text>();
    t->setFontSize(24);
    t->setText(Label(i));
  }
  // One untimed tick and render does the first-frame work, such as building the scene graph,
  // outside the measured loop.
  engine.Tick(1.f / 60);
  window.grabWindow();
  const bool moving = state.range(0) != 0;
  int frame = 0;
  for (auto _ : state) {
    // The offset runs 1 to 15 and then 0, so it differs from the previous frame's on every
    // iteration while the content stays near its place.
    if (moving) canvas->setAnchoredPosition({float(++frame % 16), 0});
    engine.Tick(1.f / 60);
    // Grabbing renders synchronously and copies the pixels into an image, so both benchmarks
    // include the cost of that copy.
    benchmark::DoNotOptimize(window.grabWindow());
  }
  state.counters["attached"] = view->attachedGraphicCount();
}

void BM_PlainQtQuick(benchmark::State& state) {
  Fixture fx;
  QQmlEngine qml;
  QString doc = QStringLiteral("import QtQuick\nItem {\n");
  for (int i = 0; i < kImages; ++i) {
    const QPointF at = ImageAt(i);
    doc += QStringLiteral("Image { x: %1; y: %2; width: 32; height: 32; source: \"file://%3/Pics/p%4.png\" }\n")
               .arg(at.x())
               .arg(at.y())
               .arg(fx.dir.path())
               .arg(i % kPictures);
  }
  for (int i = 0; i < kTexts; ++i) {
    const QPointF at = TextAt(i);
    // The two-argument form fills %3 and %4 in one pass, so a marker inside the font name would
    // not be replaced by the label.
    doc += QStringLiteral("Text { x: %1; y: %2; width: 120; height: 30; font.pixelSize: 24; font.family: \"%3\"; text: \"%4\" }\n")
               .arg(at.x())
               .arg(at.y())
               .arg(engine::Text::DefaultFontFamily(), Label(i));
  }
  doc += "}\n";
  QQmlComponent component(&qml);
  component.setData(doc.toUtf8(), QUrl());
  QQuickWindow window;
  window.resize(kWidth, kHeight);
  // Setting the parent item below gives only a visual parent. The pointer keeps ownership and,
  // being declared last, deletes the item before the window and the QML engine.
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  if (!root) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  root->setParentItem(window.contentItem());
  window.show();
  window.grabWindow();
  const bool moving = state.range(0) != 0;
  int frame = 0;
  for (auto _ : state) {
    if (moving) root->setX(++frame % 16);
    benchmark::DoNotOptimize(window.grabWindow());
  }
}

BENCHMARK(BM_SceneView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQtQuick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object, which loads the platform plugin as it is constructed; a
  // platform chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The graphics API has to be chosen before the first window sets up its scene graph.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
