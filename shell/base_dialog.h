#pragma once
// The OK/Cancel message dialog behind Public::ShowWindow, on the overlay object "Dialog".
//
// It opens by scaling from 0 to 1 and closes by scaling back, then reports the button. Every Show
// gets at most one answer: the buttons stay live while the dialog closes, so a second tap (or OK
// then Cancel) is ignored. A Show that comes while an answered dialog is still closing keeps the
// dialog open for the new message; the earlier answer is still delivered, and its close never
// hides the newer dialog.
#include <QPointer>
#include <QString>
#include <functional>

#include "engine/core/component.h"
#include "engine/anim/tween.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace com::vantrel::pelmora {

class BaseDialog : public engine::Component {
  Q_OBJECT

 public:
  using Listener = std::function<void(bool confirm)>;
  static constexpr float kDuration = 0.3f;

  // Only `message` and `onClickListener` are used; the dialog always offers both buttons.
  void Show(const QString& title, const QString& message, Listener onClickListener,
            const QString& buttonCancelS = {}, const QString& buttonOkS = {}, bool canCancel = true);
  Q_INVOKABLE void Dismiss(bool confirm);

  // True from an answer until the close has ended.
  bool closing() const { return closing_; }
  QString message() const;

 protected:
  void Start() override { Setup(); }

 private:
  void Setup();
  void Wire();
  void Unwire();
  void Closed(int show);

  bool setUp_ = false;
  QPointer<engine::Text> message_;
  QPointer<engine::Button> ok_, cancel_;
  Listener listener_;  // of the running Show
  int show_ = 0;       // counts Shows, so a stale close can tell it is stale
  bool closing_ = false;
  bool answer_ = false;
  engine::TweenPtr tween_;
};

}  // namespace com::vantrel::pelmora
