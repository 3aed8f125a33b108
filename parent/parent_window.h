#pragma once
// The parental gate: a sum of two different numbers from 1 to 5 with a keypad of the ten digits,
// which a young child cannot answer. The panel opens by fading in its background and scaling up
// its content; a right answer, or the close button, closes it the same way and then reports the
// outcome. A wrong answer reports false and asks a new question while the gate stays open.
//
// Each showing ends with one outcome: once closing has begun, the keypad and the close button are
// dead until the gate has closed and been shown again.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "engine/anim/tween.h"
#include "engine/core/component.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

namespace com::vantrel::pelmora {

class ParentWindow : public engine::Component {
  Q_OBJECT
  // The keypad's faces by digit: ten resource paths of pictures.
  Q_PROPERTY(QStringList Nums MEMBER Nums)

 public:
  static constexpr float kDuration = 0.3f;
  static constexpr float kBackgroundAlpha = 180.f / 255;
  static constexpr const char* kSubjectFormat = "{0}  +  {1}  =  ";

  // Where the numbers come from; any source that can give every residue modulo 6 will do. Tests
  // set a seeded one; empty means the system's.
  static inline std::function<std::uint32_t()> RandomSource;

  QStringList Nums;
  // Told of every outcome: false for a wrong answer and for the close button, true once a right
  // answer has closed the gate. Read when the outcome comes, so it may be set after Show.
  std::function<void(bool)> OnCallbackAction;

  // Shows the gate on `panel` and tells `done` every outcome of this showing; a panel without a
  // gate shows nothing.
  static void ShowOn(engine::Node* panel, std::function<void(bool)> done);

  void Show();
  void Hide(bool isRight);
  void UpdateSubject();
  Q_INVOKABLE void OnNumClick(int num);

  int resultSum() const { return _resultSum; }
  QString subjectText() const;
  QString resultText() const;
  bool closing() const { return closing_; }

  // The question's text for a and b.
  static QString SubjectOf(int a, int b);
  // One number from 1 to 5 that is not `other`.
  static int Draw(int other);

 protected:
  void Awake() override;

 private:
  void FindWidgets();
  void SetResult(const QString& text);

  QPointer<engine::Text> _subject;
  QPointer<engine::Text> _result;
  int _resultSum = 0;
  QPointer<engine::Image> _background;
  QPointer<engine::Node> _contentWindow;
  engine::TweenPtr fade_, scale_;
  bool open_ = false;
  bool closing_ = false;
};

}  // namespace com::vantrel::pelmora
