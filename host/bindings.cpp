/*
 * Builds the host objects a lesson's script can reach and registers them on its script domain.
 * Bind constructs them as members of one heap object, fixes their ownership, exposes them by name,
 * redirects logging and returns the object, which the caller must keep while the domain uses them.
 * The log object gets no global name: script reaches it through the Debug and console functions
 * that the prelude defines.
 */
#include "host/bindings.h"

#include "platform/log.h"

namespace com::vantrel::starter::Hotfix {

namespace {
// The first two stack frames are the redirection's own (where and the Debug method), so the
// entry starts at the lesson code that logged.
const char* const kLogPrelude = R"((function (host) {
  function where() {
    var lines = String(new Error().stack || "").split("\n");
    return lines.slice(2).join("\n");
  }
  function writer(level) { return function (o) { host.Write(level, String(o), where()); }; }
  globalThis.Debug = { Log: writer(0), LogWarning: writer(1), LogError: writer(2) };
  globalThis.console = { log: writer(0), info: writer(0), warn: writer(1), error: writer(2) };
}))";
}  // namespace

void InstallLogRedirections(platform::Script& domain, LogObject& log) {
  // The prelude evaluates to a function; the globals appear only when that function is called with
  // the wrapped log object, which its closures then hold.
  const auto prelude = domain.Evaluate(kLogPrelude, QStringLiteral("bindings"));
  const auto installed = domain.Call(prelude.value, QJSValue(), {domain.engine().newQObject(&log)});
  // A failure is only logged, so Bind carries on without the redirections.
  if (!installed.ok()) platform::Log::Error(QStringLiteral("bindings: ") + installed.error);
}

std::unique_ptr<Bindings> Bindings::Bind(platform::Script& domain, engine::Component* owner, const QString& lessonFolder) {
  std::unique_ptr<Bindings> b(new Bindings(domain, owner, lessonFolder));
  for (const char* name : {"IPlatform", "com.vantrel.starter.IPlatform"}) domain.Expose(QString::fromLatin1(name), &b->platform_);
  for (const char* name : {"Starter", "com.vantrel.starter.Starter"}) domain.Expose(QString::fromLatin1(name), &b->starter_);
  // QJSEngine may delete a parentless QObject when it collects the wrapper. Those passed by member
  // address sit inside Bindings and cannot be deleted on their own. This comes before
  // InstallLogRedirections because newQObject takes JavaScript ownership of an object without an
  // explicit one.
  for (QObject* o : std::initializer_list<QObject*>{&b->log_, b->platform_.Instance(), b->starter_.config(),
                     &b->scene_, &b->kit_, &b->tween_, &b->spine_,
                     &b->video_, &b->sceneLoad_, &b->externs_, &b->functionExpansion_, &b->uiExtFun_, &b->uTools_,
                     &b->ui_, &b->lessons_, &b->prefs_, &b->host_})
    QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
  domain.Expose(QStringLiteral("GameObject"), &b->scene_);
  domain.Expose(QStringLiteral("DOTween"), &b->tween_);
  domain.Expose(QStringLiteral("Spine"), &b->spine_);
  domain.Expose(QStringLiteral("Video"), &b->video_);
  domain.Expose(QStringLiteral("SceneManager"), &b->sceneLoad_);
  for (const char* name : {"Externs", "com.vantrel.pelmora.Externs"}) domain.Expose(QString::fromLatin1(name), &b->externs_);
  domain.Expose(QStringLiteral("Tool.FunctionExpansion"), &b->functionExpansion_);
  domain.Expose(QStringLiteral("Tool.UIExtFun"), &b->uiExtFun_);
  domain.Expose(QStringLiteral("Tool.UTools"), &b->uTools_);
  domain.Expose(QStringLiteral("UI"), &b->ui_);
  domain.Expose(QStringLiteral("LessonManager"), &b->lessons_);
  domain.Expose(QStringLiteral("PlayerPrefs"), &b->prefs_);
  InstallLogRedirections(domain, b->log_);
  b->kit_.Install();
  return b;
}

}  // namespace com::vantrel::starter::Hotfix
