#pragma once
// Secrets at rest, such as the sign-in token: kept in the system's key store (the Secret Service
// on the desktop) when one answers, else in the private preference file (0600). Which of the two
// holds them is logged once per run; a secret's value never is.
//
// The key store answers asynchronously. A key handed to `Load` is read at start-up, before any
// screen decides on it; until the answer (or `kAnswerWait` without one) it is not `Known`, and
// `WhenKnown` queues what needs it. Once read, values live in memory, so reads are synchronous.
// A value found in the preference file is moved into the key store. Keys never loaded stay in the
// preference file alone.
//
// Main thread only.
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Prefs;

class SecretStore {
 public:
  enum class Place { Undecided, KeyStore, File };

  static constexpr std::chrono::milliseconds kAnswerWait{3000};

  // The store over the app's preference store.
  static SecretStore& Instance();
  // Forgets every loaded key and the place; the next `Load` asks the key store again.
  static void ResetInstance();

  // Starts reading `key`. Without an answer within `wait`, the preference file holds it for
  // this run.
  void Load(const QString& key, std::chrono::milliseconds wait = kAnswerWait);
  bool Known(const QString& key) const;
  // Runs `then` once `key` is known: at once when it is, or when it is not loaded at all.
  void WhenKnown(const QString& key, std::function<void()> then);

  QString Value(const QString& key) const;
  // The empty text deletes the secret. The value counts at once; the key store is written in the
  // background, and a refusal keeps the value in the preference file instead.
  void Set(const QString& key, const QString& value);

  Place Where() const { return place_; }

  // The key store's entry for `key`: it belongs to one preference file, so two data folders of
  // the same user keep two accounts.
  static QString EntryName(const QString& key, const QString& prefsFile);
  static constexpr char kService[] = "pelmora";

 private:
  struct Entry {
    QString value;
    bool known = false;
    // Set while the key store's first answer was awaited; the set value wins over that answer.
    bool setWhileLoading = false;
    std::vector<std::function<void()>> waiting;
  };

  Prefs& Store() const;
  QString EntryName(const QString& key) const;
  void Answered(const QString& key, bool answered, const QString& found, const QString& why);
  void Decide(Place place, const QString& why);
  void MarkKnown(const QString& key);
  void WriteKeyStore(const QString& key, const QString& value);
  void KeepInFile(const QString& key, const QString& value);

  QHash<QString, Entry> entries_;
  Place place_ = Place::Undecided;
  // Answers of jobs started before a reset are dropped; the timers die with their context.
  int generation_ = 0;
  std::unique_ptr<QObject> timers_ = std::make_unique<QObject>();
};

}  // namespace platform
