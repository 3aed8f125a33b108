/*
 * Builds tween sequences that move or shake a rectangle and hands them to the caller. A jump reads
 * the current height, gets its rise time from JumpRiseTime and overlays one x tween with two y
 * tweens that meet at the apex. A shake appends its turns one after another.
 */
#include "shell/u_tools.h"

#include <cmath>

#include "engine/core/node.h"
#include "platform/log.h"

namespace Tool {

bool UTools::JumpRiseTime(float startY, float endY, float top, float duration, float* rise) {
  // Negated comparisons refuse a NaN height too. An apex level with the start passes and gives a
  // rise of 0.
  if (!(top - endY > 0) || !(top - startY >= 0)) return false;
  // Start 0, end 75, top 100, duration 0.9: the root of 100/25 is 2, so the rise takes 0.9 - 0.3 =
  // 0.6.
  const float ratio = std::sqrt((top - startY) / (top - endY));
  *rise = duration - duration / (ratio + 1);
  return std::isfinite(*rise);
}

engine::SequencePtr UTools::DoJump(engine::Node* rect, engine::Vec2 end, float top, float duration) {
  auto seq = engine::DOTween::Sequence()->SetTarget(rect);
  const float y0 = rect->anchoredPosition().y;
  float rise = 0;
  if (!JumpRiseTime(y0, end.y, top, duration, &rise)) {
    platform::Log::Warning(QStringLiteral("DoJump: apex %1 is not above the start %2 and the end %3; moving straight")
                               .arg(top).arg(y0).arg(end.y));
    seq->Insert(0, engine::DOAnchorPos(rect, end, duration)->SetEase(QEasingCurve::Linear));
    return seq;
  }
  seq->Insert(0, engine::DOAnchorPosX(rect, end.x, duration)->SetEase(QEasingCurve::Linear));
  seq->Insert(0, engine::DOAnchorPosY(rect, top, rise)->SetEase(QEasingCurve::OutQuad));
  seq->Insert(rise, engine::DOAnchorPosY(rect, end.y, duration - rise)->SetEase(QEasingCurve::InQuad));
  return seq;
}

engine::SequencePtr UTools::DoRotateShake(engine::Node* rect, float rotation, int times, float duration) {
  auto seq = engine::DOTween::Sequence()->SetTarget(rect);
  // Must come before the division by `times`; the returned sequence is empty.
  if (times <= 0) return seq;
  const float d = duration / float(times);
  // Read once, so that every shake returns to the same angle and none drifts.
  const float a = rect->localRotation();
  for (int i = 0; i < times; ++i) {
    seq->Append(engine::DOLocalRotate(rect, a - rotation, d / 4)->SetEase(QEasingCurve::Linear));
    seq->Append(engine::DOLocalRotate(rect, a, d / 2)->SetEase(QEasingCurve::Linear));
    seq->Append(engine::DOLocalRotate(rect, a, d / 4)->SetEase(QEasingCurve::Linear));
  }
  return seq;
}

}  // namespace Tool
