// The sign-in screen drawn in a real window by the software scene graph: every page fits tall and
// wide screens, and the buttons show their pictures as drawn.
#include "tests/net/login_screen_fixture.h"

#include "engine/core/resources.h"
#include "engine/render/scene_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <memory>

namespace com::vantrel::pelmora::test {
namespace {

using net::VCodeRule;

// A shown window of `size` with the scene's view over all of it.
struct ShownWindow {
  explicit ShownWindow(QSize size) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    view = new engine::SceneView(window->contentItem());
    view->setSize(size);
    window->show();
    // Active, as a window the parent types into is: a text input shows its caret only then.
    window->requestActivate();
    QElapsedTimer waited;
    waited.start();
    while (!window->isActive() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  std::unique_ptr<QQuickWindow> window;
  engine::SceneView* view = nullptr;
};

// Every page drawn in a real window, tall and wide: no shown widget of the panel reaches past the
// screen's edge. With PELMORA_SHOTS_DIR set, each page is also saved there for a look.
TEST_F(LoginScreenTest, EveryPageFitsTheScreenInTallAndWideWindows) {
  net::GlobalInfo::IsAppVerify(true);
  engine::Application::setPlatform(QStringLiteral("iPhone"));
  const QString shots = qEnvironmentVariable("PELMORA_SHOTS_DIR");
  for (const QSize size : {QSize(1920, 1080), QSize(2400, 1080), QSize(1440, 1080)}) {
    SCOPED_TRACE(size.width());
    ShownWindow shown(size);
    engine::SceneView* view = shown.view;
    Login2Controller* c = Open();
    ASSERT_TRUE(c);
    Frames(2);
    engine::Node* canvas = c->Widget("Canvas");
    const engine::Rect screen = canvas->rect();
    // A node's lower-left and upper-right corners on the canvas.
    auto corners = [&](engine::Node* n) {
      const engine::Rect r = n->rect();
      return std::pair{canvas->InverseTransformPoint(n->TransformPoint({r.x, r.y})),
                       canvas->InverseTransformPoint(n->TransformPoint({r.x + r.width, r.y + r.height}))};
    };
    auto expectInside = [&](engine::Node* root, const char* page) {
      for (engine::Graphic* g : root->GetComponentsInChildren<engine::Graphic>()) {
        const auto [low, high] = corners(g->node());
        for (const engine::Vec2 p : {low, high})
          EXPECT_TRUE(p.x >= screen.x - 0.5f && p.x <= screen.x + screen.width + 0.5f && p.y >= screen.y - 0.5f &&
                      p.y <= screen.y + screen.height + 0.5f)
              << page << ": " << g->node()->path().toStdString();
      }
    };
    auto check = [&](const char* page) {
      Settle();
      expectInside(c->Widget("Dialogs"), page);
      if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        view->GrabFrame().save(QStringLiteral("%1/%2-%3.png").arg(shots, QLatin1String(page)).arg(size.width()));
      }
    };
    check("start");
    // The backdrop's pictures stay whole; only the ground runs past the sides and the bottom.
    for (engine::Node* n : canvas->children())
      if (n->name() != QLatin1String("Hill") && n->activeInHierarchy()) expectInside(n, "start");
    const auto [groundLow, groundHigh] = corners(c->Widget("Hill"));
    EXPECT_LE(groundLow.x, screen.x);
    EXPECT_GE(groundHigh.x, screen.x + screen.width);
    EXPECT_LE(groundLow.y, screen.y);
    c->StartAction();
    check("fast");
    c->OtherLogin();
    TypePhone(c, "13800138000");
    check("phone");
    W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(false);
    c->OnNext();
    check("agreement");
    W<engine::Button>(c, "confirmBtnPop")->Press();
    ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
    W<engine::InputField>(c, "VCodeIF")->setText(QStringLiteral("12"));
    check("code");
    c->Launcher(c->Widget("UserInfoDialog"));
    check("profile");
    W<engine::Button>(c, "AgeText")->Press();
    check("age");
    VCodeRule::Reset();
  }
}

// What a main button or an age button shows is the scene's picture exactly as drawn, with no tint
// over it, and a main button takes its picture's own size whenever it switches.
TEST_F(LoginScreenTest, ButtonsShowTheirPicturesAsDrawnAtTheirOwnSize) {
  ShownWindow shown(QSize(1920, 1080));  // a canvas unit is a pixel
  Login2Controller* c = Open();
  ASSERT_TRUE(c);
  // `node` shows the picture at `path`: its opaque pixels beside the caption are on the screen as
  // they are in the picture, and, for a main button, the node has the picture's size.
  auto showsPicture = [&](engine::Node* node, const QString& path, bool ownSize) -> ::testing::AssertionResult {
    const auto picture = engine::Resources::Load<engine::Texture>(path);
    if (!picture) return ::testing::AssertionFailure() << "no picture " << path.toStdString();
    const engine::Rect r = node->rect();
    if (ownSize && (r.width != picture->width() || r.height != picture->height()))
      return ::testing::AssertionFailure() << node->name().toStdString() << " is " << r.width << "x" << r.height
                                           << ", its picture " << picture->width() << "x" << picture->height();
    const QImage screen = shown.view->GrabFrame();
    int compared = 0;
    for (const double fx : {0.1, 0.9}) {
      for (const double fy : {0.2, 0.5, 0.8}) {
        const QPoint at(int(picture->width() * fx), int(picture->height() * fy));
        const QColor want = picture->image().pixelColor(at);
        if (want.alpha() != 255) continue;
        const QPointF p = shown.view->FromScreen(node->TransformPoint(
            {r.x + (float(at.x()) + 0.5f) * r.width / picture->width(),
             r.y + r.height - (float(at.y()) + 0.5f) * r.height / picture->height()}));
        const QColor got = screen.pixelColor(int(p.x()), int(p.y()));
        ++compared;
        if (std::abs(got.red() - want.red()) > 3 || std::abs(got.green() - want.green()) > 3 ||
            std::abs(got.blue() - want.blue()) > 3)
          return ::testing::AssertionFailure() << node->name().toStdString() << " at " << at.x() << "," << at.y()
                                               << " shows " << got.name().toStdString() << ", its picture "
                                               << want.name().toStdString();
      }
    }
    if (compared < 2) return ::testing::AssertionFailure() << path.toStdString() << ": too few opaque pixels to compare";
    return ::testing::AssertionSuccess();
  };
  auto squeeze = [](engine::Node* n) { n->setSizeDelta({100, 40}); };

  c->StartAction();
  Settle();
  c->OtherLogin();
  Settle();
  engine::Node* next = c->Widget("NextButton");
  EXPECT_TRUE(showsPicture(next, c->ButtonDisable, true));
  struct Step {
    const char* phone;
    bool enabled;
  };
  for (const Step s : {Step{"13800138000", true}, Step{"1380013800", false}, Step{"13800138000", true}}) {
    SCOPED_TRACE(s.phone);
    squeeze(next);
    TypePhone(c, s.phone);
    Frames(2);
    EXPECT_TRUE(showsPicture(next, s.enabled ? c->ButtonEnable : c->ButtonDisable, true));
  }

  c->Launcher(c->Widget("UserInfoDialog"));
  Settle();
  engine::Node* save = c->Widget("InfoSaveButton");
  EXPECT_TRUE(showsPicture(save, c->ButtonEnable, true));
  squeeze(save);
  W<engine::InputField>(c, "nickname")->setText(QString());
  Frames(2);
  EXPECT_TRUE(showsPicture(save, c->ButtonDisable, true));

  // The picker marks the age shown (4 at first), then the one picked.
  W<engine::Button>(c, "AgeText")->Press();
  Settle();
  EXPECT_TRUE(showsPicture(c->Widget("Age4"), c->AgeButtonSelect, false));
  EXPECT_TRUE(showsPicture(c->Widget("Age3"), c->AgeButtonUnSelect, false));
  c->Widget("Age3")->GetComponent<engine::Button>()->Press();
  Settle();
  W<engine::Button>(c, "AgeText")->Press();
  Settle();
  EXPECT_TRUE(showsPicture(c->Widget("Age3"), c->AgeButtonSelect, false));
  EXPECT_TRUE(showsPicture(c->Widget("Age4"), c->AgeButtonUnSelect, false));
}

// The code page in a real window: the code field has the keys as the page comes in, so digits
// typed at once are kept; the page says which number the code went to, masked; and nothing is
// drawn between the boxes, no caret of the text input either, however long the page is shown.
TEST_F(LoginScreenTest, TheCodePageTakesDigitsAtOnceAndNamesTheNumber) {
  ShownWindow shown(QSize(1920, 1080));
  Login2Controller* c = Open();
  ASSERT_TRUE(c);
  W<engine::Button>(c, "Button")->Press();
  Settle();
  W<engine::Button>(c, "OtherLoginButton")->Press();
  Settle();
  TypePhone(c, "13800138000");
  W<engine::Toggle>(c, "agreeAgrTogBottom")->setIsOn(true);
  W<engine::Button>(c, "NextButton")->Press();
  ASSERT_TRUE(Pump([&] { return c->TopPage() == c->Widget("VCodeDialog"); }));
  // Typed while the page still slides in.
  for (const char digit : {'3', '7'}) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QLatin1Char(digit)));
      QGuiApplication::sendEvent(shown.window.get(), &key);
    }
  }
  Settle();
  EXPECT_EQ(W<engine::InputField>(c, "VCodeIF")->text(), QStringLiteral("37"));
  QStringList cells;
  for (auto* t : c->Widget("VCodeItemText")->GetComponentsInChildren<engine::Text>(true)) cells << t->text();
  EXPECT_EQ(cells, (QStringList{"3", "7", "", ""}));
  auto* sentTo = W<engine::Text>(c, "VCodePhoneText");
  EXPECT_EQ(sentTo ? sentTo->text() : QString(), QStringLiteral("验证码已发送至 138****8000"));

  // The text input that edits the field draws its caret where its caret rectangle and (as it
  // clips) its own rectangle meet: that must be nowhere, or inside one of the boxes.
  QQuickItem* editor = shown.view->textEditor();
  ASSERT_TRUE(editor) << "the code field is not being edited";
  std::vector<QRectF> boxes;
  for (engine::Node* cell : c->Widget("VCodeItemText")->children()) {
    const engine::Rect r = cell->rect();
    boxes.push_back(QRectF(shown.view->FromScreen(cell->TransformPoint({r.x, r.yMax()})),
                           shown.view->FromScreen(cell->TransformPoint({r.xMax(), r.y})))
                        .normalized());
  }
  ASSERT_EQ(boxes.size(), 4u);
  for (int look = 0; look < 3; ++look) {
    SCOPED_TRACE(look);
    ASSERT_TRUE(editor->property("cursorVisible").toBool());
    QRectF caret = editor->mapRectToItem(shown.view, editor->property("cursorRectangle").toRectF());
    if (editor->clip()) caret &= editor->mapRectToItem(shown.view, editor->boundingRect());
    const bool inABox = std::any_of(boxes.begin(), boxes.end(), [&](const QRectF& b) { return b.contains(caret); });
    EXPECT_TRUE(caret.isEmpty() || inABox) << "a caret at " << caret.x() << "," << caret.y() << " " << caret.width()
                                           << "x" << caret.height();
    // Another digit, and a while later.
    if (look == 0) W<engine::InputField>(c, "VCodeIF")->setText(QStringLiteral("371"));
    PumpFor(300);
  }
}

}  // namespace
}  // namespace com::vantrel::pelmora::test
