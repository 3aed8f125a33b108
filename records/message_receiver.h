#pragma once
// The persistent receiver of the lesson command bus, on the scene object "MessageReceiver".
//
// The lesson host finds it by that object name and sends every lesson text to onVexilMessage.
// The first receiver to wake is the live one and owns the end of the study database's life:
// destroying it at shutdown closes the database. A later copy destroys itself at once and leaves
// the database open.
#include <optional>
#include <string>
#include <string_view>

#include <QVariantMap>

#include "engine/core/component.h"
#include "records/command_table.h"
#include "records/vexil_db.h"

namespace com::vantrel::pelmora::DataBase {

class MessageReceiver : public engine::Component {
  Q_OBJECT

 public:
  static MessageReceiver* Instance();

  // A failing command yields an error text (VexilReply::error) and no reply; nothing throws.
  VexilReply onVexilMessage(std::optional<std::string_view> msg) const noexcept {
    return _handlers.onVexilMessage(msg);
  }

  void RegisterHandler(std::string cmd, Handler handler) { _handlers.RegisterHandler(std::move(cmd), std::move(handler)); }
  template <class T, class F>
  void RegisterHandler(std::string cmd, F handler) {
    _handlers.template RegisterHandler<T>(std::move(cmd), std::move(handler));
  }
  void UnRegisterHandler(std::string_view cmd) { _handlers.UnRegisterHandler(cmd); }
  const CommandTable& Handlers() const { return _handlers; }

  // Lesson analytics: acknowledged here and sent nowhere. 1 when the map names an event (the
  // name is then taken out of a map that holds more), else 0.
  Q_INVOKABLE int UmEvent(QVariantMap map);
  Q_INVOKABLE int SendUmEvent(QVariantMap map);
  static int UmEvent(std::optional<nlohmann::ordered_map<std::string, std::string>>& map);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  CommandTable _handlers;
  std::optional<VexilDB> vexilDB_;
};

}  // namespace com::vantrel::pelmora::DataBase
