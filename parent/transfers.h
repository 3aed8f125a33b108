#pragma once
// The hand-off scene "interim": the edu runtime's code cannot call the app, so it stores a request
// under "Settings" and adds this scene. `Transfers` opens the parent centre (1), the activity page
// (3) or the customer-service page (4), and the end of the hand-off is told back through
// "Shopping" = 1 once the scene has gone again.
#include <QPointer>

#include "engine/core/component.h"

namespace com::vantrel::pelmora {

class ParentWindow;

class Transfers : public engine::Component {
  Q_OBJECT

 public:
  static constexpr const char* kSceneName = "interim";
  static constexpr const char* kSettingsKey = "Settings";
  static constexpr const char* kEduScene = "t01";
  static constexpr const char* kMenuGatePath = "Canvas/MenuGroup/ParentWindow";
  static constexpr const char* kGatePath = "Canvas/ParentWindow";

  Q_INVOKABLE void LauncherSettings();
  Q_INVOKABLE void LauncherActivity();
  Q_INVOKABLE void LauncherCustomer();

  // Unloads this scene and tells the edu runtime that the hand-off is over.
  static void EndHandOff();
  // A page that was opened by an earlier run and never closed leaves its mark; a fresh start
  // forgets it, so that the next page's closing does not end a hand-off that is not running.
  static void ForgetStaleHandOff();

 protected:
  void Start() override;

 private:
  ParentWindow* Gate(const char* path);
  void OpenPage(const char* path, const char* gatePath);

  QPointer<ParentWindow> _parentWindow;
};

}  // namespace com::vantrel::pelmora
