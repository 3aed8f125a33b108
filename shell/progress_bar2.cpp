/*
 * Start measures the bar and looks up its parts, after which SetProgress is the path by which size
 * and label change, also for the indeterminate run in Update.
 */
#include "shell/progress_bar2.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "shell/progress_bar.h"

namespace com::vantrel {

void ProgressBar2::Start() {
  if (auto* image = GetComponent<engine::Image>()) image->setColor(backgroundColor);
  // The full width is read once here, and later fractions are taken from it: 200 wide at 0.25
  // gives 50.
  _max = node()->size().x;
  _vector2 = {0, node()->size().y};
  _progressTransform = node()->Find(u"Progress");
  if (_progressTransform) {
    _progressImage = _progressTransform->GetComponent<engine::Image>();
    if (_progressImage) _progressImage->setColor(progressColor);
  }
  _messageText = node()->GetComponentInChildren<engine::Text>(true);
  _isNotNull = _messageText && _progressTransform;
  SetProgress(progress);
}

void ProgressBar2::SetProgress(float value) {
  // Stored before the check, so a value set ahead of Start is kept and shown by Start's own call.
  progress = std::clamp(value, 0.f, 1.f);
  if (!_isNotNull) return;
  _progressTransform->SetSizeWithCurrentAnchors(0, _max * progress);
  _progressTransform->SetSizeWithCurrentAnchors(1, _vector2.y);
  _messageText->setText(label());
}

QString ProgressBar2::label() const { return isProgressIng ? message : ProgressBar::Label(message, progress); }

void ProgressBar2::Update() {
  if (!isProgressIng) return;
  SetProgress(progress + engine::Time::deltaTime());
  // The full bar stays as drawn until the next Update, which starts from 0.
  if (progress >= 1) progress = 0;
}

}  // namespace com::vantrel
