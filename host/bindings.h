#pragma once
// Everything lesson code relies on beyond plain script, registered on the lesson's domain before
// its entry object exists: the host objects under their names (with tweens as DOTween, skeletal
// animation as Spine, video events as Video, scene loads as SceneManager, the UI controls'
// events as UI, the lesson's own preferences as PlayerPrefs, and the shell's Externs and Tool.*
// helpers) and the log redirections
// (Debug.Log, Debug.LogWarning, Debug.LogError and console.log/warn/error), which
// write the message, a line break and the script's stack as one log entry.
//
// The registrations live as long as this object; the lesson host drops it with the domain.
#include <memory>

#include "host/animation_api.h"
#include "host/kit_api.h"
#include "host/lesson_manager_api.h"
#include "host/lesson_prefs_api.h"
#include "host/scene_api.h"
#include "host/script_api.h"
#include "host/tool_api.h"
#include "host/tween_api.h"
#include "host/ui_events_api.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

// What the entry's constructor gets for the host: a stand-in that can start routines. The host
// component itself stays out of lesson code's reach: switched off, it would stop the lesson's
// frames and the back key.
class MainMonoHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name CONSTANT)
 public:
  explicit MainMonoHandle(SceneApi& scene) : scene_(scene) {}
  QString name() const { return QStringLiteral("MainMono"); }
  Q_INVOKABLE void StartCoroutine(const QJSValue& routine) { scene_.StartCoroutine(routine); }

 private:
  SceneApi& scene_;
};

// Debug.Log, Debug.LogWarning, Debug.LogError and console.* of a domain, written through `log`.
void InstallLogRedirections(platform::Script& domain, LogObject& log);

class Bindings {
 public:
  // `owner` runs the lesson's script routines; `lessonFolder` is where the lesson may save files.
  static std::unique_ptr<Bindings> Bind(platform::Script& domain, engine::Component* owner, const QString& lessonFolder);
  // The object the entry is constructed with.
  QObject* host() { return &host_; }
  SceneApi& scene() { return scene_; }

 private:
  Bindings(platform::Script& domain, engine::Component* owner, const QString& lessonFolder)
      : platform_(domain),
        scene_(domain, owner),
        kit_(domain, lessonFolder),
        tween_(domain),
        spine_(domain),
        video_(domain),
        sceneLoad_(domain),
        externs_(domain),
        functionExpansion_(domain, scene_),
        uiExtFun_(domain),
        uTools_(domain),
        ui_(domain),
        lessons_(domain, owner),
        prefs_(domain),
        host_(scene_) {}
  IPlatformObject platform_;
  StarterObject starter_;
  LogObject log_;
  SceneApi scene_;
  KitApi kit_;
  TweenApi tween_;
  SpineApi spine_;
  VideoApi video_;
  SceneLoadApi sceneLoad_;
  ExternsApi externs_;
  FunctionExpansionApi functionExpansion_;
  UIExtFunApi uiExtFun_;
  UToolsApi uTools_;
  UIEventsApi ui_;
  LessonManagerApi lessons_;
  LessonPrefsApi prefs_;
  MainMonoHandle host_;
};

}  // namespace com::vantrel::starter::Hotfix
