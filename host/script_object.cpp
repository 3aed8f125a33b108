/*
 * Ties a host object to the lesson domain current at its construction; Throw does nothing when
 * that domain is absent or gone.
 */
#include "host/script_object.h"

#include "host/dll_loader.h"

namespace com::vantrel::starter {

std::weak_ptr<platform::Script> CurrentDomain() {
  return Hotfix::DllLoader::HasInstance() ? Hotfix::DllLoader::Instance().weakDomain() : std::weak_ptr<platform::Script>();
}

ScriptObject::ScriptObject() : domain_(CurrentDomain()) {}

void ScriptObject::Throw(const QString& message) {
  if (const auto script = domain_.lock()) script->engine().throwError(message);
}

}  // namespace com::vantrel::starter
