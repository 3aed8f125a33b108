#pragma once
// A multicast callback list in the style of UI events: listeners are added and removed at any
// time, also from inside a running Invoke (which works on a snapshot of the list).
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = int;

  Id AddListener(Listener fn) {
    if (!fn) return 0;
    const Id id = ++lastId_;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(fn))});
    return id;
  }
  void RemoveListener(Id id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return int(listeners_.size()); }

  void Invoke(Args... args) const {
    if (listeners_.empty()) return;
    auto snapshot = listeners_;
    for (const Entry& e : snapshot) (*e.fn)(args...);
  }

 private:
  struct Entry {
    Id id;
    std::shared_ptr<Listener> fn;
  };
  std::vector<Entry> listeners_;
  Id lastId_ = 0;
};

}  // namespace engine
