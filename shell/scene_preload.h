#pragma once
// Loads a scene in the background as soon as its own scene starts, holding the activation until
// Allow() is called; the screen that owns it decides when (a sign-in scene: once a user is signed in).
#include <QString>
#include <memory>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"

namespace com::vantrel::pelmora {

class ScenePreload : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(QString scene MEMBER scene)

 public:
  QString scene;

  const std::shared_ptr<engine::AsyncOperation>& load() const { return load_; }
  // Lets the loaded scene replace this one (at once when it is loaded, else when it is).
  Q_INVOKABLE void Allow();

 protected:
  void Start() override;

 private:
  std::shared_ptr<engine::AsyncOperation> load_;
  bool allowed_ = false;
};

}  // namespace com::vantrel::pelmora
