#pragma once
// Real zip files for package tests: hostile ones written entry by entry with libzip, and signed
// packages built the way `lesson-pack pack` builds them, with a throwaway key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "packages/package_installer.h"

namespace packages::test {

struct RawEntry {
  enum Kind { File, Dir, Symlink };
  std::string name;
  QByteArray data;
  Kind kind = File;
};

inline void Patch(const QString& path, const QByteArray& from, const QByteArray& to) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  ASSERT_TRUE(bytes.contains(from));
  bytes.replace(from, to);
  file.seek(0);
  file.write(bytes);
}

// Names are stored as given; the markers "{NUL}" and "{DUP}" are patched afterwards into
// "nu" NUL "ll" and into a second copy of the name "dup.txt", which libzip itself refuses to write.
inline void WriteRawZip(const QString& path, const std::vector<RawEntry>& entries) {
  int code = 0;
  zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  std::vector<QByteArray> held;
  held.reserve(entries.size());
  bool nul = false;
  bool dup = false;
  for (const RawEntry& entry : entries) {
    std::string name = entry.name;
    if (auto at = name.find("{NUL}"); at != std::string::npos) name.replace(at, 5, "@NUL@"), nul = true;
    if (auto at = name.find("{DUP}"); at != std::string::npos) name.replace(at, 5, "dUp.txt"), dup = true;
    zip_int64_t index = -1;
    if (entry.kind == RawEntry::Dir) {
      index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      held.push_back(entry.data);
      zip_source_t* source = zip_source_buffer(archive, held.back().constData(), held.back().size(), 0);
      index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    ASSERT_GE(index, 0) << name << ": " << zip_strerror(archive);
    if (entry.kind == RawEntry::Symlink) {
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
  if (nul) Patch(path, QByteArray("@NUL@"), QByteArray("nu\0ll", 5));
  if (dup) Patch(path, QByteArray("dUp.txt"), QByteArray("dup.txt"));
}

inline QString Sha(const QByteArray& data) { return QString::fromStdString(Sha256::Of(data)); }

// A package whose manifest lists `files`; `extras` are further raw entries the manifest omits.
struct PackageContents {
  QString id = "l00py001";
  std::int32_t version = 1;
  std::map<std::string, QByteArray> files;
  std::vector<RawEntry> extras;
  bool sign = true;
  // Data stored instead of what the manifest lists for that path.
  std::map<std::string, QByteArray> tampered;
  // Changes the manifest after it was signed.
  bool tamperManifest = false;
};

inline void WritePackage(const QString& path, const PackageContents& contents, const SigningKey& key) {
  Manifest manifest{contents.id, contents.version, {}};
  for (const auto& [name, data] : contents.files) manifest.files.push_back({name, data.size(), Sha256::Of(data)});
  QByteArray json = ManifestJson(manifest);
  const QByteArray signature = key.Sign(json);
  if (contents.tamperManifest) json.replace("\"version\": " + QByteArray::number(contents.version), "\"version\": 99");
  std::vector<RawEntry> entries{{kManifestName, json}};
  if (contents.sign) entries.push_back({kSignatureName, signature});
  for (const auto& [name, data] : contents.files) {
    const auto t = contents.tampered.find(name);
    entries.push_back({name, t == contents.tampered.end() ? data : t->second});
  }
  entries.insert(entries.end(), contents.extras.begin(), contents.extras.end());
  WriteRawZip(path, entries);
}

// Every file below `dir`, relative path to content.
inline std::map<QString, QByteArray> Tree(const QString& dir) {
  std::map<QString, QByteArray> tree;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    tree[QDir(dir).relativeFilePath(path)] = file.readAll();
  }
  return tree;
}

// Every path (files, folders, links) below `dir`.
inline QStringList AllPaths(const QString& dir) {
  QStringList paths;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) paths << QDir(dir).relativeFilePath(it.next());
  paths.sort();
  return paths;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    lessons_ = temp_.filePath("root/lessons");
    QDir().mkpath(lessons_);
    QString error;
    trusted_.AddPem(key_.PublicPem(), &error);
  }

  QString Path(const QString& name) const { return temp_.filePath(name); }

  InstallOutcome Install(const QString& zip, const QString& id, std::optional<std::int32_t> version = {},
                         const ZipLimits& limits = {}) {
    return PackageInstaller::Install({zip, lessons_, id, version}, trusted_, limits);
  }

  // Installs a first version to be kept intact by the refusals that follow.
  void InstallOld(const QString& id = "l00py001") {
    PackageContents old;
    old.id = id;
    old.files = {{id.toStdString() + ".dll", "old code"}, {"old.txt", "old content"},
                 {"deep/old.bin", QByteArray(5000, 'o')}};
    WritePackage(Path("old.zip"), old, key_);
    ASSERT_EQ(Install(Path("old.zip"), id).error, "");
    oldTree_ = Tree(lessons_ + "/" + id);
  }

  QTemporaryDir temp_;
  QString lessons_;
  SigningKey key_ = SigningKey::Generate();
  TrustedKeys trusted_;
  std::map<QString, QByteArray> oldTree_;
};

}  // namespace packages::test
