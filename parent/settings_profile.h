#pragma once
// What the settings screen and the parent centre share: the child's profile as the account store
// keeps it, the one request that changes it, and the captions both screens show for it.
//
// A profile change reaches the stored record only when the server has accepted it, and then only
// the field that was sent: the centre sends its three changes at once, and the reply of one must
// not carry the other two's old values back into the record.
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <optional>

namespace engine {
class Component;
}
namespace net {
struct Response;
}

namespace parent {

// The record's fields as the screens read them; an empty record reads as no nickname, sex 0,
// age 0 and birthday 0.
struct Profile {
  QString alias;
  int sex = 0;
  int age = 0;
  std::int64_t birthday = 0;  // milliseconds since 1970-01-01 00:00 UTC
};
Profile StoredProfile();

// One field to change. A zero or empty value is not sent (the request's builder leaves it out),
// and on success it is stored as it is, so the record then holds the zero.
struct ProfileChange {
  enum Field { Sex, Age, Alias, Birthday } field = Sex;
  int number = 0;  // sex or age
  QString alias;
  std::int64_t birthday = 0;

  static ProfileChange OfSex(int sex) { return {Sex, sex, {}, 0}; }
  static ProfileChange OfAge(int age) { return {Age, age, {}, 0}; }
  static ProfileChange OfAlias(const QString& alias) { return {Alias, 0, alias, 0}; }
  static ProfileChange OfBirthday(std::int64_t ms) { return {Birthday, 0, {}, ms}; }
};

// Sends the change as a request of `host` and stores it in the record on success. `done` gets an
// empty text on success, else the transport's text or the server's reason (never empty). Nothing
// runs when `host` goes first. `wait` keeps the wait box up with `waitText` while it is out.
void SendProfileChange(engine::Component* host, const ProfileChange& change,
                       std::function<void(const QString& failure)> done, const QString& waitText = {});

// The failure text of a request's outcome: empty on success.
QString FailureText(const QString& error, const net::Response* reply);

// The zone of the birthdays: UTC+8, the day count's start being 1970-01-01 08:00.
QTimeZone Utc8();

// "{0}年{1}月{2}日": the calendar date of a birthday at UTC+8.
QString BirthdayCaption(std::int64_t ms);

// The centre's word for the child: "小王子" for sex 1, "小公主" for any other value.
QString GenderWord(int sex);

}  // namespace parent
