#pragma once
// The edu-runtime host on scene "t01": checks the installed core against the shipped version,
// resets the asset manager, has the core loaded into a new domain (see ZephyxHelp) and starts it,
// and from then on hands the frame, the late frame, the fixed step, the back key and quit to the
// hooks that the core code installs here.
//
// The core is downloaded code and runs as lesson code does: every call into it is armed, and a
// hook that overruns the frame budget, any overrun of the memory budget, or overruns elsewhere in
// its code (components, callbacks, routines) in kMaxOverrunFrames frames in a row end the core:
// logged, the child told with the shell's toast, the domain closed, back to "Home". A start that fails
// does the same, except that the child goes back to "Home" with the back key. The hooks belong to
// the domain that set them: they are cleared when that domain is replaced, when the host goes and
// after quit, so nothing ever calls into a dropped engine.
#include <QJSValue>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "host/lesson_log.h"
#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {
class LessonSandbox;
}

namespace com::vantrel::starter::edu {

class EduBindings;

class Launch : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(int ZephyxCodeLoadMethod MEMBER ZephyxCodeLoadMethod)
  Q_PROPERTY(engine::Node* Loading READ loading WRITE setLoading)
  Q_PROPERTY(engine::Slider* loadingSlider READ loadingSlider WRITE setLoadingSlider)
  Q_PROPERTY(engine::Text* loadPercentTxt READ loadPercentTxt WRITE setLoadPercentTxt)

 public:
  enum AssetLoadMethod { Editor = 0, StreamingAsset = 1 };
  enum class HookKind { OnUpdate, OnLateUpdate, OnFixedUpdate, OnApplicationQuitAction, OnEscape, Count };
  static constexpr const char* kSceneName = "t01";
  static constexpr const char* kHomeScene = "Home";
  static constexpr const char* kAppComVersionKey = "AppComVersion";
  static constexpr const char* kFailedStartText = "没能打开，请稍后再试";
  static constexpr const char* kFailedText = "出了点问题，先回首页吧";
  static constexpr const char* kDamagedText = "内容文件损坏，请重新打开";
  static constexpr const char* kEditorOnlyText = "无法非编辑器下运行";
  // As for lessons: one slow frame is forgiven, a core stuck in its own code is not.
  static constexpr int kMaxOverrunFrames = 3;

  Launch();
  ~Launch() override;

  int ZephyxCodeLoadMethod = Editor;
  float fakeCount = 0;

  // The frame budget of one entry into the core's code (a setting; default 0.5 s).
  static void SetFrameBudget(double seconds) { frameBudget_ = seconds; }

  // The hooks, each a script function of the domain that set it (or empty).
  static void SetHook(HookKind kind, const QJSValue& fn);
  static QJSValue GetHook(HookKind kind);
  static bool HasHook(HookKind kind);
  static void ClearHooks();

  // Shows `value` on the slider and the percentage text ("{0}%", truncated), when both are set.
  static void UpdateSlider(engine::Slider* slider, engine::Text* text, float value);

  engine::Node* loading() const { return loading_; }
  void setLoading(engine::Node* n) { loading_ = n; }
  engine::Slider* loadingSlider() const { return slider_; }
  void setLoadingSlider(engine::Slider* s) { slider_ = s; }
  engine::Text* loadPercentTxt() const { return text_; }
  void setLoadPercentTxt(engine::Text* t) { text_ = t; }

  bool coreStarted() const { return started_; }
  bool failed() const { return failed_; }
  // Why the core did not start or was ended; empty otherwise.
  const QString& failure() const { return failure_; }

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  engine::Routine CheckLocalFiles();
  void ZephyxStart();
  void OnZephyxInitialized();
  void Bind(platform::Script& domain);
  // The failure of a start: the reason logged, the child told; the back key leads home.
  void FailStart(const QString& why, bool damaged);
  // Ends a running core by its fault and goes home.
  void End(const QString& why);
  bool CallHook(HookKind kind);
  // Ends the core on a memory overrun, or on overruns in kMaxOverrunFrames frames in a row.
  void WatchOverruns();
  void Release();

  QPointer<engine::Node> loading_;
  QPointer<engine::Slider> slider_;
  QPointer<engine::Text> text_;
  std::unique_ptr<Hotfix::LessonSandbox> sandbox_;
  std::unique_ptr<EduBindings> bindings_;
  std::array<Hotfix::LessonLog::Source, size_t(HookKind::Count)> logs_;
  bool started_ = false;
  bool failed_ = false;
  bool ended_ = false;
  int overrunsSeen_ = 0;
  int overrunFrames_ = 0;
  QString failure_;
  static inline double frameBudget_ = 0.5;
};

}  // namespace com::vantrel::starter::edu
