#include "host/edu/zephyx_help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <stdexcept>

#include "engine/core/worker_pool.h"
#include "host/dll_loader.h"
#include "host/edu/launch.h"
#include "packages/edu/fetch.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "packages/package_signing.h"
#include "platform/log.h"
#include "shell/thread_util.h"

namespace Tool {

using Plugins::Tamsor::GroupPackage;
using Plugins::Tamsor::Utility;
using com::vantrel::starter::Hotfix::DllLoader;

namespace {
constexpr qint64 kMaxCoreBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxVersionBytes = 64;

[[noreturn]] void Refuse(const QString& why) { throw std::runtime_error(why.toStdString()); }

QByteArray ReadFile(const QString& path, qint64 cap) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Refuse(QStringLiteral("cannot read ") + path);
  if (f.size() > cap) Refuse(path + QStringLiteral(" is too large"));
  return f.readAll();
}

// Whether `bytes` are what `file` of the manifest says.
bool Matches(const QByteArray& bytes, const packages::ManifestFile& file) {
  return bytes.size() == file.size && packages::Sha256::Of(bytes) == file.sha256;
}

// Runs `work` on a worker and waits for it; the failure text, if any.
struct WorkerResult {
  bool done = false;
  std::optional<QString> failure;
};
}  // namespace

std::shared_ptr<platform::Script> ZephyxHelp::appdomain() {
  return DllLoader::HasInstance() ? DllLoader::Instance().domain() : nullptr;
}

std::optional<QString> ZephyxHelp::ReadCoreVersion() {
  QFile f(Utility::updatePath() + QLatin1String(kCoreVersionFile));
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(f.read(kMaxVersionBytes));
}

QByteArray ZephyxHelp::ReadVerifiedCore(const QString& name) {
  // The name comes from a file: it may only name a file of the update folder.
  if (!Utility::IsPlainName(name + QStringLiteral(".dll"))) Refuse(QStringLiteral("the core's name is not a file name: \"%1\"").arg(name));
  const QString folder = Utility::updatePath();
  QString why;
  const auto manifest = GroupPackage::KeptManifest(folder, QString::fromLatin1(kCorePackageId), &why);
  if (!manifest) Refuse(why);
  const std::string module = (name + QStringLiteral(".dll")).toStdString();
  const packages::ManifestFile* listed = nullptr;
  const packages::ManifestFile* version = nullptr;
  for (const auto& f : manifest->files) {
    if (f.path == module) listed = &f;
    if (f.path == kCoreVersionFile) version = &f;
  }
  if (!listed || !version) Refuse(QStringLiteral("the kept manifest does not list %1 and %2").arg(QString::fromStdString(module), QString::fromLatin1(kCoreVersionFile)));
  if (listed->size > kMaxCoreBytes) Refuse(QStringLiteral("the core module is too large"));
  const QByteArray versionText = ReadFile(folder + QLatin1String(kCoreVersionFile), kMaxVersionBytes);
  if (!Matches(versionText, *version)) Refuse(QStringLiteral("coreversion does not match its manifest"));
  bool ok = false;
  const qlonglong number = QString::fromUtf8(versionText).trimmed().toLongLong(&ok);
  if (!ok || number != manifest->version) Refuse(QStringLiteral("coreversion %1 is not the signed version %2").arg(QString::fromUtf8(versionText).trimmed()).arg(manifest->version));
  const QString path = folder + name + QStringLiteral(".dll");
  if (!QFileInfo(path).isFile()) Refuse(QStringLiteral("Cannot open %1").arg(path));
  const QByteArray bytes = ReadFile(path, kMaxCoreBytes);
  if (!Matches(bytes, *listed)) Refuse(QStringLiteral("the core module does not match its manifest: ") + path);
  return bytes;
}

QString ZephyxHelp::StartCore(platform::Script& domain) {
  const QJSValue type = domain.Find(QString::fromLatin1(kLaunchType));
  if (!type.isObject() && !type.isCallable()) return QStringLiteral("no type ") + QString::fromLatin1(kLaunchType);
  const QJSValue start = domain.Method(type, QStringLiteral("Start"));
  if (!start.isCallable()) return QString::fromLatin1(kLaunchType) + QStringLiteral(" has no Start");
  const auto result = domain.Call(start, type, {QJSValue(true)});
  return result.error;
}

engine::Routine ZephyxHelp::LoadZephyx(std::function<void(platform::Script&)> bind, std::function<void()> completed,
                                       std::function<void(Failure)> failed) {
  // The hooks of the domain that goes would call into a dropped engine.
  com::vantrel::starter::edu::Launch::ClearHooks();
  DllLoader::Dispose();
  const std::weak_ptr<platform::Script> domain = DllLoader::Instance().domain();
  if (bind) bind(*DllLoader::Instance().domain());

  std::optional<QString> version = ReadCoreVersion();
  if (!version) {
    platform::Log::Debug(QStringLiteral("准备从streamAssets下载原始资源"));
    const QString zipPath = Utility::GetFirstZipPath();
    const QString scratch = Utility::GetTemporaryCachePath(QStringLiteral("edu-first")) + QStringLiteral("job-") +
                            QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString target = Utility::updatePath();
    auto size = std::make_shared<qint64>(0);
    auto unpackError = std::make_shared<QString>();
    // The unpacking runs on a worker: the loading panel goes on moving meanwhile.
    auto result = std::make_shared<WorkerResult>();
    engine::Routine job = com::vantrel::starter::ThreadUtil::WaitForJob(
        [zipPath, scratch, target, size, unpackError] {
          QFile f(zipPath);
          if (!f.open(QIODevice::ReadOnly)) {
            *unpackError = QStringLiteral("cannot read ") + zipPath;
            return;
          }
          const QByteArray zip = f.readAll();
          *size = zip.size();
          const auto outcome = GroupPackage::Unpack(zip, scratch, target);
          *unpackError = outcome.error;
        },
        [result](std::optional<QString> e) {
          result->failure = std::move(e);
          result->done = true;
        });
    co_await job;
    if (domain.expired()) co_return;
    if (result->failure || !unpackError->isEmpty()) {
      const QString why = result->failure ? *result->failure : *unpackError;
      platform::Log::Error(QStringLiteral("系统异常，下载失败"));
      if (failed) failed({QStringLiteral("系统异常，下载失败: ") + why, false});
      co_return;
    }
    platform::Log::Debug(QStringLiteral("解压缩common成功%1||%2").arg(*size).arg(target));
    version = ReadCoreVersion();
    if (!version) {
      platform::Log::Error(QStringLiteral("系统异常，压缩失败"));
      if (failed) failed({QStringLiteral("系统异常，压缩失败"), false});
      co_return;
    }
  }
  curDllName = *version;
  const QString address = QUrl::fromLocalFile(Utility::updatePath() + curDllName + QStringLiteral(".dll")).toString();
  platform::Log::Debug(QStringLiteral("CoreHotFix Path:") + address);
  auto source = std::make_shared<QByteArray>();
  auto refused = std::make_shared<QString>();
  auto read = std::make_shared<WorkerResult>();
  engine::Routine check = com::vantrel::starter::ThreadUtil::WaitForJob(
      [name = curDllName, source, refused] {
        try {
          *source = ReadVerifiedCore(name);
        } catch (const std::exception& e) {
          *refused = QString::fromUtf8(e.what());
        }
      },
      [read](std::optional<QString> e) {
        read->failure = std::move(e);
        read->done = true;
      });
  co_await check;
  auto script = domain.lock();
  if (!script || script->closed()) co_return;
  if (read->failure || !refused->isEmpty()) {
    const QString why = read->failure ? *read->failure : *refused;
    platform::Log::Error(QStringLiteral("Download Error:") + why);
    if (failed) failed({QStringLiteral("Download Error:") + why, true});
    co_return;
  }
  platform::Log::Debug(QStringLiteral("Dll download complete"));
  const auto evaluated = script->Evaluate(*source, curDllName + QStringLiteral(".dll"));
  if (!evaluated.ok()) {
    if (failed) failed({QStringLiteral("the core does not load: ") + evaluated.error, false});
    co_return;
  }
  if (completed) completed();
}

QString ZephyxHelp::ReSet() {
  auto domain = appdomain();
  if (!domain || domain->closed()) return QStringLiteral("no edu domain");
  const auto version = ReadCoreVersion();
  if (!version) return QStringLiteral("no coreversion");
  curDllName = *version;
  platform::Log::Debug(QStringLiteral("CoreHotFix Path:") + Utility::updatePath() + curDllName + QStringLiteral(".dll"));
  QByteArray source;
  try {
    source = ReadVerifiedCore(curDllName);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  const auto evaluated = domain->Evaluate(source, curDllName + QStringLiteral(".dll"));
  if (!evaluated.ok()) return evaluated.error;
  return StartCore(*domain);
}

void ZephyxHelp::Dispose() {
  com::vantrel::starter::edu::Launch::ClearHooks();
  if (auto domain = appdomain()) domain->Close();
}

}  // namespace Tool
