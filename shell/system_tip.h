#pragma once
// The tip box of the edu runtime's hot-loaded code: a title, a message, a confirm button that
// closes it and a function button that runs the caller's action first.
#include <QPointer>
#include <QString>
#include <functional>

#include "engine/core/component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class SystemTip : public engine::Component {
  Q_OBJECT

 public:
  static constexpr const char* kSystemErrorTitle = "系统错误";

  // The tip box in use; when none is known yet, the first one in the active scene, then in the
  // other loaded scenes, then among the persistent objects. None when there is no tip box.
  static SystemTip* Instance();

  void ShowTip(const QString& title, const QString& content, std::function<void()> callback);
  void ShowSystemErrorTip(const QString& content);

  std::function<void()> ConfirmAction;

 protected:
  void Awake() override;

 private:
  void Hide();

  static inline QPointer<SystemTip> instance_;
  QPointer<engine::Node> box_;
  QPointer<engine::Text> m_titleText, m_contentText;
  QPointer<engine::Button> ConfirmButton, FuncButton;
};
