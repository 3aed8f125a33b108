#include "shell/base_dialog.h"

#include "engine/core/node.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/log.h"

namespace com::vantrel::pelmora {

void BaseDialog::Setup() {
  if (setUp_) return;
  setUp_ = true;
  if (engine::Node* n = node()->Find(u"Message")) message_ = n->GetComponent<engine::Text>();
  if (engine::Node* n = node()->Find(u"ButtonOk")) ok_ = n->GetComponent<engine::Button>();
  if (engine::Node* n = node()->Find(u"ButtonCancel")) cancel_ = n->GetComponent<engine::Button>();
  if (!message_ || !ok_ || !cancel_)
    platform::Log::Warning(QStringLiteral("BaseDialog: \"Message\", \"ButtonOk\" or \"ButtonCancel\" is missing"));
  Unwire();
  node()->SetActive(false);
}

void BaseDialog::Wire() {
  Unwire();
  QPointer<BaseDialog> self(this);
  if (ok_) ok_->onClick.AddListener([self] { if (self) self->Dismiss(true); });
  if (cancel_) cancel_->onClick.AddListener([self] { if (self) self->Dismiss(false); });
}

void BaseDialog::Unwire() {
  if (ok_) ok_->onClick.RemoveAllListeners();
  if (cancel_) cancel_->onClick.RemoveAllListeners();
}

QString BaseDialog::message() const { return message_ ? message_->text() : QString(); }

void BaseDialog::Show(const QString& /*title*/, const QString& message, Listener onClickListener,
                      const QString& /*buttonCancelS*/, const QString& /*buttonOkS*/, bool /*canCancel*/) {
  Setup();
  // An answered dialog that is still closing: its answer stands, but its close must not hide
  // this one, so the close stops here and the answer goes out once this dialog is set up.
  Listener answered;
  const bool answer = answer_;
  if (closing_) answered = std::move(listener_);
  if (tween_) tween_->Kill();
  ++show_;
  closing_ = false;
  listener_ = std::move(onClickListener);

  node()->SetActive(true);
  Wire();
  node()->setLocalScale({0, 0, 1});
  if (message_) message_->setText(message);
  tween_ = engine::DOScale(node(), 1.f, kDuration);
  if (answered) answered(answer);
}

void BaseDialog::Dismiss(bool confirm) {
  if (!node()->activeSelf() || closing_) return;
  closing_ = true;
  answer_ = confirm;
  if (tween_) tween_->Kill();
  QPointer<BaseDialog> self(this);
  const int show = show_;
  tween_ = engine::DOScale(node(), 0.f, kDuration)->OnComplete([self, show] {
    if (self) self->Closed(show);
  });
}

void BaseDialog::Closed(int show) {
  if (show != show_ || !closing_) return;
  closing_ = false;
  Listener listener = std::move(listener_);
  listener_ = nullptr;
  if (listener) listener(answer_);
  // The listener may have opened the dialog again; that Show owns it now.
  if (show != show_) return;
  Unwire();
  node()->SetActive(false);
}

}  // namespace com::vantrel::pelmora
