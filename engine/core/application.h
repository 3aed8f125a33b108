#pragma once
// What the running app knows about itself and its device: folders, identity, frame rate.
// The app sets these at start-up; tests set the folders they need.
#include <QString>

namespace engine {

class Application {
 public:
  static QString assetsPath();           // shipped content: scenes, images, sounds; empty until set
  static QString persistentDataPath();   // the user's data, kept across runs
  static QString temporaryCachePath();   // may be cleared by the system
  static QString streamingAssetsPath();  // shipped data files (preset packages)
  static QString identifier();           // application identifier (the edition)
  static QString version();
  static QString platform();             // "Linux", "Android", ...
  static QString deviceUniqueIdentifier();
  static bool isMobilePlatform();
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
  static int sleepTimeout();  // -1: the screen never sleeps; -2: the system setting
  static void setSleepTimeout(int value);
  static void Quit();

  static void setAssetsPath(const QString& p);
  static void setPersistentDataPath(const QString& p);
  static void setTemporaryCachePath(const QString& p);
  static void setStreamingAssetsPath(const QString& p);
  static void setIdentifier(const QString& id);
  static void setVersion(const QString& v);
  static void setPlatform(const QString& p);
  static void setDeviceUniqueIdentifier(const QString& id);

  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;
};

}  // namespace engine
