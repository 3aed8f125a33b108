#pragma once
// The base of the small objects the host hands to lesson code (splines, canvases, textures,
// tweens, track entries, wait objects, operations). Such an object belongs to the domain that was
// current when it was made and keeps only a weak handle on it, so nothing of a lesson's engine is
// reached through it once that engine is gone; and its members run their work through the
// domain's Guard, so a C++ failure becomes a script error in the caller.
#include <QObject>

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/script.h"

namespace com::vantrel::starter {

class ScriptObject : public QObject {
  Q_OBJECT
 public:
  // Tied to the lesson domain that is current now (none outside a lesson).
  ScriptObject();
  explicit ScriptObject(std::weak_ptr<platform::Script> domain) : domain_(std::move(domain)) {}

  const std::weak_ptr<platform::Script>& domain() const { return domain_; }

 protected:
  // `work()` under the domain's Guard; its default value when the domain has gone.
  template <class F>
  auto Guarded(F&& work) {
    using R = std::invoke_result_t<F>;
    const auto script = domain_.lock();
    if constexpr (std::is_void_v<R>) {
      if (script) script->Guard(std::forward<F>(work));
    } else {
      return script ? script->Guard(std::forward<F>(work), R{}) : R{};
    }
  }
  // The domain's engine; only inside Guarded, where the domain is known to be there.
  QJSEngine& Engine() const { return domain_.lock()->engine(); }
  // A script error in the caller, when the domain is still there.
  void Throw(const QString& message);

 private:
  std::weak_ptr<platform::Script> domain_;
};

// The current lesson domain (none outside a lesson).
std::weak_ptr<platform::Script> CurrentDomain();

}  // namespace com::vantrel::starter
