#pragma once
// A scene component that stands for a lesson's script object: lesson code adds a component of a
// script class to a scene object and the engine's callbacks reach the script object.
//
// The script object is made from the class's prototype without running its constructor (its
// field initialisers stay unrun), as the lesson code of this contract expects. "Awake" is called
// once, right after the object is set; "Start", "Update" and "OnTriggerEnter" follow the engine.
// No other callback is forwarded. Each method is looked up once.
#include <QJSValue>
#include <QString>

#include <vector>

#include "engine/core/component.h"

namespace platform {
class Script;
}

namespace com::vantrel::starter::Hotfix {

class ScriptComponent : public engine::Component {
  Q_OBJECT
 public:
  ScriptComponent();
  ~ScriptComponent() override;

  // Sets the script object and runs its "Awake".
  void Bind(QJSValue instance, platform::Script* domain);
  QJSValue instance() const { return instance_; }

  // A trigger contact began; `other` is the other object's collider.
  Q_INVOKABLE void OnTriggerEnter(QObject* other);

  // Drops every script value held by a component, before the domain that made them goes.
  static void ReleaseAll();

 protected:
  void Start() override;
  void Update() override;

 private:
  struct Forward {
    QJSValue fn;
    bool looked = false;
  };
  void Call(Forward& f, const char* name, const QJSValueList& args = {});

  QJSValue instance_;
  platform::Script* domain_ = nullptr;
  Forward awake_, start_, update_, trigger_;
  bool firstTrigger_ = true;
  static inline std::vector<ScriptComponent*> live_;
};

}  // namespace com::vantrel::starter::Hotfix
