/*
 * Puts native objects within reach of the edu core's script, under the global names that script
 * uses. Bind builds them as members of one EduBindings, keeps their ownership in C++, exposes them
 * on the domain, installs the log redirections, and then runs a script prelude that adds
 * constructors to the names just exposed. The objects live as long as the EduBindings that Bind
 * returns, so the caller has to hold it while script can still run.
 */
#include "host/edu/edu_bindings.h"

#include "host/bindings.h"
#include "platform/log.h"

namespace com::vantrel::starter::edu {

namespace {
// Constructors that script calls with `new`, and the records of the list views.
const char* const kPrelude = R"((function (factory) {
  var T = globalThis.Plugins.Tamsor;
  T.Download = function () { return factory.NewDownload(); };
  T.VersionInfo = function () { return factory.NewVersionInfo(); };
  T.Download.DownLoadMode = { Normal: 0, Zip: 1, LocalZip: 2 };
  globalThis.ClassItemData = function (index) { Object.defineProperty(this, "ClassIndex", { value: index | 0, enumerable: true }); };
  globalThis.PageItemData = function (index) { Object.defineProperty(this, "PageIndex", { value: index | 0, enumerable: true }); };
}))";
}  // namespace

// The names are matched as text, so they have to agree with the ones the components are registered
// under. Launch, EduEntry and the asset manager are registered as components too, but are not
// added here.
const QStringList& EduBindings::ComponentTypes() {
  static const QStringList types = {
      QStringLiteral("EduLoading"),        QStringLiteral("ExUI.OnButtonPressed"), QStringLiteral("OnButtonPressed"),
      QStringLiteral("OnScrollAction"),    QStringLiteral("ClassItemScrollView"),  QStringLiteral("PageScrollView"),
      QStringLiteral("ClassItemCell"),     QStringLiteral("PageCell"),             QStringLiteral("MiniCell"),
  };
  return types;
}

// functionExpansion_ takes a reference to scene_, so scene_ has to stay declared before it in the
// class: members are built in declaration order.
EduBindings::EduBindings(platform::Script& domain, engine::Component* owner)
    : scene_(domain, owner),
      tween_(domain),
      spine_(domain),
      externs_(domain),
      functionExpansion_(domain, scene_),
      uiExtFun_(domain),
      uTools_(domain),
      ui_(domain),
      assets_(domain),
      versions_(domain),
      zip_(domain),
      files_(domain),
      md5_(domain),
      zephyx_(domain),
      sceneManager_(domain),
      factory_(domain),
      prefs_(domain) {}

std::unique_ptr<EduBindings> EduBindings::Bind(platform::Script& domain, engine::Component* owner) {
  std::unique_ptr<EduBindings> b(new EduBindings(domain, owner));
  // Without this, the engine's garbage collector could delete a parentless QObject it has wrapped,
  // and these are members, not heap objects. factory_ is listed although it gets no global name,
  // because it is wrapped further down.
  for (QObject* o : std::initializer_list<QObject*>{&b->log_, &b->scene_, &b->tween_, &b->spine_, &b->externs_,
                                                    &b->functionExpansion_, &b->uiExtFun_, &b->uTools_, &b->ui_,
                                                    &b->assets_, &b->versions_, &b->utility_, &b->zip_, &b->files_,
                                                    &b->md5_, &b->launch_, &b->zephyx_, &b->sceneManager_, &b->factory_, &b->prefs_})
    QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
  domain.Expose(QStringLiteral("GameObject"), &b->scene_);
  domain.Expose(QStringLiteral("DOTween"), &b->tween_);
  domain.Expose(QStringLiteral("Spine"), &b->spine_);
  domain.Expose(QStringLiteral("Externs"), &b->externs_);
  domain.Expose(QStringLiteral("Tool.FunctionExpansion"), &b->functionExpansion_);
  domain.Expose(QStringLiteral("Tool.UIExtFun"), &b->uiExtFun_);
  domain.Expose(QStringLiteral("Tool.UTools"), &b->uTools_);
  domain.Expose(QStringLiteral("UI"), &b->ui_);
  domain.Expose(QStringLiteral("Plugins.Tamsor.Assets"), &b->assets_);
  domain.Expose(QStringLiteral("Plugins.Tamsor.Versions"), &b->versions_);
  domain.Expose(QStringLiteral("Plugins.Tamsor.Utility"), &b->utility_);
  domain.Expose(QStringLiteral("Tool.ZipHelper"), &b->zip_);
  domain.Expose(QStringLiteral("Tool.FileTool"), &b->files_);
  domain.Expose(QStringLiteral("Tool.MD5Tool"), &b->md5_);
  domain.Expose(QStringLiteral("Launch"), &b->launch_);
  domain.Expose(QStringLiteral("Tool.ZephyxHelp"), &b->zephyx_);
  domain.Expose(QStringLiteral("SceneManager"), &b->sceneManager_);
  domain.Expose(QStringLiteral("PlayerPrefs"), &b->prefs_);
  Hotfix::InstallLogRedirections(domain, b->log_);
  // Has to follow the Expose calls, since the prelude reads Plugins.Tamsor. Its constructors
  // return the factory's object, which `new` then yields in place of the fresh `this`.
  const auto prelude = domain.Evaluate(kPrelude, QStringLiteral("edu bindings"));
  const auto installed = domain.Call(prelude.value, QJSValue(), {domain.engine().newQObject(&b->factory_)});
  // A failed prelude is logged and the bindings are still returned.
  if (!installed.ok()) platform::Log::Error(QStringLiteral("edu bindings: ") + installed.error);
  return b;
}

}  // namespace com::vantrel::starter::edu
