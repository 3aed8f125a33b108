#pragma once
// What the views draw changes only through a few doors: a node's transform, order or activity, a
// component that comes, goes or is switched, a graphic's look, a picture's pixels, the screen.
// Each of them counts here, so a view that finds the count where it left it has nothing new to
// show and draws no frame.
#include <QtGlobal>

#include <atomic>

namespace engine {

class Redraw {
 public:
  static quint64 count() { return count_.load(std::memory_order_relaxed); }
  static void Request() { count_.fetch_add(1, std::memory_order_relaxed); }

 private:
  // Pictures may be built on workers; everything else counts on the main thread.
  static inline std::atomic<quint64> count_{1};
};

}  // namespace engine
