/*
 * Keeps the app's folders, identity, frame rate and sleep setting in one static State, which the
 * static methods reach through S(). A folder left unset gets its answer at the time of the call,
 * from QStandardPaths or, for the streaming assets, from the assets folder, so a later setter
 * shows in the next read. A new frame rate and a request to quit are also handed to the Engine
 * when one is running.
 */
#include "engine/core/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include "engine/core/engine.h"

namespace engine {

namespace {
struct State {
  QString assets, persistent, cache, streaming;
  QString identifier = QStringLiteral("com.qov.shizi");
  // The build must define PELMORA_VERSION as a string literal, since QStringLiteral takes nothing
  // else.
  QString version = QStringLiteral(PELMORA_VERSION);
  QString platform = QStringLiteral("Linux");
  QString deviceId;
  int fps = 60;
  int sleep = Application::kSystemSetting;
};
// Built on the first call, so static initialisers elsewhere may use it in any order.
State& S() {
  static State s;
  return s;
}
}  // namespace

// The getters never write: resource workers read the folders while the main thread runs, and the
// app sets them once at start-up, before any worker exists.
QString Application::assetsPath() { return S().assets; }
// Qt derives the fallback folder from the organisation and application names, so those must be set
// before the first read.
QString Application::persistentDataPath() {
  return S().persistent.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : S().persistent;
}
QString Application::temporaryCachePath() {
  return S().cache.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : S().cache;
}
QString Application::streamingAssetsPath() {
  return S().streaming.isEmpty() ? assetsPath() + QStringLiteral("/StreamingAssets") : S().streaming;
}
QString Application::identifier() { return S().identifier; }
QString Application::version() { return S().version; }
QString Application::platform() { return S().platform; }
QString Application::deviceUniqueIdentifier() {
  if (S().deviceId.isEmpty()) S().deviceId = QString::fromLatin1(QSysInfo::machineUniqueId());
  return S().deviceId;
}
bool Application::isMobilePlatform() { return S().platform == QLatin1String("Android"); }
int Application::targetFrameRate() { return S().fps; }
// The value is kept as given, while the engine turns zero or less into 60.
void Application::setTargetFrameRate(int fps) {
  S().fps = fps;
  if (Engine* e = Engine::Instance()) e->setTargetFrameRate(fps);
}
int Application::sleepTimeout() { return S().sleep; }
void Application::setSleepTimeout(int value) { S().sleep = value; }
void Application::Quit() {
  if (Engine* e = Engine::Instance()) e->Quit();
  else QCoreApplication::quit();
}

void Application::setAssetsPath(const QString& p) { S().assets = p; }
void Application::setPersistentDataPath(const QString& p) { S().persistent = p; }
void Application::setTemporaryCachePath(const QString& p) { S().cache = p; }
void Application::setStreamingAssetsPath(const QString& p) { S().streaming = p; }
void Application::setIdentifier(const QString& id) { S().identifier = id; }
void Application::setVersion(const QString& v) { S().version = v; }
void Application::setPlatform(const QString& p) { S().platform = p; }
void Application::setDeviceUniqueIdentifier(const QString& id) { S().deviceId = id; }

}  // namespace engine
