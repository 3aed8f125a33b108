#include "host/host_components.h"

#include <QDir>
#include <QUrl>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/media/video_player.h"
#include "host/edu/edu_entry.h"
#include "host/lesson_path.h"
#include "host/lesson_sandbox.h"
#include "host/main_mono.h"
#include "host/script_component.h"
#include "host/ui_particle_system.h"
#include "host/ui_path.h"

namespace com::vantrel::starter {

namespace {
// A lesson's video player opens files of the lesson's folder (relative names are taken from there)
// or of the shipped assets, as the lesson's sounds and pictures do; anything else is refused. The
// app's own players open what the app gives them.
std::optional<QString> LessonVideoSource(engine::VideoPlayer& player, const QString& url) {
  const Hotfix::LessonSandbox* sandbox = Hotfix::LessonSandbox::Current();
  if (!sandbox || !sandbox->Reaches(&player)) return url;
  QString path = url;
  const QUrl asUrl(url);
  if (asUrl.isLocalFile()) path = asUrl.toLocalFile();
  else if (!asUrl.scheme().isEmpty() && !QDir::isAbsolutePath(url)) return std::nullopt;
  if (!QDir::isAbsolutePath(path)) {
    const QString inside = LessonPath(sandbox->folder(), path);
    if (inside.isEmpty()) return std::nullopt;
    return inside;
  }
  const QString clean = QDir::cleanPath(path);
  for (const QString& root : {sandbox->folder(), engine::Application::assetsPath()}) {
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    if (!root.isEmpty() && clean.startsWith(base + QLatin1Char('/'))) return clean;
  }
  return std::nullopt;
}
}  // namespace

void RegisterHostComponents() {
  engine::ComponentRegistry::Ensure<MainMono>();
  engine::ComponentRegistry::Ensure<UIPath>();
  engine::ComponentRegistry::Register<UIParticleSystem>(QStringLiteral("com.vantrel.starter.UIParticleSystem"));
  engine::ComponentRegistry::Ensure<Hotfix::ScriptComponent>();
  engine::VideoPlayer::setSourceCheck(&LessonVideoSource);
  edu::RegisterEduComponents();
}

}  // namespace com::vantrel::starter
