/*
 * Installs package zips, both those handed in by callers and the presets found in a folder.
 * Install marks the id as busy, sends the checking and unpacking to a worker, then returns to the
 * store's thread to free the id, write the record and call done. PresetPass clears old package
 * folders on a first run, then scans for presets and feeds the newer ones through the same
 * Install. The members busy_ and clearing_ are not touched on a worker, so they need no lock as
 * long as callers stay on the main thread.
 */
#include "packages/lesson_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/worker_pool.h"
#include "net/http_utils.h"
#include "packages/lesson_prefs.h"
#include "packages/package_installer.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace packages {

std::optional<std::vector<PresetZip>> ScanPresets(const QString& root, QString* error) {
  const QDir dir(root + QStringLiteral("/lessons"));
  if (!dir.exists()) {
    *error = QStringLiteral("cannot list %1").arg(dir.path());
    return std::nullopt;
  }
  std::vector<PresetZip> chosen;
  for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
    if (!file.endsWith(QLatin1String(".zip"))) continue;
    // "math_v12.zip" becomes "math" and "v12", which gives version 12 once the v is gone.
    // "my_math_v2.zip" has three pieces and is skipped.
    const QStringList pieces = QFileInfo(file).completeBaseName().toLower().split(QLatin1Char('_'));
    if (pieces.size() != 2) continue;
    QString versionText = pieces[1];
    versionText.remove(QLatin1Char('v'));
    bool ok = false;
    const int version = versionText.toInt(&ok, 10);
    // One unreadable version ends the whole scan, so no preset of the folder is installed.
    if (!ok) {
      *error = QStringLiteral("preset %1: version \"%2\" is not a whole number").arg(file, versionText);
      return std::nullopt;
    }
    auto same = std::find_if(chosen.begin(), chosen.end(), [&](const PresetZip& p) { return p.id == pieces[0]; });
    // Versions are compared as numbers: "math_v10.zip" sorts before "math_v9.zip", and 9 does not
    // replace 10.
    if (same == chosen.end()) {
      chosen.push_back({pieces[0], version, dir.filePath(file)});
    } else if (version > same->version) {
      *same = {pieces[0], version, dir.filePath(file)};
    }
  }
  return chosen;
}

LessonStore& LessonStore::Instance() {
  // Never deleted, so the pointers held by workers stay valid. The store belongs to the thread
  // that calls this first, and completions are queued to that thread, so the first call must come
  // from the main thread.
  static LessonStore* store = new LessonStore;
  return *store;
}

LessonStore::Settings LessonStore::DefaultSettings() {
  Settings settings;
  // The keys are shipped with the assets, so an installed tree trusts what its build trusted.
  const QDir assets(engine::Application::assetsPath());
  for (const QString& name : QString::fromUtf8(PELMORA_TRUSTED_KEYS).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    settings.trustedKeyFiles << assets.filePath(name);
  return settings;
}

QString LessonStore::LessonsDir() { return engine::Application::persistentDataPath() + QStringLiteral("/lessons"); }

QString LessonStore::PresetRoot() {
  return engine::Application::platform() == QLatin1String("Android") ? engine::Application::persistentDataPath()
                                                                      : engine::Application::streamingAssetsPath();
}

void LessonStore::Install(const QString& zipPath, const QString& id, std::optional<std::int32_t> version,
                          bool removeZip, Done done, std::optional<net::LessonListResponse::Lesson> record) {
  // A refusal calls done before Install returns and leaves the zip in place, even with removeZip.
  if (busy_.contains(id)) {
    if (done) done({QString::fromLatin1(kBusyText), InstallFailure::Busy, 0});
    return;
  }
  busy_.insert(id);
  InstallRequest request{zipPath, LessonsDir(), id, version};
  QPointer<LessonStore> self(this);
  // A copy, so that SetSettings during the install cannot change what the worker reads.
  const Settings settings = settings_;
  engine::WorkerPool::Get().start([self, request, settings, removeZip, done = std::move(done),
                                   record = std::move(record)]() mutable {
    InstallOutcome outcome;
    QString error;
    if (const auto trusted = TrustedKeys::Load(settings.trustedKeyFiles, &error)) {
      outcome = PackageInstaller::Install(request, *trusted, settings.limits);
    } else {
      outcome.error = error;
      outcome.failure = InstallFailure::Other;
    }
    if (removeZip) QFile::remove(request.zipPath);
    QMetaObject::invokeMethod(
        self, [self, id = request.expectedId, outcome, done = std::move(done), record = std::move(record)] {
          // The id is freed first, so done may start the next install of the same package.
          self->busy_.remove(id);
          if (outcome.error.isEmpty() && record) LessonPrefs::SaveDownloadLessonInfo(id, *record);
          if (done) done(outcome);
        },
        Qt::QueuedConnection);
  });
}

void LessonStore::PresetPass() {
  platform::Prefs& prefs = platform::Prefs::Instance();
  if (prefs.GetInt(kUpgradeFlagKey) != 0) {
    ScanAndInstallPresets();
    return;
  }
  // One clearing at a time; a pass that starts meanwhile is served by the scan after it.
  if (clearing_) return;
  clearing_ = true;
  QPointer<LessonStore> self(this);
  const QString lessons = LessonsDir();
  engine::WorkerPool::Get().start([self, lessons] {
    const QDir dir(lessons);
    // Only folders are deleted. On Android the preset zips lie in this same folder, and the scan
    // after the clearing still needs them.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
      const QString path = dir.filePath(name);
      // A link is removed itself; removeRecursively would empty the folder it points to.
      if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
      } else {
        QDir(path).removeRecursively();
      }
    }
    QMetaObject::invokeMethod(
        self, [self] {
          self->clearing_ = false;
          platform::Prefs& prefs = platform::Prefs::Instance();
          // Set only after the clearing, so a first run that was cut short clears again on the
          // next pass.
          prefs.SetInt(kUpgradeFlagKey, 1);
          prefs.Save();
          self->ScanAndInstallPresets();
        },
        Qt::QueuedConnection);
  });
}

void LessonStore::ScanAndInstallPresets() {
  QString error;
  const auto presets = ScanPresets(PresetRoot(), &error);
  if (!presets) {
    platform::Log::Error(error);
    return;
  }
  for (const PresetZip& preset : *presets) {
    // With version 5 recorded, preset 5 is skipped and preset 6 installed. A busy id is passed
    // over here because Install would refuse it and the refusal would be logged as a preset error.
    if (LessonPrefs::GetVersion(preset.id) >= preset.version || busy_.contains(preset.id)) continue;
    Install(preset.path, preset.id, preset.version, false, [preset](const InstallOutcome& outcome) {
      if (!outcome.error.isEmpty()) {
        platform::Log::Error(QStringLiteral("Preset error :") + outcome.error);
        return;
      }
      RecordPreset(preset);
    });
  }
}

void LessonStore::RecordPreset(const PresetZip& preset) {
  net::LessonListResponse::Lesson entry;
  entry.classVersion = preset.version;
  entry.pkgName = QLatin1String(LessonPrefs::kPkgNamePrefix) + preset.id;
  // After the prefix, "common" is recorded as "common.sz", or "common.sz.ios" on iOS; another id
  // such as "math" follows the prefix unchanged.
  if (preset.id.toLower() == QLatin1String("common")) {
    entry.pkgName += QStringLiteral(".sz");
    if (preset.id == QLatin1String("common") && net::HttpUtils::DeviceType() == QLatin1String("ios")) {
      entry.pkgName += QStringLiteral(".ios");
    }
  }
  LessonPrefs::SaveDownloadLessonInfo(preset.id, entry);
  platform::Log::Info(QStringLiteral("Preset Success:%1  %2").arg(preset.id).arg(preset.version));
}

void PresetManager::Preset(const QObject* host) {
  if (!host) return;
  LessonStore::Instance().PresetPass();
}

}  // namespace packages
