#pragma once
// A point list placed on a scene object, and the open spline through it for tracing exercises.
// The spline is built on first read from a copy of the points and kept: later changes of the
// points do not reach it.
//
// A node may outlive the lesson that read its spline (a persistent object, or one carried into
// the next lesson), so each read hands the lesson that reads it a wrapper of its own domain,
// owned by that domain and sharing the spline; nothing the path keeps refers to any domain.
#include <QJSValue>
#include <QVariantList>

#include <memory>

#include "engine/core/component.h"
#include "host/catmull_rom_spline.h"

namespace com::vantrel::starter {

class UIPath : public engine::Component {
  Q_OBJECT
  // Each point is [x, y].
  Q_PROPERTY(QVariantList points READ pointList WRITE setPointList)
  Q_PROPERTY(int samples MEMBER samples)
  Q_PROPERTY(int childCount MEMBER childCount)
  // The spline as lesson code sees it; too few points are a script error.
  Q_PROPERTY(QJSValue Spline READ splineObject)

 public:
  std::vector<engine::Vec2> points;
  int samples = 50;
  int childCount = 10;

  // Throws std::invalid_argument when the points cannot make an open spline.
  const std::shared_ptr<CatmullRomSpline>& Spline();

  // A new wrapper in the current lesson domain; undefined outside a lesson.
  QJSValue splineObject();
  QVariantList pointList() const;
  void setPointList(const QVariantList& list);

 private:
  std::shared_ptr<CatmullRomSpline> spline_;
};

}  // namespace com::vantrel::starter
