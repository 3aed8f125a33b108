// The view draws a frame when something on screen changed, and none while nothing does.
#include <QSignalSpy>
#include <QtTest/QTest>

#include <functional>

#include "engine/core/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "view_fixture.h"

namespace engine::test {
namespace {

class IdleFramesTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    canvas_ = engine_->CreateNode("Canvas");
    canvas_->AddComponent<Canvas>();
    box_ = engine_->CreateNode("Box", canvas_);
    box_->setSizeDelta({200, 200});
    image_ = box_->AddComponent<Image>();
    Node* label = engine_->CreateNode("Label", canvas_);
    label->setSizeDelta({400, 100});
    label->setAnchoredPosition({0, -300});
    text_ = label->AddComponent<Text>();
    text_->setText("一");
    picture_ = std::make_shared<Texture>(QImage());
    picture_->Overwrite({16, 16}, QImage::Format_ARGB32_Premultiplied).fill(Qt::red);
    Node* shown = engine_->CreateNode("Picture", canvas_);
    shown->setSizeDelta({100, 100});
    shown->setAnchoredPosition({400, 0});
    shown->AddComponent<RawImage>()->setTexture(picture_);
    Settle();
  }
  // Frames as the app runs them: a tick, then the event loop, which draws what the tick asked for.
  void Live(int frames) {
    for (int i = 0; i < frames; ++i) {
      engine_->Tick(1.f / 60);
      QTest::qWait(5);
    }
  }
  // Until the view has drawn what the last changes asked for (a view that never stops drawing
  // is given up on, and found out by the tests).
  void Settle() {
    int before = -1;
    for (int round = 0; round < 10 && before != view_->syncCount(); ++round) {
      before = view_->syncCount();
      Live(6);
    }
  }
  Node* canvas_ = nullptr;
  Node* box_ = nullptr;
  Image* image_ = nullptr;
  Text* text_ = nullptr;
  std::shared_ptr<Texture> picture_;
};

TEST_F(IdleFramesTest, NothingChangesNothingIsDrawn) {
  const int before = view_->syncCount();
  Live(30);
  EXPECT_EQ(view_->syncCount(), before);
  // Setting what is already set changes nothing either.
  box_->setAnchoredPosition(box_->anchoredPosition());
  box_->setLocalPosition(box_->localPosition());
  image_->setColor(image_->color());
  text_->setText("一");
  Live(10);
  EXPECT_EQ(view_->syncCount(), before);
}

TEST_F(IdleFramesTest, EveryChangeOnScreenDrawsAFrame) {
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"moved", [&] { box_->setAnchoredPosition({50, 20}); }},
      {"turned", [&] { box_->setLocalRotation(30); }},
      {"coloured", [&] { image_->setColor({0, 0, 1, 1}); }},
      {"text", [&] { text_->setText("大"); }},
      {"pixels", [&] { picture_->Overwrite({16, 16}, QImage::Format_ARGB32_Premultiplied).fill(Qt::blue); }},
      {"hidden", [&] { box_->SetActive(false); }},
      {"shown again", [&] { box_->SetActive(true); }},
      {"graphic off", [&] { image_->setEnabled(false); }},
      {"graphic on", [&] { image_->setEnabled(true); }},
      {"group faded", [&] { canvas_->AddComponent<CanvasGroup>()->setAlpha(0.5f); }},
      {"masked", [&] { box_->AddComponent<Mask>()->setShowMaskGraphic(false); }},
      {"reordered", [&] { box_->SetAsLastSibling(); }},
      {"added", [&] { engine_->CreateNode("New", canvas_)->AddComponent<Image>(); }},
      {"removed", [&] { engine_->Destroy(box_); }},
      {"canvas order", [&] { canvas_->GetComponent<Canvas>()->setSortingOrder(3); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    const int before = view_->syncCount();
    change();
    Live(3);
    EXPECT_GT(view_->syncCount(), before);
    Settle();
  }
}

TEST_F(IdleFramesTest, PicturesNoLongerShownAreFreedWhileNothingMoves) {
  // The picture is the only one on screen, so all the view keeps uploaded is its.
  const qint64 withPicture = view_->textureCacheBytes();
  ASSERT_GE(withPicture, 16 * 16 * 4);
  engine_->Destroy(engine_->scenes().Find("Canvas/Picture"));
  Settle();
  ASSERT_EQ(view_->textureCacheBytes(), withPicture) << "freed before its time";
  // The screen stands still; the picture goes once its time is up all the same.
  Live(200);
  EXPECT_EQ(view_->textureCacheBytes(), 0);
}

}  // namespace
}  // namespace engine::test
