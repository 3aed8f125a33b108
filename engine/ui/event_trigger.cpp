#include "engine/ui/event_trigger.h"

namespace engine {

Event<PointerEventData&>& EventTrigger::Add(EventTriggerType type, std::function<void(PointerEventData&)> fn) {
  triggers.push_back(Entry{type, {}});
  triggers.back().callback.AddListener(std::move(fn));
  return triggers.back().callback;
}

void EventTrigger::Fire(EventTriggerType type, PointerEventData& e) {
  // A callback may add entries; the ones present when the event came are the ones that run.
  const size_t n = triggers.size();
  for (size_t i = 0; i < n && i < triggers.size(); ++i)
    if (triggers[i].eventID == type) {
      Event<PointerEventData&> cb = triggers[i].callback;
      cb.Invoke(e);
    }
}

}  // namespace engine
