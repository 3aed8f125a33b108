#pragma once
// A scene component that stands for a lesson's script object: lesson code adds a component of a
// script class to a scene object and the engine's callbacks reach the script object.
//
// The script object is made from the class's prototype without running its constructor (its
// field initialisers stay unrun), as the lesson code of this contract expects. "Awake" is called
// once, right after the object is set; "Start", "Update" and "OnTriggerEnter" follow the engine.
// No other callback is forwarded. Each method is looked up once. A failure is logged at most once
// a second per method.
#include <QJSValue>
#include <QString>

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "host/lesson_log.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class ScriptComponent : public engine::Component {
  Q_OBJECT
 public:
  ScriptComponent();
  ~ScriptComponent() override;

  // Sets the script object and runs its "Awake".
  void Bind(const QJSValue& instance, const std::shared_ptr<platform::Script>& domain);
  QJSValue instance() const { return instance_ ? instance_->value : QJSValue(); }

  // A trigger contact began; `other` is the other object's collider.
  Q_INVOKABLE void OnTriggerEnter(QObject* other);

  // Lets go of every script object, before the domain that made them goes.
  static void ReleaseAll();

 protected:
  void Start() override;
  void Update() override;

 private:
  struct Forward {
    std::shared_ptr<platform::Script::Kept> fn;
    bool looked = false;
    LessonLog::Source log;
  };
  void Call(Forward& f, const char* name, const QJSValueList& args = {});
  void Release();

  std::shared_ptr<platform::Script::Kept> instance_;
  std::weak_ptr<platform::Script> domain_;
  Forward awake_, start_, update_, trigger_;
  bool firstTrigger_ = true;
  static inline std::vector<ScriptComponent*> live_;
};

}  // namespace com::vantrel::starter::Hotfix
