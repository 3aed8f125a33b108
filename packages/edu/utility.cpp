#include "packages/edu/utility.h"

#include <QDir>

#include "engine/core/application.h"

namespace Plugins::Tamsor {

namespace {
QString Join(const QString& a, const QString& b) {
  if (a.isEmpty()) return b;
  if (a.endsWith(QLatin1Char('/'))) return a + b;
  return a + QLatin1Char('/') + b;
}
}  // namespace

QString Utility::updatePath() {
  return Join(Join(engine::Application::persistentDataPath(), QString::fromLatin1(AssetBundles)), GetPlatform()) +
         QLatin1Char('/');
}

QString Utility::assetdataPath() { return engine::Application::streamingAssetsPath(); }

QString Utility::GetRelativePath4Update(const QString& path) { return Join(updatePath(), path); }

QString Utility::GetStreamingAssetsDownLoadURL(const QString& filename) { return Join(assetdataPath(), filename); }

QString Utility::GetZipDownLoadURL(const QString& filename) {
  return Join(Join(Join(assetdataPath(), QStringLiteral("Zip")), GetPlatform()), filename);
}

QString Utility::GetFirstZipPath() { return GetZipDownLoadURL(QStringLiteral("common.zip")); }

QString Utility::GetWebDownLoadPath() { return Join(downloadURL_, GetPlatform()) + QLatin1Char('/'); }

QString Utility::GetTemporaryCachePath(const QString& fileName) {
  return Join(engine::Application::temporaryCachePath(), fileName) + QLatin1Char('/');
}

QString Utility::GetAssetBundleNameByPath(const QString& path) {
  QString name = path.section(QLatin1Char('/'), -1);
  name = name.section(QLatin1Char('\\'), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

QString Utility::GetDownloadURL(const QString&, const QString&) { return QStringLiteral("NONE"); }

QString Utility::GetPlatformForAssetBundles() { return engine::Application::platform(); }

QString Utility::GetPlatform() {
  if (getPlatformDelegate) return getPlatformDelegate();
  return GetPlatformForAssetBundles();
}

bool Utility::IsPlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool Utility::IsRelativeInside(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(0)) || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('\\')))
    return false;
  QString unified = path;
  unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
  bool any = false;
  for (const QString& piece : unified.split(QLatin1Char('/'))) {
    if (piece.isEmpty() || piece == QLatin1String(".")) continue;
    if (piece == QLatin1String("..")) return false;
    any = true;
  }
  return any;
}

bool Utility::InsideUpdateFolder(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(0))) return false;
  const QString root = QDir::cleanPath(QDir(updatePath()).absolutePath());
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  return clean == root || clean.startsWith(root + QLatin1Char('/'));
}

}  // namespace Plugins::Tamsor
