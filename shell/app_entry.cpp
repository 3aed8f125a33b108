#include "shell/app_entry.h"

#include <array>
#include <utility>

#include "engine/application.h"
#include "platform/log.h"

namespace com::vantrel::pelmora {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 5> kEditions = {{
    {"com.qov.shizi", "Login2"},
    {"com.qov.pinyin", "LoginPy"},
    {"com.qov.ss", "LoginSs"},
    {"com.qov.sw", "LoginSw"},
    {"com.qov.yy", "LoginYy"},
}};

QString Lookup(const QString& identifier) {
  for (const auto& [id, scene] : kEditions)
    if (identifier == QLatin1String(id)) return QLatin1String(scene);
  return {};
}

}  // namespace

QString AppEntry::LoginSceneName(const QString& identifier) {
  const QString scene = Lookup(identifier);
  if (!scene.isEmpty()) return scene;
  platform::Log::Warning(QStringLiteral("application identifier \"%1\" is no edition; using the sign-in scene of %2")
                             .arg(identifier, QLatin1String(kDefaultIdentifier)));
  return Lookup(QLatin1String(kDefaultIdentifier));
}

QString AppEntry::LoginSceneName() { return LoginSceneName(engine::Application::identifier()); }

}  // namespace com::vantrel::pelmora
