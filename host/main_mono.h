#pragma once
// The lesson host on the object "MainMono" of scene "Starter": loads the common and the lesson
// module into a fresh domain, creates the lesson's entry object and hands it every frame, the late
// frame, the fixed step, pause and resume and host messages until the scene is left.
//
// Entry contract (methods are found by name along the prototype chain; a missing one is skipped):
//   constructor(mainMono), Init(classId, pathRoot), Update(), LateUpdate(), FixedUpdate(),
//   OnAppPause(paused), OnMsg(text), OnDestroy().
// A frame call that runs past the frame budget is interrupted; the lesson then ends with a logged
// error and returns to its map. A call that throws is logged, at most once a second per method.
#include <QJSValue>
#include <QString>

#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "host/bindings.h"

namespace com::vantrel::starter {

class MainMono : public engine::Component {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "MainMono";
  static constexpr const char* kHideSplash = "internal/hide_splash";
  static constexpr const char* kLauncherOk = "starter_mainmono_launcher_ok";
  // Seconds between two log entries of a method that keeps failing.
  static constexpr float kErrorLogInterval = 1.0f;

  // The frame budget of one call into lesson code (a setting; default 0.5 s).
  static void SetFrameBudget(double seconds) { frameBudget_ = seconds; }

  // The entry type's full name for this configuration.
  static QString EntryTypeName(bool needCommon, const QString& classId);

  Q_INVOKABLE void OnMsg(const QString& message);

  // True once the load routine has finished, whether or not an entry was created.
  bool loaded() const { return loaded_; }
  bool hasEntry() const { return entry_.isObject(); }
  QJSValue entry() const { return entry_; }

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  struct Method {
    QJSValue fn;
    float lastLogged = -1e9f;
    int suppressed = 0;
  };

  engine::Routine Load();
  engine::Routine LoadModule(QString path);
  void FinishLoad();
  void SendLaunchRecord();
  // Calls a method of the entry; false when the lesson was ended by the call's fault.
  bool CallEntry(Method& method, const char* name, const QJSValueList& args = {});
  void EndAfterRunaway(const char* name, const QString& error);

  QString classId_;
  QString pathRoot_;
  std::unique_ptr<Hotfix::Bindings> bindings_;
  QJSValue entry_;
  Method update_, lateUpdate_, fixedUpdate_, onAppPause_, onMsg_;
  bool loaded_ = false;
  bool ended_ = false;
  static inline double frameBudget_ = 0.5;
};

}  // namespace com::vantrel::starter
