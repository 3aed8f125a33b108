#pragma once
// The app's face of the package store: one install at a time per package id, whoever asks (lesson
// nodes, the preset pass, hot-loaded code), checked and unpacked on a worker, completed on the
// main thread by the store itself, so that a scene object destroyed meanwhile changes nothing.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "net/reply_records.h"
#include "packages/package_installer.h"
#include "packages/zip_archive.h"

namespace packages {

// One preset zip chosen by the scan: the highest version per id.
struct PresetZip {
  QString id;
  std::int32_t version = 0;
  QString path;
};

// Reads root + "/lessons" for "<id>_v<version>.zip"; names of another form are ignored. Ids in the
// order their first file was seen (file names sorted); on equal versions the earlier file stays.
// None, with `error`, when the folder cannot be read or a version is not a whole number.
std::optional<std::vector<PresetZip>> ScanPresets(const QString& root, QString* error);

class LessonStore : public QObject {
  Q_OBJECT
 public:
  // The outcome's error is empty on success; its failure says what kind of failure it was.
  using Done = std::function<void(const InstallOutcome& outcome)>;

  static constexpr char kBusyText[] = "an install of this package is already running";
  static constexpr char kUpgradeFlagKey[] = "UpgradeFlag";

  struct Settings {
    // PEM Ed25519 public keys; a package signed by any of them is trusted.
    QStringList trustedKeyFiles;
    ZipLimits limits;
    // The largest package download; 0 takes the unpacking cap, which no package can pass anyway.
    std::int64_t downloadMaxBytes = 0;
    // A package download ends when no byte has come for this long.
    std::chrono::milliseconds downloadIdleTimeout{30000};
    std::int64_t DownloadCap() const { return downloadMaxBytes > 0 ? downloadMaxBytes : limits.maxTotalBytes; }
  };

  static LessonStore& Instance();
  // The trusted keys are the shipped ones, in the assets folder as it is set when this is called.
  static Settings DefaultSettings();
  void SetSettings(const Settings& settings) { settings_ = settings; }
  const Settings& GetSettings() const { return settings_; }

  // The persistent data folder + "/lessons".
  static QString LessonsDir();
  // Where the preset zips lie: the persistent data folder on Android, the shipped data folder elsewhere.
  static QString PresetRoot();

  bool IsInstalling(const QString& id) const { return busy_.contains(id); }
  // No install and no first-run clearing is running.
  bool IsIdle() const { return busy_.isEmpty() && !clearing_; }

  // Checks and installs the zip as package `id` on a worker; `done` runs on the main thread with
  // the outcome. A second request for an id whose install runs is refused at once with `kBusyText`. With `removeZip` the zip is deleted
  // afterwards, whatever the outcome. With `record` the store records the installed package itself
  // (LessonPrefs) before `done` runs, so that an install whose requester is gone is still reported
  // to the server.
  void Install(const QString& zipPath, const QString& id, std::optional<std::int32_t> version, bool removeZip,
               Done done, std::optional<net::LessonListResponse::Lesson> record = std::nullopt);

  // Installs the preset zips newer than their records and records them. On the first run of an
  // installation it first deletes every package folder. Passes may overlap: a package whose
  // install is running is left to that install.
  void PresetPass();

 private:
  void ScanAndInstallPresets();
  static void RecordPreset(const PresetZip& preset);

  Settings settings_ = DefaultSettings();
  QSet<QString> busy_;
  bool clearing_ = false;
};

// The preset pass as the shell starts it: nothing without a host.
class PresetManager {
 public:
  static void Preset(const QObject* host);
};

}  // namespace packages
