/*
 * Shows value by moving the right anchor of progressTransform_; both UpdateValue and the
 * indeterminate run in Update store value first and then call ShowValue.
 */
#include "shell/progress_bar.h"

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

QString ProgressBar::Label(const QString& text, float value) {
  return QStringLiteral("%1%2%").arg(text).arg(int(value * 100.f));
}

void ProgressBar::Start() {
  if (auto* image = GetComponent<engine::Image>()) image->setColor(BackgroundColor);
  if (engine::Node* bar = node()->Find(u"Progress"))
    if (auto* image = bar->GetComponent<engine::Image>()) image->setColor(ProgressColor);
  ShowValue();
}

void ProgressBar::ShowValue() {
  if (!progressTransform_) return;
  progressTransform_->setAnchorMax({value, progressTransform_->anchorMax().y});
  // With zero offsets the edges sit exactly on the anchors, so an anchor of 0.4 fills up to 40
  // percent when the left one is at 0.
  progressTransform_->setOffsetMin({0, 0});
  progressTransform_->setOffsetMax({0, 0});
}

void ProgressBar::UpdateValue(float newValue, const QString& text) {
  value = newValue;
  ShowValue();
  if (text_) text_->setText(Label(text, newValue));
}

void ProgressBar::Update() {
  if (!IsProgressIng) return;
  value += engine::Time::deltaTime();
  // The overshoot is dropped, so each run starts at exactly 0.
  if (value > 1) value = 0;
  ShowValue();
  if (text_) text_->setText(ProgressIngText);
}
