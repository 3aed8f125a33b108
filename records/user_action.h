#pragma once
// Names of the study database's tables, columns and column types.
//
// Statement text is assembled only from these constants. Their constructors are consteval, so a
// table or column name can only be a string literal checked at compile time; text that arrives at
// run time (from a lesson, the server or a file) can never become part of a statement's text and
// always travels as a bound parameter.
#include <cstddef>
#include <string_view>

namespace com::vantrel::pelmora::DataBase {

namespace detail {
consteval bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}
consteval bool IsTypeName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '(' || c == ')')) return false;
  }
  return true;
}
// Called only when a check fails; being non-constexpr it turns the failure into a compile error.
inline void NotAnIdentifier() {}
}  // namespace detail

// A table or column name. Only constructible from a literal in a constant expression.
class Identifier {
 public:
  consteval Identifier(const char* name) : name_(name) {  // NOLINT(google-explicit-constructor)
    if (!detail::IsIdentifier(name_)) detail::NotAnIdentifier();
  }
  constexpr std::string_view Name() const { return name_; }
  constexpr bool operator==(const Identifier& other) const { return name_ == other.name_; }

 private:
  std::string_view name_;
};

class Table : public Identifier {
 public:
  consteval Table(const char* name) : Identifier(name) {}  // NOLINT(google-explicit-constructor)
};

class Column : public Identifier {
 public:
  consteval Column(const char* name) : Identifier(name) {}  // NOLINT(google-explicit-constructor)
};

// A column's declared type.
class ColumnType {
 public:
  consteval ColumnType(const char* text) : text_(text) {  // NOLINT(google-explicit-constructor)
    if (!detail::IsTypeName(text_)) detail::NotAnIdentifier();
  }
  constexpr std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
};

// The comparison of a condition. The app only ever compares for equality.
enum class Op { Equal };

inline constexpr ColumnType TYPE_ROW_ID = "INTEGER PRIMARY KEY AUTOINCREMENT";
inline constexpr ColumnType TYPE_INT32 = "INT(32)";
inline constexpr ColumnType TYPE_INT64 = "INT(64)";
inline constexpr ColumnType TYPE_UID = "CHAR(16)";
inline constexpr ColumnType TYPE_TEXT = "VARCHAR";

struct BaseColumns {
  static constexpr Column _ID = "_id";
  static constexpr Column _COUNT = "_count";
};

struct UserAction {
  static constexpr Table SCHEDULE_CLASS = "update_class";
  static constexpr Table REC_CLASS = "rec_class";
  static constexpr Table SCHEDULE_CHAPTER = "update_ch";
  static constexpr Table REC_CHAPTER = "rec_ch";
  static constexpr Table CHAPTER_GET_COIN = "ch_coin";
  static constexpr Table REC_WRONG = "rec_wrong";
  static constexpr Table BABY_INFO = "baby_info";
  static constexpr Table ANALYZE_DATA = "analyze_data";

  struct BabyInfoColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column NAME = "name";
    static constexpr Column NICKNAME = "nickname";
    static constexpr Column SEX = "sex";
    static constexpr Column PORTRAIT = "portrait";
    static constexpr Column BIRTHDAY = "birthday";
    static constexpr Column COIN_TOTAL = "coin_total";
  };

  struct ScheduleClassColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column U_CLS_ID = "u_cls_id";
    static constexpr Column U_CLS_IS_COMP = "u_cls_is_comp";
    static constexpr Column U_CLS_TOTAL_TIME = "u_cls_total_time";
    static constexpr Column U_CLS_TOTAL_TIMES = "u_cls_total_times";
    static constexpr Column U_CLS_COIN_CAN_GET = "u_cls_coin_can_get";
    static constexpr Column U_CLS_SCORE_AVG = "u_cls_score_avg";
    static constexpr Column U_CLS_UNLOCK_EXP = "u_cls_unlock_exp";
    static constexpr Column U_CLS_CURRENT_TOTAL_EXP = "u_cls_current_total_exp";
    static constexpr Column U_CLS_MEDAL_EXP = "u_cls_medal_exp";
    static constexpr Column U_CLS_MAX_EXP = "u_cls_max_exp";
  };

  struct RecClassColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column U_CLS_ID = "u_cls_id";
    static constexpr Column U_BE_START_TIME = "u_be_start_time";
    static constexpr Column U_BE_END_TIME = "u_be_end_time";
    static constexpr Column U_CLS_STUDY_TIME = "u_cls_study_time";
  };

  struct ScheduleChapterColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column U_CLS_ID = "u_cls_id";
    static constexpr Column U_CH_ID = "u_ch_id";
    static constexpr Column U_CH_IS_COMP = "u_ch_is_comp";
    static constexpr Column U_CH_TOTAL_TIME = "u_ch_total_time";
    static constexpr Column U_CH_TOTAL_TIMES = "u_ch_total_times";
    static constexpr Column U_CH_COIN_CAN_GET = "u_ch_coin_can_get";
    static constexpr Column U_CH_SCORE_HIGHEST = "u_ch_score_highest";
  };

  struct RecChapterColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column PLAY_ID = "play_id";
    static constexpr Column U_CLS_ID = "u_cls_id";
    static constexpr Column U_CH_ID = "u_ch_id";
    static constexpr Column U_BE_START_TIME = "u_be_start_time";
    static constexpr Column U_BE_END_TIME = "u_be_end_time";
    static constexpr Column U_BE_CH_IS_EXIST = "u_be_ch_is_exist";
    static constexpr Column U_CH_SCORE = "u_ch_score";
    static constexpr Column U_CH_WRONG_TIMES = "u_ch_wrong_times";
    static constexpr Column U_CH_COIN = "u_ch_coin";
  };

  struct ChapterGetCoinColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column U_CLS_ID = "u_cls_id";
    static constexpr Column U_CH_ID = "u_ch_id";
    static constexpr Column U_TIME = "u_time";
    static constexpr Column U_CH_COIN = "u_ch_coin";
  };

  struct RecWrongColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column PLAY_ID = "play_id";
    static constexpr Column U_CLS_ID = "u_cls_id";
    static constexpr Column U_CH_ID = "u_ch_id";
    static constexpr Column STUDY_ID = "study_id";
    static constexpr Column U_CH_WRONG_TIMES = "u_study_wrong_times";
    static constexpr Column U_CH_WRONG_TIME = "u_study_wrong_time";
  };

  struct AnalyzeDataColumns : BaseColumns {
    static constexpr Column UID = "uid";
    static constexpr Column U_BE_CLICK_ID = "u_be_click_id";
    static constexpr Column U_BE_CLICK_TIMES = "u_be_click_times";
    static constexpr Column U_BE_CLICK_START_TIME = "u_be_click_start_time";
    static constexpr Column U_BE_CLICK_END_TIME = "u_be_click_end_time";
  };
};

}  // namespace com::vantrel::pelmora::DataBase
