#pragma once
// The UI controls' events for lesson code, registered as "UI":
//
//   UI.AddListener(toggle, "onValueChanged", function (on) { ... });
//
// Button.onClick (no arguments), Toggle.onValueChanged (bool), Slider and Scrollbar
// onValueChanged (number), Dropdown.onValueChanged (integer), InputField onValueChanged and
// onEndEdit (text), ScrollRect.onValueChanged ({x, y}). AddListener returns an id for
// RemoveListener. A script error inside a listener is logged and goes no further.
#include <QJSValue>
#include <QObject>

#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class UIEventsApi : public QObject {
  Q_OBJECT
 public:
  explicit UIEventsApi(platform::Script& script) : script_(script) {}
  Q_INVOKABLE int AddListener(QObject* control, const QString& event, const QJSValue& fn);
  Q_INVOKABLE void RemoveListener(QObject* control, const QString& event, int id);

 private:
  platform::Script& script_;
};

}  // namespace com::vantrel::starter::Hotfix
