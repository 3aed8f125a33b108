#pragma once
// Everything the edu core reaches beyond plain script, registered on its domain before any of its
// code runs: the scene, tween, skeletal-animation and UI-event bindings shared with lessons
// (GameObject, DOTween, Spine, UI, Externs, Tool.FunctionExpansion, Tool.UIExtFun, Tool.UTools),
// the log redirections, and the edu runtime's own names (see edu_api.h). What the core may touch
// in the scene is limited by the sandbox of scene "t01" (its own scene and the bundle scenes it
// loaded, component types from the allow-list with the edu components added).
//
// Script callbacks of every shape (actions with and without arguments, functions that return a
// record, a number or a point, comparisons) are plain script functions: each binding that takes
// one keeps it through the domain and calls it armed.
#include <QStringList>

#include <memory>

#include "host/animation_api.h"
#include "host/edu/edu_api.h"
#include "host/scene_api.h"
#include "host/script_api.h"
#include "host/tool_api.h"
#include "host/tween_api.h"
#include "host/ui_events_api.h"
#include "platform/script.h"

namespace com::vantrel::starter::edu {

class EduBindings {
 public:
  static std::unique_ptr<EduBindings> Bind(platform::Script& domain, engine::Component* owner);
  // The edu runtime's component types, beyond those lesson code may use.
  static const QStringList& ComponentTypes();
  void CloseRoutines() { scene_.CloseRoutines(); }

 private:
  EduBindings(platform::Script& domain, engine::Component* owner);
  LogObject log_;
  Hotfix::SceneApi scene_;
  Hotfix::TweenApi tween_;
  Hotfix::SpineApi spine_;
  Hotfix::ExternsApi externs_;
  Hotfix::FunctionExpansionApi functionExpansion_;
  Hotfix::UIExtFunApi uiExtFun_;
  Hotfix::UToolsApi uTools_;
  Hotfix::UIEventsApi ui_;
  AssetsApi assets_;
  VersionsApi versions_;
  UtilityApi utility_;
  ZipHelperApi zip_;
  FileToolApi files_;
  MD5ToolApi md5_;
  LaunchApi launch_;
  ZephyxHelpApi zephyx_;
  EduSceneApi sceneManager_;
  EduFactory factory_;
  PrefsApi prefs_;
};

}  // namespace com::vantrel::starter::edu
