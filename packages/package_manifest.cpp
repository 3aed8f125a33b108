/*
 * Turns the JSON contents list of a package into a Manifest and back. ParseManifest parses the
 * text, checks the three top-level fields and then each file item, and stops at the first failed
 * check with a reason in `error`, so a caller gets a complete Manifest or none. ManifestJson goes
 * the other way and checks nothing itself, so what it writes parses again only if the Manifest
 * already keeps these rules.
 */
#include "packages/package_manifest.h"

#include <QRegularExpression>
#include <limits>
#include <unordered_set>

#include "packages/json_text.h"
#include "packages/zip_archive.h"

namespace packages {
namespace {

// The form that Sha256::HexDigest makes: 32 bytes as 64 digits, "a" to "f" in lower case.
bool IsLowerHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool IsValidPackageId(const QString& id) {
  static const QRegularExpression kId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return kId.match(id).hasMatch();
}

std::optional<Manifest> ParseManifest(const QByteArray& json, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<Manifest> {
    *error = QStringLiteral("bad manifest: %1").arg(why);
    return std::nullopt;
  };
  QString parseError;
  auto doc = ParseJson(json, &parseError);
  if (!doc) return fail(parseError);
  if (!doc->is_object()) return fail(QStringLiteral("not an object"));
  const auto id = doc->find("id");
  const auto version = doc->find("version");
  const auto files = doc->find("files");
  if (id == doc->end() || !id->is_string()) return fail(QStringLiteral("no id"));
  if (version == doc->end() || !version->is_number_integer()) return fail(QStringLiteral("no version"));
  if (files == doc->end() || !files->is_array()) return fail(QStringLiteral("no files"));
  Manifest manifest;
  manifest.id = QString::fromStdString(id->get<std::string>());
  if (!IsValidPackageId(manifest.id)) return fail(QStringLiteral("invalid id"));
  const auto v = version->get<std::int64_t>();
  // The version is read as 64 bits first, so that 2147483648, one above the int32 maximum, is seen
  // and refused here instead of wrapping in the cast below.
  if (v < 0 || v > std::numeric_limits<std::int32_t>::max() || version->is_number_float()) {
    return fail(QStringLiteral("version out of range"));
  }
  manifest.version = static_cast<std::int32_t>(v);
  std::unordered_set<std::string> seen;
  for (const auto& item : *files) {
    if (!item.is_object()) return fail(QStringLiteral("a file is not an object"));
    const auto path = item.find("path");
    const auto size = item.find("size");
    const auto sha = item.find("sha256");
    if (path == item.end() || !path->is_string() || size == item.end() || !size->is_number_integer() ||
        sha == item.end() || !sha->is_string()) {
      return fail(QStringLiteral("a file lacks path, size or sha256"));
    }
    ManifestFile file{path->get<std::string>(), size->get<std::int64_t>(), sha->get<std::string>()};
    QString reason;
    const auto normal = NormaliseEntryName(file.path, &reason);
    // The path must already be in normal form, not merely be convertible to it: "a//b" normalises
    // to "a/b", differs from what was written and is refused.
    if (!normal || *normal != file.path || file.path.find('\\') != std::string::npos) {
      return fail(QStringLiteral("unsafe path \"%1\"").arg(QString::fromUtf8(file.path.c_str())));
    }
    if (file.path == kManifestName || file.path == kSignatureName) return fail(QStringLiteral("reserved path"));
    // Plain text comparison is enough, as the check above leaves one spelling for each path.
    if (!seen.insert(file.path).second) return fail(QStringLiteral("duplicate path"));
    if (file.size < 0) return fail(QStringLiteral("negative size"));
    if (!IsLowerHex64(file.sha256)) return fail(QStringLiteral("sha256 is not 64 lower-case hex digits"));
    manifest.files.push_back(std::move(file));
  }
  return manifest;
}

// ordered_json keeps keys in the order of insertion, so equal manifests give equal bytes, which
// matters for text that gets signed.
QByteArray ManifestJson(const Manifest& manifest) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const ManifestFile& file : manifest.files) {
    files.push_back({{"path", file.path}, {"size", file.size}, {"sha256", file.sha256}});
  }
  const nlohmann::ordered_json doc = {
      {"id", manifest.id.toStdString()}, {"version", manifest.version}, {"files", std::move(files)}};
  return QByteArray::fromStdString(doc.dump(1));
}

}  // namespace packages
