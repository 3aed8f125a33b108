/*
 * Holds the one current launch configuration in static state and fills it in one of two ways.
 * Start copies a configuration handed to it, loads the scene and sends a lesson's loading events;
 * config() falls back to ReadConfig, which builds one from the platform's start parameters or the
 * app's own identifier. Both ways also record the launched user and class apart from the
 * configuration. Reset clears all three, so the next config() call reads afresh.
 */
#include "host/starter.h"

#include <QCoreApplication>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "host/i_platform.h"
#include "platform/json_record.h"
#include "platform/log.h"

namespace com::vantrel::starter {

namespace {
// One lesson's pair of events: `first` goes out with its id alone, `second` also carries the
// user's id as "uid".
struct LoadingEvents {
  const char* classId;
  const char* first;
  const char* second;
};
constexpr LoadingEvents kLoadingEvents[] = {
    {"l00py001", "entry_pyl00ch0", "u_py001ch0"},
    {"l00sz001", "entry_sz001_loading", "u_sz001_loading"},
    {"l00sz002", "entry_sz002_loading", "u_sz002_loading"},
    {"l00sz003", "entry_sz003_loading", "u_sz003_loading"},
};

// The text is the prefix followed directly by the dumped JSON. Only a SendMessageError is
// swallowed here; another exception type passes on to Start's caller.
void SendEvent(const platform::Json& map) {
  const QString msg = QStringLiteral("UmEvent::") + QString::fromStdString(map.dump());
  try {
    IPlatform::Instance().SendMessage(msg);
  } catch (const SendMessageError& e) {
    // Analytics must never stop a launch.
    platform::Log::Warning(QStringLiteral("UmEvent: ") + QString::fromUtf8(e.what()));
  }
}
}  // namespace

void Starter::Start(const StartConfig& cfg) {
  // Replaces the object config() refers to, so a reference taken before this call must not be used
  // after it. Set before the scene loads, so that code run by the load finds the new values.
  config_ = std::make_unique<StartConfig>(cfg);
  launchedUser_ = cfg.userId;
  launchedClass_ = cfg.classId;
  // Without an engine the scene is skipped, and a failed load is only logged; in both cases the
  // events below are still sent.
  if (auto* e = engine::Engine::Instance()) {
    const QString error = e->scenes().LoadScene(QString::fromLatin1(kSceneName));
    if (!error.isEmpty()) platform::Log::Error(QStringLiteral("Starter: ") + error);
  }
  for (const auto& events : kLoadingEvents) {
    // An exact, case-sensitive match; a class that is not in the table sends nothing.
    if (cfg.classId != QLatin1String(events.classId)) continue;
    SendEvent(platform::Json{{"eventId", events.first}});
    SendEvent(platform::Json{{"eventId", events.second}, {"uid", cfg.userId.toStdString()}});
  }
}

StartConfig& Starter::config() { return config_ ? *config_ : ReadConfig(); }

void Starter::Reset() {
  config_.reset();
  launchedUser_.clear();
  launchedClass_.clear();
}

StartConfig& Starter::ReadConfig() {
  // Made current first: the platform choice below reads it.
  config_ = std::make_unique<StartConfig>();
  StartConfig& cfg = *config_;
  launchedUser_.clear();
  launchedClass_.clear();
  IPlatform& p = IPlatform::Instance();
  cfg.classId = p.GetStartParam(QStringLiteral("classId"));
  cfg.isMX20 = p.isMX20();
  const QString shippedLessons = engine::Application::streamingAssetsPath() + QStringLiteral("/lessons");
  // Blanks alone count as no class id, but an accepted id is stored untrimmed.
  if (!cfg.classId.trimmed().isEmpty()) {
    // The two flags default in opposite ways: needCommon is off only for exactly "false", isDebug
    // on only for exactly "true". An empty value thus gives true here and false there.
    cfg.needCommon = p.GetStartParam(QStringLiteral("needCommon")) != QLatin1String("false");
    cfg.pathRoot = p.GetStartParam(QStringLiteral("pathRoot"));
    if (cfg.pathRoot.isEmpty()) cfg.pathRoot = shippedLessons;
    cfg.userId = p.GetStartParam(QStringLiteral("userId"));
    cfg.isDebug = p.GetStartParam(QStringLiteral("isDebug")) == QLatin1String("true");
    launchedUser_ = cfg.userId;
    launchedClass_ = cfg.classId;
    return cfg;
  }
  // A lesson built as an app of its own: the identifier's last segment names it.
  const QString id = engine::Application::identifier();
  // An identifier "com.example.l00py001" gives "l00py001"; one without a dot is taken whole.
  cfg.classId = id.isEmpty() ? QCoreApplication::applicationName() : id.section(QLatin1Char('.'), -1);
  cfg.pathRoot = shippedLessons;
  cfg.needCommon = true;
  cfg.isDebug = true;
  // No user is known in this case, so launchedUser_ stays empty as cleared above.
  launchedClass_ = cfg.classId;
  return cfg;
}

}  // namespace com::vantrel::starter
