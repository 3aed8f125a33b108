#pragma once
// The records of the edu runtime's content: a group index (the JSON object of a group's
// "_index.txt") with its asset entries, and a version line.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Plugins::Tamsor {

// One asset of an index: its bundle and folder by index into the index's lists.
struct AssetData {
  std::int32_t bundle = 0;
  std::int32_t dir = 0;
  QString name;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("bundle", s.bundle);
    v("dir", s.dir);
    v("name", s.name);
  }
};

struct BundleContainer {
  std::vector<AssetData> assets;
  std::vector<QString> bundles;
  std::vector<QString> dirs;
  std::vector<QString> hashs;
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("assets", s.assets);
    v("bundles", s.bundles);
    v("dirs", s.dirs);
    v("hashs", s.hashs);
  }
  // The index in an index file's text; none (with `error`) when it is not one.
  static std::optional<BundleContainer> Parse(const QByteArray& text, QString* error);
};

// A version line: key, net version and hash, or key, local version, net version and hash.
struct VersionInfo {
  QString Key;
  QString NetVersion;
  QString LocalVersion;
  QString Md5hash;

  QString ToSaveString() const;
  // False (logged) for anything but three or four ":"-separated parts.
  bool LoadFromString(const QString& value);
};

}  // namespace Plugins::Tamsor
