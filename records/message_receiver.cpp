/*
 * Wakes the persistent receiver and fills its command table: VexilDB is built on the table first,
 * then "UmEvent" is added. That command parses its argument into a text map and replies "1" or
 * "0". Claim and Release let only the live copy set up and tear down, so a copy destroyed later
 * leaves the database open.
 */
#include "records/message_receiver.h"

#include "engine/core/persistent_instance.h"
#include "records/db_util.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

using Persistent = engine::PersistentInstance<MessageReceiver>;
using TextMap = nlohmann::ordered_map<std::string, std::string>;
constexpr char kEventId[] = "eventId";

std::optional<TextMap> ParseTextMap(Argument argument) {
  std::optional<Json> tree = ParseTree(argument);
  if (!tree) return std::nullopt;
  JsonMapper::RequireObject(*tree, "the event");
  TextMap map;
  for (const auto& [key, value] : tree->items())
    map[key] = platform::ReadJson<std::string>(value, platform::kScriptNumbers, key);
  return map;
}

}  // namespace

MessageReceiver* MessageReceiver::Instance() { return Persistent::Instance(); }

void MessageReceiver::Awake() {
  if (!Persistent::Claim(this)) return;
  vexilDB_.emplace(_handlers);
  _handlers.RegisterHandler("UmEvent", [](Argument a) -> Reply {
    std::optional<TextMap> map = ParseTextMap(a);
    // UmEvent takes the map by reference, so a text without a tree reaches it as nullopt and gives
    // "0".
    return std::to_string(UmEvent(map));
  });
}

void MessageReceiver::OnDestroy() {
  if (!Persistent::Release(this)) return;
  vexilDB_.reset();
  DBUtil::Dispose();
}

int MessageReceiver::UmEvent(std::optional<TextMap>& map) {
  if (!map || map->find(kEventId) == map->end()) return 0;
  // A map holding just the event name keeps it.
  if (map->size() > 1) map->erase(kEventId);
  return 1;
}

int MessageReceiver::UmEvent(QVariantMap map) {
  if (!map.contains(kEventId)) return 0;
  if (map.size() > 1) map.remove(kEventId);
  return 1;
}

int MessageReceiver::SendUmEvent(QVariantMap map) { return UmEvent(std::move(map)); }

}  // namespace com::vantrel::pelmora::DataBase
