#pragma once
// The lesson-list cache files: Base64 of gzip of UTF-8 JSON, written on a worker to a temporary file
// that then replaces the old one. Saves of one path run one after another and the content of the
// last save asked for is what the file ends with; saves in between may be skipped.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class QObject;

namespace packages {

class CacheFiles {
 public:
  // Main thread. The content is taken now; a failure to write is dropped.
  static void Save(const QString& path, nlohmann::ordered_json content);
  // Any thread. None when the file is missing or unreadable; `error` says which failure it was
  // (empty for a missing file).
  static std::optional<nlohmann::ordered_json> Load(const QString& path, QString* error);
  // Main thread: no save is running or waiting.
  static bool Idle();
  // The main-thread object on which worker results are handed back.
  static QObject* MainThread();
};

}  // namespace packages
