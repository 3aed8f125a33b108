#pragma once
// Scene "Logo" and the edition table that maps the application identifier to its sign-in scene.
#include <QString>

#include "engine/component.h"

namespace com::vantrel::pelmora {

class AppEntry : public engine::Component {
  Q_OBJECT

 public:
  // The edition whose sign-in scene an unknown identifier gets, as the server client's default.
  static constexpr const char* kDefaultIdentifier = "com.qov.shizi";

  // The sign-in scene of the edition `identifier` (compared exactly). An identifier outside the
  // table gets the default edition's scene, so start-up never waits on a scene without a name.
  static QString LoginSceneName(const QString& identifier);
  // The running app's sign-in scene.
  static QString LoginSceneName();
};

}  // namespace com::vantrel::pelmora
