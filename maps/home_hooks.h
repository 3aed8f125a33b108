#pragma once
// The main menu's calls into subsystems that live above the maps or are not part of the app yet.
// Each hook is filled once at start-up; an empty one does nothing (an empty gate never opens).
#include <functional>

#include "platform/hook.h"

namespace maps {

struct HomeHooks {
  // Asks the server for the notice of an action and shows it while `couldShow` still holds when
  // it has arrived.
  platform::Hook<void(int actionId, std::function<bool()> couldShow)> showNotice;
  // Whether an in-app web page is open over the screen.
  platform::Hook<bool()> webPageVisible;
  // Makes the literacy map forget where it was left, so that it opens at the next lesson.
  platform::Hook<void()> freshLiteracyVisit;
  // Hands over to the edu runtime; the preference "prefs_Lesson" names the subject.
  platform::Hook<void()> enterEduApp;
};

}  // namespace maps
