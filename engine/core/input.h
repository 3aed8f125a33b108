#pragma once
// Key state per frame. The window (or a test) reports presses; a press is seen as "down" for
// exactly one frame, however long the key is held, and an auto-repeat is not a new press.
#include <QSet>

namespace engine {

enum class Key { Escape, Back, Return, Space };

class Input {
 public:
  bool GetKeyDown(Key k) const { return down_.contains(int(k)); }
  bool GetKey(Key k) const { return held_.contains(int(k)); }
  // The back key: Escape on the desktop, Back on Android.
  bool BackPressed() const { return GetKeyDown(Key::Escape) || GetKeyDown(Key::Back); }

  void KeyPressed(Key k, bool autoRepeat = false);
  void KeyReleased(Key k);
  // Moves the presses reported since the last frame into this frame's state.
  void BeginFrame();

 private:
  QSet<int> pending_, down_, held_;
};

}  // namespace engine
