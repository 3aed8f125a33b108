/*
 * Keeps secrets in the system key store when it answers, and otherwise in the preference file.
 * Load starts an asynchronous read and a timeout; whichever comes first goes through Answered,
 * which settles the value, fixes the place and releases the callbacks queued by WhenKnown. Until
 * then Set writes to the file. Keys that were never loaded work on the file alone.
 */
#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

#include "platform/log.h"
#include "platform/prefs.h"

namespace platform {

namespace {

bool Found(QKeychain::Error error) { return error == QKeychain::NoError; }
// A missing entry still proves that the key store works, so it counts as an answer; other errors
// lead to the file.
bool Answers(QKeychain::Error error) { return error == QKeychain::NoError || error == QKeychain::EntryNotFound; }

}  // namespace

SecretStore& SecretStore::Instance() {
  static SecretStore store;
  return store;
}

// The new generation makes read and write jobs still running drop their results, and destroying
// the old timer context cancels pending timeouts. Queued callbacks are discarded uncalled.
void SecretStore::ResetInstance() {
  SecretStore& s = Instance();
  ++s.generation_;
  s.entries_.clear();
  s.place_ = Place::Undecided;
  s.timers_ = std::make_unique<QObject>();
}

Prefs& SecretStore::Store() const { return Prefs::Instance(); }

// The file path is part of the name, so two preference files have separate entries for one key.
QString SecretStore::EntryName(const QString& key, const QString& prefsFile) { return key + u' ' + prefsFile; }
QString SecretStore::EntryName(const QString& key) const { return EntryName(key, Store().FilePath()); }

void SecretStore::Load(const QString& key, std::chrono::milliseconds wait) {
  if (entries_.contains(key)) return;
  Entry& entry = entries_[key];
  // A value an earlier run kept in the file, or one written before the key store existed.
  entry.value = Store().GetString(key);
  // Once the file has been chosen, later keys skip the key store and are known at once.
  if (place_ == Place::File) {
    entry.known = true;
    return;
  }
  auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kService));
  job->setAutoDelete(true);
  // With the fallback off, an unusable key store is reported as an error, which Answered needs to
  // choose the file.
  job->setInsecureFallback(false);
  job->setKey(EntryName(key));
  const int generation = generation_;
  QObject::connect(job, &QKeychain::Job::finished, [this, generation, key](QKeychain::Job* done) {
    if (generation != generation_) return;
    const auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
    Answered(key, Answers(done->error()), Found(done->error()) ? read->textData() : QString(), done->errorString());
  });
  job->start();
  QTimer::singleShot(wait, timers_.get(), [this, key, wait] {
    if (!Known(key)) Answered(key, false, {}, QStringLiteral("no answer within %1 ms").arg(wait.count()));
  });
}

void SecretStore::Answered(const QString& key, bool answered, const QString& found, const QString& why) {
  const auto it = entries_.find(key);
  // An answer after the wait: the file holds this run's value.
  if (it == entries_.end() || it->known) return;
  if (!answered) {
    Decide(Place::File, why);
    MarkKnown(key);
    return;
  }
  Decide(Place::KeyStore, {});
  const QString plain = Store().GetString(key);
  // An empty value set while loading counts too: it deletes the entry, where the last branch would
  // bring the old secret back.
  if (it->setWhileLoading) {
    WriteKeyStore(key, it->value);
  } else if (!plain.isEmpty()) {
    // The file's value is the newer one: an earlier run kept it there.
    it->value = plain;
    WriteKeyStore(key, plain);
  } else {
    it->value = found;
  }
  MarkKnown(key);
}

void SecretStore::Decide(Place place, const QString& why) {
  // The first answer or timeout decides for all keys until ResetInstance; later ones change
  // nothing here.
  if (place_ != Place::Undecided) return;
  place_ = place;
  if (place == Place::KeyStore) {
    Log::Info(QStringLiteral("secrets are kept in the system key store"));
  } else {
    Log::Info(QStringLiteral("no system key store answered (%1); secrets are kept in the private preference file %2")
                  .arg(why, Store().FilePath()));
  }
}

void SecretStore::MarkKnown(const QString& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  it->known = true;
  std::vector<std::function<void()>> waiting;
  // Swapped out first, so a callback that changes the entries cannot disturb the loop. One that
  // calls WhenKnown for this key again runs at once, since `known` is already set.
  waiting.swap(it->waiting);
  for (auto& then : waiting) then();
}

bool SecretStore::Known(const QString& key) const {
  const auto it = entries_.constFind(key);
  return it == entries_.cend() || it->known;
}

// For a known or never loaded key, `then` runs before this returns.
void SecretStore::WhenKnown(const QString& key, std::function<void()> then) {
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->known) {
    then();
    return;
  }
  it->waiting.push_back(std::move(then));
}

QString SecretStore::Value(const QString& key) const {
  const auto it = entries_.constFind(key);
  return it == entries_.cend() ? Store().GetString(key) : it->value;
}

void SecretStore::Set(const QString& key, const QString& value) {
  const auto it = entries_.find(key);
  // A later Load finds this value in the file, and Answered moves it to the key store if that
  // answers.
  if (it == entries_.end()) {
    KeepInFile(key, value);
    return;
  }
  it->value = value;
  if (!it->known) {
    // Where it goes is decided by the key store's answer; until then the file holds it, so a
    // process that ends first keeps it.
    it->setWhileLoading = true;
    KeepInFile(key, value);
    return;
  }
  if (place_ == Place::KeyStore) {
    WriteKeyStore(key, value);
  } else {
    KeepInFile(key, value);
  }
}

void SecretStore::KeepInFile(const QString& key, const QString& value) {
  if (value.isEmpty()) {
    Store().DeleteKey(key);
  } else {
    Store().SetString(key, value);
  }
}

void SecretStore::WriteKeyStore(const QString& key, const QString& value) {
  // No copy stays in the file once the key store holds the secret, or once it is gone.
  const int generation = generation_;
  if (value.isEmpty()) {
    KeepInFile(key, {});
    auto* job = new QKeychain::DeletePasswordJob(QLatin1String(kService));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(EntryName(key));
    QObject::connect(job, &QKeychain::Job::finished, [key](QKeychain::Job* done) {
      if (Answers(done->error())) return;
      Log::Warning(QStringLiteral("the system key store did not delete %1: %2").arg(key, done->errorString()));
    });
    job->start();
    return;
  }
  auto* job = new QKeychain::WritePasswordJob(QLatin1String(kService));
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(EntryName(key));
  job->setTextData(value);
  QObject::connect(job, &QKeychain::Job::finished, [this, generation, key, value](QKeychain::Job* done) {
    if (generation != generation_) return;
    // After setting "a" and then "b", the end of the first write finds "b" here and returns, so
    // its failure cannot put "a" back in the file.
    const auto it = entries_.constFind(key);
    // A later value has its own write under way.
    if (it == entries_.cend() || it->value != value) return;
    // A file copy goes only after the write has succeeded, so one made while loading outlasts a
    // refusal.
    if (Found(done->error())) {
      if (Store().HasKey(key)) {
        Store().DeleteKey(key);
        Store().Save();
      }
      return;
    }
    Log::Warning(QStringLiteral("the system key store refused %1 (%2); it is kept in the private preference file")
                     .arg(key, done->errorString()));
    KeepInFile(key, value);
    Store().Save();
  });
  job->start();
}

}  // namespace platform
