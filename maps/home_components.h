#pragma once
// Small parts of the main menu's scene.
#include "engine/core/component.h"
#include "engine/core/persistent_instance.h"

namespace maps {

// Hides its object when it starts while the store-review flag is on.
class VerifyMode : public engine::Component {
  Q_OBJECT

 protected:
  void Start() override;
};

// A holder object that survives scene changes; a later copy (the menu opened again) goes at once.
class ContentC : public engine::Component, public engine::PersistentInstance<ContentC> {
  Q_OBJECT

 protected:
  void Start() override;
  void OnDestroy() override;
};

}  // namespace maps
