#include "host/lesson_prefs_api.h"

#include <stdexcept>

#include "platform/prefs.h"

namespace com::vantrel::starter::Hotfix {

bool LessonPrefsApi::IsOpenToLessons(const QString& key) {
  return key == QLatin1String("lastGamePos") || key == QLatin1String("allStarCount");
}

void LessonPrefsApi::Need(const QString& key) const {
  if (!IsOpenToLessons(key))
    throw std::invalid_argument(("PlayerPrefs: the key \"" + key.left(64) + "\" is not open to lessons").toStdString());
}

int LessonPrefsApi::GetInt(const QString& key, int defaultValue) {
  return script_.Guard([&] {
    Need(key);
    return int(platform::Prefs::Instance().GetInt(key, defaultValue));
  }, defaultValue);
}

void LessonPrefsApi::SetInt(const QString& key, int value) {
  script_.Guard([&] {
    Need(key);
    platform::Prefs::Instance().SetInt(key, value);
  });
}

bool LessonPrefsApi::HasKey(const QString& key) {
  return script_.Guard([&] {
    Need(key);
    return platform::Prefs::Instance().HasKey(key);
  }, false);
}

void LessonPrefsApi::DeleteKey(const QString& key) {
  script_.Guard([&] {
    Need(key);
    platform::Prefs::Instance().DeleteKey(key);
  });
}

// Setters already schedule one write at the end of the frame; an explicit save writes at once,
// so a lesson that saves before it exits has its values on disk when the map reads them.
void LessonPrefsApi::Save() { platform::Prefs::Instance().Save(); }

}  // namespace com::vantrel::starter::Hotfix
