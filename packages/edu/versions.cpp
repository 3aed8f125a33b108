#include "packages/edu/versions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "packages/edu/assets.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "platform/log.h"

namespace Plugins::Tamsor {

namespace {
constexpr const char* kIndexFailed = "索引文件读取失败";
// An index lists a group's bundles; far above any real one.
constexpr qint64 kMaxIndexBytes = 16 * 1024 * 1024;

bool Plain(const QString& name, const char* what) {
  if (Utility::IsPlainName(name)) return true;
  platform::Log::Warning(QStringLiteral("%1 is not a file name: \"%2\"").arg(QString::fromLatin1(what), name));
  return false;
}

// The text of an index file: none when it is missing.
std::optional<QByteArray> ReadIndex(const QString& zipName) {
  QFile f(Utility::updatePath() + Versions::IndexFileName(zipName));
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.read(kMaxIndexBytes);
}

// Deletes the top-level files of the update folder whose names start with one of `prefixes`.
void DeleteStartingWith(const QStringList& prefixes) {
  const QDir dir(Utility::updatePath());
  if (!dir.exists()) return;
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QString name = info.fileName();
    for (const QString& prefix : prefixes) {
      if (!prefix.isEmpty() && name.startsWith(prefix)) {
        QFile::remove(info.filePath());
        break;
      }
    }
  }
}
}  // namespace

bool Versions::IsBundleFileExsit(const QString& bundleName) {
  return Plain(bundleName, "bundle") && QFileInfo(Utility::updatePath() + bundleName).isFile();
}

bool Versions::CheckFilesExsit(const QString& zipName) {
  if (containerDic.count(zipName)) return true;
  if (!Plain(zipName, "group")) return false;
  const auto text = ReadIndex(zipName);
  if (!text) return false;
  if (text->isEmpty()) {
    platform::Log::Error(QString::fromUtf8(kIndexFailed));
    return false;
  }
  QString why;
  auto con = BundleContainer::Parse(*text, &why);
  if (!con) {
    platform::Log::Error(QString::fromUtf8(kIndexFailed) + QStringLiteral(": ") + why);
    return false;
  }
  for (const QString& b : con->bundles) {
    if (!Plain(b, "bundle")) {
      platform::Log::Error(QString::fromUtf8(kIndexFailed));
      return false;
    }
  }
  bool complete = true;
  for (const QString& b : con->bundles) complete = complete && QFileInfo(Utility::updatePath() + b).isFile();
  if (!complete) {
    // Half a group cannot be used, and leaving its pieces would make it look partly current.
    for (const QString& b : con->bundles) QFile::remove(Utility::updatePath() + b);
    platform::Log::Error(QString::fromUtf8(kIndexFailed));
    return false;
  }
  return AddBundleContainer(zipName, *con);
}

bool Versions::CheckCommonFilesExsit() {
  for (const QString& group : commonstrlist)
    if (!CheckFilesExsit(group)) return false;
  return true;
}

std::optional<BundleContainer> Versions::GetBundleInfoByZipName(const QString& zipName) {
  if (auto it = containerDic.find(zipName); it != containerDic.end()) return it->second;
  if (!Plain(zipName, "group")) return std::nullopt;
  const auto text = ReadIndex(zipName);
  if (!text || text->isEmpty()) return std::nullopt;
  QString why;
  return BundleContainer::Parse(*text, &why);
}

bool Versions::AddBundleContainer(const QString& zipName, const BundleContainer& con) {
  if (!con.bundles.empty() && !Assets::LoadManifest(zipName, con)) return false;
  containerDic[zipName] = con;
  return true;
}

void Versions::ClearFiles(const QStringList& filenames) {
  for (const QString& name : filenames) {
    if (!Plain(name, "file")) continue;
    const QString path = Utility::updatePath() + name;
    if (QFileInfo::exists(path)) QFile::remove(path);
  }
}

void Versions::ClearBundlesByZipName(const QString& zipName) {
  if (!Plain(zipName, "group")) return;
  DeleteStartingWith({zipName.toLower(), zipName});
  containerDic.erase(zipName);
}

void Versions::ClearCommonFiles() {
  if (!QDir(Utility::updatePath()).exists()) return;
  QStringList prefixes;
  for (const QString& g : commonstrlist) prefixes << g << g.toLower();
  DeleteStartingWith(prefixes);
  for (const QString& g : commonstrlist) containerDic.erase(g);
}

QString Versions::SaveBundleFile(const QString& bundleName, const QByteArray& data) {
  if (!Plain(bundleName, "bundle")) return {};
  const QString path = Utility::updatePath() + bundleName;
  try {
    GroupPackage::WriteByRename(Utility::updatePath(), bundleName, data);
  } catch (const std::runtime_error& e) {
    platform::Log::Error(QString::fromUtf8(e.what()));
    return {};
  }
  platform::Log::Warning(QStringLiteral("Save BundleFile:") + bundleName);
  return path;
}

}  // namespace Plugins::Tamsor
