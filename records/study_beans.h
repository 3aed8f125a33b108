#pragma once
// The progress and play records that lessons send and receive, keyed by field name.
#include <cstdint>
#include <string>

#include "records/json_mapper.h"

namespace com::vantrel::pelmora::DataBase {

// Progress of one user in one class (table update_class).
struct ScheduleClassBean {
  std::string uid;
  std::string classId;
  std::int32_t clsIsComp = 0;
  std::int64_t clsTotalTime = 0;  // ms studied
  std::int32_t clsTotalTimes = 0;  // plays
  std::int32_t clsScoreAvg = 0;
  std::int32_t clsUnlockExp = 0;
  std::int32_t clsCurrentTotalExp = 0;
  std::int32_t clsMedalExp = 0;
  std::int32_t clsTotalExp = 0;
  std::int32_t clsCanGetCoin = 0;
};

// Progress of one user in one chapter (table update_ch).
struct ScheduleChapterBean {
  std::string uid;
  std::string classId;
  std::string chId;
  std::int32_t chIsComp = 0;
  std::int64_t chTotalTime = 0;  // ms
  std::int32_t chTotalTimes = 0;  // plays
  std::int32_t chCanGetCoin = 0;
  std::int32_t chScoreHighest = 0;
};

// One study of a class (table rec_class).
struct RecClassBean {
  std::string uid;
  std::string classId;
  std::int64_t clsStartTime = 0;
  std::int64_t clsEndTime = 0;
  std::int64_t clsStudyTime = 0;  // ms
};

// One play of a chapter (table rec_ch, and the source of a coin gain in ch_coin).
struct RecChapterBean {
  std::string uid;
  std::string clsId;
  std::string chId;
  std::string playId;
  std::int64_t chStartTime = 0;
  std::int64_t chEndTime = 0;
  std::int32_t chIsExist = 0;
  std::int32_t chScore = 0;
  std::int32_t chWrongTimes = 0;
  std::int32_t chCoin = 0;
};

// One wrong-answer entry (table rec_wrong).
struct RecWrongBean {
  std::string uid;
  std::string playId;
  std::string classId;
  std::string chId;
  std::string studyId;
  std::int32_t chWrongTimes = 0;
  std::int64_t wrongTime = 0;
};

void from_json(const Json& j, ScheduleClassBean& bean);
void to_json(Json& j, const ScheduleClassBean& bean);
void from_json(const Json& j, ScheduleChapterBean& bean);
void to_json(Json& j, const ScheduleChapterBean& bean);
void from_json(const Json& j, RecClassBean& bean);
void to_json(Json& j, const RecClassBean& bean);
void from_json(const Json& j, RecChapterBean& bean);
void to_json(Json& j, const RecChapterBean& bean);
void from_json(const Json& j, RecWrongBean& bean);
void to_json(Json& j, const RecWrongBean& bean);

}  // namespace com::vantrel::pelmora::DataBase
