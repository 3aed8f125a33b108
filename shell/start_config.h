#pragma once
// The launch configuration of one lesson, read by the lesson host and by the lesson's own code.
#include <QHash>
#include <QString>

#include <functional>

namespace com::vantrel::starter {

struct StartConfig {
  QString classId;
  bool needCommon = true;
  QString pathRoot;
  QString userId;
  bool isDebug = false;
  bool isFromQ4e = false;
  bool isMX20 = false;
  // What "exit" and the back key do; unset lets the platform decide.
  std::function<void()> onReturn;
  QString Uuid;
  bool needCopy = false;
  QHash<QString, QString> others;
  // The scene `onReturn` leads to, when the launcher knows it: the one scene besides its own that
  // the lesson may load.
  QString returnScene;

  StartConfig() { others.reserve(10); }
};

}  // namespace com::vantrel::starter
