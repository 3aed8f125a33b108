#pragma once
// The preferences a lesson may keep, as PlayerPrefs: the map reads what the last lesson left
// ("lastGamePos", the word card to fly in) and the star total takes the lesson's count
// ("allStarCount"). Every other key is the app's (the account, the token, the unlock position,
// the consent) and is refused with a script error naming it, so a lesson can neither read nor
// change them.
#include <QJSValue>
#include <QObject>
#include <QString>

#include "platform/script.h"

namespace com::vantrel::starter::Hotfix {

class LessonPrefsApi : public QObject {
  Q_OBJECT
 public:
  explicit LessonPrefsApi(platform::Script& script) : script_(script) {}

  static bool IsOpenToLessons(const QString& key);

  Q_INVOKABLE int GetInt(const QString& key, int defaultValue = 0);
  Q_INVOKABLE void SetInt(const QString& key, int value);
  Q_INVOKABLE bool HasKey(const QString& key);
  Q_INVOKABLE void DeleteKey(const QString& key);
  Q_INVOKABLE void Save();

 private:
  void Need(const QString& key) const;

  platform::Script& script_;
};

}  // namespace com::vantrel::starter::Hotfix
