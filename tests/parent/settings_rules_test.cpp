// The captions of the child's profile: birthdays as calendar dates at UTC+8, the centre's gender
// words, and the desktop date input's days.
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "parent/settings_profile.h"
#include "parent/settings_screen.h"

namespace parent {
namespace {

// The cases are given as UTC wall time, so the results do not depend on the time zone of the
// machine that runs them. Utc(2020, 9, 12, 16, 0) plus eight hours is midnight of 13 September.
std::int64_t Utc(int y, int mo, int d, int h, int mi) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Each pair of 15:59 and 16:00 UTC is the last minute of one day and the first of the next at
// UTC+8. Zero is not a special case: it is 08:00 on 1 January 1970 there.
TEST(BirthdayCaption, IsTheCalendarDateAtUtcPlusEight) {
  struct Case {
    const char* what;
    std::int64_t ms;
    const char* caption;
  } cases[] = {
      {"nothing stored", 0, "1970年1月1日"},
      {"20:00 UTC is the next day", Utc(2020, 9, 12, 20, 0), "2020年9月13日"},
      {"15:59 UTC is still the same day", Utc(2020, 9, 12, 15, 59), "2020年9月12日"},
      {"16:00 UTC starts the next day", Utc(2020, 9, 12, 16, 0), "2020年9月13日"},
      {"New Year's Eve evening is already New Year", Utc(2019, 12, 31, 16, 0), "2020年1月1日"},
      {"New Year's Eve afternoon is the old year", Utc(2019, 12, 31, 15, 59), "2019年12月31日"},
      {"29 February of a leap year", Utc(2020, 2, 28, 16, 30), "2020年2月29日"},
      {"the day after 29 February", Utc(2020, 2, 29, 16, 0), "2020年3月1日"},
      {"before 1970", Utc(1969, 12, 31, 15, 0), "1969年12月31日"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BirthdayCaption(c.ms).toStdString(), c.caption);
  }
}

// Only 1 chooses the first word. A sex of 0 still gets the princess here, although the settings
// screen marks neither button for it.
TEST(GenderWord, IsThePrinceForABoyAndThePrincessForAnythingElse) {
  EXPECT_EQ(GenderWord(1), QStringLiteral("小王子"));
  for (int sex : {0, 2, 3, -1}) EXPECT_EQ(GenderWord(sex), QStringLiteral("小公主")) << sex;
}

// A day past the month's end is pulled back to its last day and does not roll over: 31 April gives
// 30 April, not 1 May.
TEST(DateInput, GivesMidnightAtUtcPlusEightOfTheChosenDayAndKeepsItInsideTheMonth) {
  struct Case {
    const char* what;
    int year, month, day;
    const char* caption;
  } cases[] = {
      {"an ordinary day", 2021, 6, 15, "2021年6月15日"},
      {"29 February of a leap year", 2020, 2, 29, "2020年2月29日"},
      {"29 February of another year is its last day", 2021, 2, 29, "2021年2月28日"},
      {"31 April is 30 April", 2021, 4, 31, "2021年4月30日"},
      {"New Year's Day", 2021, 1, 1, "2021年1月1日"},
      {"New Year's Eve", 2020, 12, 31, "2020年12月31日"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t ms = SettingsDateInput::DayStart(c.year, c.month, c.day);
    // The caption alone would accept any moment of that day, so the time of day is checked as
    // well.
    EXPECT_EQ(BirthdayCaption(ms).toStdString(), c.caption);
    // Midnight there is 16:00 UTC of the day before.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).time(), QTime(16, 0));
  }
}

}  // namespace
}  // namespace parent
