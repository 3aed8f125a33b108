/*
 * Reads the child's profile out of the stored user record and changes it one field at a time
 * through the server. SendProfileChange posts a single field, turns the outcome into a failure
 * text with FailureText, and lets Store write the record only when that text is empty. The
 * birthday caption counts in the fixed UTC+8 zone that Utc8 gives.
 */
#include "parent/settings_profile.h"

#include <QDateTime>
#include <QTimeZone>

#include "net/http_utils.h"
#include "net/reply_records.h"
#include "shell/public.h"
#include "shell/user_prefs.h"

namespace parent {

using com::vantrel::pelmora::UserPrefs;

namespace {

// A missing key and a value of the wrong kind both give the fallback, so a damaged record still
// reads as a profile. A number kept as text counts as the wrong kind.
template <class T>
T Field(const UserPrefs::Json& info, const char* key, T fallback) {
  const auto it = info.find(key);
  if (it == info.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->template get<std::string>() : fallback;
  } else {
    return it->is_number() ? it->template get<T>() : fallback;
  }
}

// Writes the one changed field into a fresh copy of the record and leaves the others as they are.
void Store(const ProfileChange& change) {
  // Read again now: another change may have been stored since this one was sent.
  UserPrefs::Json info = UserPrefs::UserInfo();
  switch (change.field) {
    case ProfileChange::Sex: info["sex"] = change.number; break;
    case ProfileChange::Age: info["age"] = change.number; break;
    case ProfileChange::Alias: info["alias"] = change.alias.toStdString(); break;
    case ProfileChange::Birthday: info["birthday"] = change.birthday; break;
  }
  UserPrefs::SetUserInfo(info);
}

}  // namespace

Profile StoredProfile() {
  const UserPrefs::Json info = UserPrefs::UserInfo();
  Profile p;
  p.alias = QString::fromStdString(Field<std::string>(info, "alias", {}));
  p.sex = Field<int>(info, "sex", 0);
  p.age = Field<int>(info, "age", 0);
  p.birthday = Field<std::int64_t>(info, "birthday", 0);
  return p;
}

// The transport's error goes first, then a missing reply, then the server's result. A refusal
// without a description still gets a text, because callers take an empty one for success.
QString FailureText(const QString& error, const net::Response* reply) {
  if (!error.isEmpty()) return error;
  if (!reply) return QStringLiteral("更新失败");
  if (reply->result == net::Response::RESPONSE_OK) return {};
  return reply->description.isEmpty() ? QStringLiteral("更新失败") : reply->description;
}

void SendProfileChange(engine::Component* host, const ProfileChange& change,
                       std::function<void(const QString& failure)> done, const QString& waitText) {
  const bool wait = !waitText.isEmpty();
  if (wait) com::vantrel::pelmora::Public::ShowWait(waitText);
  // The request has a place for all four fields; the three that are not being changed go as zero
  // or empty.
  const int sex = change.field == ProfileChange::Sex ? change.number : 0;
  const int age = change.field == ProfileChange::Age ? change.number : 0;
  const QString alias = change.field == ProfileChange::Alias ? change.alias : QString();
  const std::int64_t birthday = change.field == ProfileChange::Birthday ? change.birthday : 0;
  const engine::RoutineHandle sent = net::HttpUtils::Post<net::Response>(
      host, QLatin1String(net::ApiPath::UpdateUserInfo), net::HttpUtils::GetUpdateUserInfoParams(sex, age, alias, birthday),
      [change, done = std::move(done), wait](const QString& error, const net::Response* reply) {
        // The box goes down before `done` runs, so a window that `done` opens does not share the
        // screen with it. The record is stored before `done` too, so `done` can already read the
        // new value.
        if (wait) com::vantrel::pelmora::Public::HideWait();
        const QString failure = FailureText(error, reply);
        if (failure.isEmpty()) Store(change);
        if (done) done(failure);
      });
  // A host that cannot run the request would leave the box up for good.
  if (wait && sent.expired()) com::vantrel::pelmora::Public::HideWait();
}

QTimeZone Utc8() { return QTimeZone(8 * 3600); }

// The zone decides the day: 57600000 ms is 16:00 UTC on 1 January 1970, but midnight at UTC+8, so
// it reads 1970年1月2日.
QString BirthdayCaption(std::int64_t ms) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Utc8());
  const QDate d = at.date();
  return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString GenderWord(int sex) { return sex == 1 ? QStringLiteral("小王子") : QStringLiteral("小公主"); }

}  // namespace parent
