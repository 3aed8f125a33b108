#pragma once
// Upward calls. A lower layer that must reach a later one exposes a Hook (one callee) or a HookList
// (callees in registration order); the app registers the callees once and keeps the tokens. A token
// unregisters its callee when it is destroyed or reset, so a test that registers into a fixture
// member leaves nothing behind, and a callee that no longer exists is never called.
//
// Main thread only: hooks are filled at start-up and called from the frame loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Removes one registration when it goes. Move-only.
class [[nodiscard]] HookToken {
 public:
  HookToken() = default;
  explicit HookToken(std::function<void()> release) : release_(std::move(release)) {}
  HookToken(HookToken&& other) noexcept : release_(std::exchange(other.release_, {})) {}
  HookToken& operator=(HookToken&& other) noexcept {
    if (this != &other) {
      Reset();
      release_ = std::exchange(other.release_, {});
    }
    return *this;
  }
  HookToken(const HookToken&) = delete;
  HookToken& operator=(const HookToken&) = delete;
  ~HookToken() { Reset(); }

  void Reset() {
    if (auto release = std::exchange(release_, {})) release();
  }
  explicit operator bool() const { return static_cast<bool>(release_); }

 private:
  std::function<void()> release_;
};

// Tokens kept together and released together, last registered first.
class HookTokens {
 public:
  HookTokens() = default;
  HookTokens(HookTokens&&) = default;
  HookTokens& operator=(HookTokens&&) = default;
  ~HookTokens() { Clear(); }

  HookTokens& operator+=(HookToken token) {
    tokens_.push_back(std::move(token));
    return *this;
  }
  void Clear() {
    while (!tokens_.empty()) tokens_.pop_back();
  }
  bool empty() const { return tokens_.empty(); }

 private:
  std::vector<HookToken> tokens_;
};

template <class Signature>
class Hook;

// One callee. Calling an empty hook does nothing and gives a value-initialised result; callers that
// must tell "nobody answered" from an answer ask IsSet() first. Setting it again replaces the
// callee, and the earlier token then releases nothing.
template <class R, class... Args>
class Hook<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  Hook() = default;
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  HookToken Set(Function function) {
    fn_ = std::make_shared<Function>(std::move(function));
    const auto id = ++lastId_;
    currentId_ = id;
    return HookToken([this, id] {
      if (currentId_ != id) return;
      fn_.reset();
      currentId_ = 0;
    });
  }

  bool IsSet() const { return fn_ && *fn_; }

  R operator()(Args... args) const {
    // A callee may release its own token while it runs; the copy keeps it alive until it returns.
    const auto fn = fn_;
    if (!fn || !*fn) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return (*fn)(std::forward<Args>(args)...);
  }

 private:
  std::shared_ptr<Function> fn_;
  std::uint64_t currentId_ = 0;
  std::uint64_t lastId_ = 0;
};

template <class Signature>
class HookList;

// Callees run in the order they were registered. One registered or released during a call takes
// effect from the next call, except that a released callee is not called any more.
template <class... Args>
class HookList<void(Args...)> {
 public:
  using Function = std::function<void(Args...)>;

  HookList() = default;
  HookList(const HookList&) = delete;
  HookList& operator=(const HookList&) = delete;

  HookToken Add(Function function) {
    const auto id = ++lastId_;
    entries_.push_back({id, std::make_shared<Function>(std::move(function))});
    return HookToken([this, id] { std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }); });
  }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  void operator()(Args... args) const {
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (!Registered(entry.id) || !*entry.fn) continue;
      (*entry.fn)(args...);
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Function> fn;
  };
  bool Registered(std::uint64_t id) const {
    for (const auto& e : entries_)
      if (e.id == id) return true;
    return false;
  }

  std::vector<Entry> entries_;
  std::uint64_t lastId_ = 0;
};

}  // namespace platform
