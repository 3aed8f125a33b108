/*
 * Builds a spline from the component's points when it is first asked for, shows scripts a single
 * wrapper of it, and converts the points to and from nested lists.
 */
#include "host/ui_path.h"

#include "host/dll_loader.h"
#include "host/kit_api.h"

namespace com::vantrel::starter {

CatmullRomSpline& UIPath::Spline() {
  if (!spline_) spline_ = std::make_unique<CatmullRomSpline>(points, false);
  return *spline_;
}

QObject* UIPath::splineObject() {
  if (!Hotfix::DllLoader::HasInstance()) return nullptr;
  platform::Script& script = Hotfix::DllLoader::Instance().appdomain();
  return script.Guard([&]() -> QObject* {
    // One wrapper per path, owned by it, so it never outlives the spline it shows.
    if (auto* shown = findChild<SplineObject*>()) return shown;
    auto* shown = new SplineObject(script, &Spline());
    shown->setParent(this);
    // Keeps the script engine's garbage collector from deleting a wrapper that this path owns.
    QJSEngine::setObjectOwnership(shown, QJSEngine::CppOwnership);
    return shown;
  });
}

QVariantList UIPath::pointList() const {
  QVariantList list;
  for (const auto& p : points) list.append(QVariant(QVariantList{p.x, p.y}));
  return list;
}

// Replaces the whole list. A missing coordinate reads as 0, so [5] becomes (5, 0).
void UIPath::setPointList(const QVariantList& list) {
  points.clear();
  for (const QVariant& v : list) {
    const QVariantList xy = v.toList();
    points.push_back({xy.value(0).toFloat(), xy.value(1).toFloat()});
  }
}

}  // namespace com::vantrel::starter
