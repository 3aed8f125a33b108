#pragma once
// The lesson host on the object "MainMono" of scene "Starter": loads the common and the lesson
// module into a fresh domain, creates the lesson's entry object and hands it every frame, the late
// frame, the fixed step, pause and resume and host messages until the scene is left.
//
// Entry contract (methods are found by name along the prototype chain; a missing one is skipped):
//   constructor(mainMono), Init(classId, pathRoot), Update(), LateUpdate(), FixedUpdate(),
//   OnAppPause(paused), OnMsg(text), OnDestroy().
//
// A lesson must not keep the child in it. A start that fails (a package that is missing or does
// not match its signed manifest, a module that throws or overruns as it loads, no entry type, an
// entry that cannot be made or initialised) ends the lesson at once; so does an entry frame method
// that overruns the frame budget, and any overrun of the memory budget; so do overruns elsewhere
// in the lesson's code (components, callbacks, routines) in kMaxOverrunFrames frames in a row.
// Ending logs why, tells the child with the shell's toast, closes the domain (none of the
// lesson's code runs again) and goes back to the map. A damaged package is also removed, so the
// map offers it for download again. A call that throws is logged, at most once a second per
// method.
#include <QJSValue>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "host/bindings.h"
#include "host/lesson_log.h"
#include "host/lesson_sandbox.h"

namespace com::vantrel::starter {

class MainMono : public engine::Component {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "MainMono";
  static constexpr const char* kHideSplash = "internal/hide_splash";
  static constexpr const char* kLauncherOk = "starter_mainmono_launcher_ok";
  static constexpr int kMaxOverrunFrames = 3;
  // What the child is told when a lesson ends by its own fault.
  static constexpr const char* kDamagedText = "课程文件损坏，请重新下载";
  static constexpr const char* kFailedStartText = "课程没能打开，请稍后再试";
  static constexpr const char* kFailedText = "课程出了点问题，先回到地图吧";

  // The frame budget of one entry into lesson code (a setting; default 0.5 s).
  static void SetFrameBudget(double seconds) { frameBudget_ = seconds; }

  // The entry type's full name for this configuration.
  static QString EntryTypeName(bool needCommon, const QString& classId);

  Q_INVOKABLE void OnMsg(const QString& message);

  // True once the load routine has finished, whether or not an entry was created.
  bool loaded() const { return loaded_; }
  bool hasEntry() const { return entry_ && entry_->value.isObject(); }
  QJSValue entry() const { return entry_ ? entry_->value : QJSValue(); }
  // The lesson was ended by its own fault.
  bool failed() const { return ended_; }

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  struct Method {
    std::shared_ptr<platform::Script::Kept> fn;
    Hotfix::LessonLog::Source log;
  };
  enum class Fault { None, Damaged, Failed };

  engine::Routine Load();
  engine::Routine LoadModule(QString id, QString path);
  void FinishLoad();
  void SendLaunchRecord();
  void Look(Method& method, const char* name);
  // Calls a method of the entry; false when the call failed (logged at most once a second) or
  // the domain is closed. An overrun ends the lesson.
  bool CallEntry(Method& method, const char* name, const QJSValueList& args = {});
  // Ends the lesson by its fault: logged, told, closed, back to the map.
  void End(Fault fault, const QString& why);
  void WatchOverruns();
  bool Live() const;

  QString classId_;
  QString pathRoot_;
  std::shared_ptr<platform::Script> domain_;
  std::unique_ptr<Hotfix::LessonSandbox> sandbox_;
  std::unique_ptr<Hotfix::Bindings> bindings_;
  std::shared_ptr<platform::Script::Kept> entry_;
  Method update_, lateUpdate_, fixedUpdate_, onAppPause_, onMsg_;
  // The first load fault, with the package it is in.
  Fault loadFault_ = Fault::None;
  QString faultPackage_;
  QString faultText_;
  QStringList lessonFiles_;
  int overrunsSeen_ = 0;
  int overrunFrames_ = 0;
  bool loaded_ = false;
  // The entry exists and its Init went well.
  bool running_ = false;
  bool ended_ = false;
  static inline double frameBudget_ = 0.5;
};

}  // namespace com::vantrel::starter
