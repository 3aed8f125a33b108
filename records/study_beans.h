#pragma once
// The progress and play records that lessons send and receive, keyed by field name; Fields()
// lists the keys in the order records are written.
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

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("uid", s.uid);
    v("classId", s.classId);
    v("clsIsComp", s.clsIsComp);
    v("clsTotalTime", s.clsTotalTime);
    v("clsTotalTimes", s.clsTotalTimes);
    v("clsScoreAvg", s.clsScoreAvg);
    v("clsUnlockExp", s.clsUnlockExp);
    v("clsCurrentTotalExp", s.clsCurrentTotalExp);
    v("clsMedalExp", s.clsMedalExp);
    v("clsTotalExp", s.clsTotalExp);
    v("clsCanGetCoin", s.clsCanGetCoin);
  }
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

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("uid", s.uid);
    v("classId", s.classId);
    v("chId", s.chId);
    v("chIsComp", s.chIsComp);
    v("chTotalTime", s.chTotalTime);
    v("chTotalTimes", s.chTotalTimes);
    v("chCanGetCoin", s.chCanGetCoin);
    v("chScoreHighest", s.chScoreHighest);
  }
};

// One study of a class (table rec_class).
struct RecClassBean {
  std::string uid;
  std::string classId;
  std::int64_t clsStartTime = 0;
  std::int64_t clsEndTime = 0;
  std::int64_t clsStudyTime = 0;  // ms

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("uid", s.uid);
    v("classId", s.classId);
    v("clsStartTime", s.clsStartTime);
    v("clsEndTime", s.clsEndTime);
    v("clsStudyTime", s.clsStudyTime);
  }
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

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("uid", s.uid);
    v("clsId", s.clsId);
    v("chId", s.chId);
    v("playId", s.playId);
    v("chStartTime", s.chStartTime);
    v("chEndTime", s.chEndTime);
    v("chIsExist", s.chIsExist);
    v("chScore", s.chScore);
    v("chWrongTimes", s.chWrongTimes);
    v("chCoin", s.chCoin);
  }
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

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("uid", s.uid);
    v("playId", s.playId);
    v("classId", s.classId);
    v("chId", s.chId);
    v("studyId", s.studyId);
    v("chWrongTimes", s.chWrongTimes);
    v("wrongTime", s.wrongTime);
  }
};

}  // namespace com::vantrel::pelmora::DataBase
