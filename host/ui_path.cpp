/*
 * Converts a node's point list between script values and vectors, and hands lessons the spline
 * built from it.
 */
#include "host/ui_path.h"

#include "host/dll_loader.h"
#include "host/kit_api.h"

namespace com::vantrel::starter {

const std::shared_ptr<CatmullRomSpline>& UIPath::Spline() {
  // A throw here leaves spline_ empty, so the next read tries again.
  if (!spline_) spline_ = std::make_shared<CatmullRomSpline>(points, false);
  return spline_;
}

QJSValue UIPath::splineObject() {
  if (!Hotfix::DllLoader::HasInstance()) return {};
  platform::Script& script = Hotfix::DllLoader::Instance().appdomain();
  return script.Guard([&] { return script.engine().newQObject(new SplineObject(Spline())); });
}

QVariantList UIPath::pointList() const {
  QVariantList list;
  for (const auto& p : points) list.append(QVariant(QVariantList{p.x, p.y}));
  return list;
}

void UIPath::setPointList(const QVariantList& list) {
  points.clear();
  for (const QVariant& v : list) {
    // A missing or non-numeric coordinate becomes 0: [3] gives the point (3, 0).
    const QVariantList xy = v.toList();
    points.push_back({xy.value(0).toFloat(), xy.value(1).toFloat()});
  }
}

}  // namespace com::vantrel::starter
