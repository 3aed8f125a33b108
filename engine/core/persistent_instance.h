#pragma once
// The pattern of the app's persistent services: the first copy to wake becomes the one instance
// and survives scene switches; a later copy (a scene that holds the service again) destroys its
// node at once and never acts. Only the real instance runs its shutdown work.
//
//   void Awake() override { if (!Persistent::Claim(this)) return; ... }
//   void OnDestroy() override { if (!Persistent::Release(this)) return; ... shutdown ... }
#include <QPointer>

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"

namespace engine {

template <class T>
class PersistentInstance {
 public:
  static T* Instance() { return instance_.data(); }

  // Returns false for a duplicate, whose node is then being destroyed.
  static bool Claim(T* self) {
    if (instance_ && instance_ != self && !instance_->destroyed()) {
      if (Engine* e = Engine::Instance()) e->Destroy(self->node());
      return false;
    }
    instance_ = self;
    if (Engine* e = Engine::Instance()) e->scenes().DontDestroyOnLoad(self->node());
    return true;
  }
  // True only for the real instance, which is forgotten from now on.
  static bool Release(T* self) {
    if (instance_ != self) return false;
    instance_ = nullptr;
    return true;
  }

 private:
  static inline QPointer<T> instance_;
};

}  // namespace engine
