#pragma once
// The reward and unlock rules of one class, as its rule file and the lessons write them.
#include <cstdint>
#include <string>

#include "records/json_mapper.h"

namespace com::vantrel::pelmora::DataBase {

// The rules of one chapter.
struct AlgorithmChBean {
  std::int64_t sysLockTimeChStudy = 0;
  std::int32_t sysChLockScore = 0;
  std::int32_t sysChStudyTimes = 0;
  double sysChDifficulty = 0;
  std::string sysChId;
  std::string sysClsId;
  std::int32_t sysChDifficultyCoin = 0;
  double sysChMinCoin = 0;
  double sysChMaxCoin = 0;
  std::string id;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("sysLockTimeChStudy", s.sysLockTimeChStudy);
    v("sysChLockScore", s.sysChLockScore);
    v("sysChStudyTimes", s.sysChStudyTimes);
    v("sysChDifficulty", s.sysChDifficulty);
    v("sysChId", s.sysChId);
    v("sysClsId", s.sysClsId);
    v("sysChDifficultyCoin", s.sysChDifficultyCoin);
    v("sysChMinCoin", s.sysChMinCoin);
    v("sysChMaxCoin", s.sysChMaxCoin);
    v("id", s.id);
  }
};

// Fields that no rule uses are kept anyway, so a rule set handed back to a lesson is the one it sent.
struct AlgorithmSysBean {
  std::string id;
  bool k1 = false, k2 = false, k3 = false, k4 = false, k5 = false;
  bool k6 = false;  // chapter difficulty scales the coins
  bool k7 = false;  // the coin factor applies once per earlier play
  bool k8 = false, k9 = false;
  std::int32_t sysClsLockScore = 0;
  std::int64_t sysLockTimeClsStudy = 0;
  std::int32_t sysClsStudyTimes = 0;
  double sysCoinX = 0;
  double sysDifficulty = 0;
  double sysKeynote = 0;
  std::int64_t sysLeaveTime = 0;
  std::string sysClsId;
  std::int32_t coin = 0;
  std::int32_t timeExp = 0;
  std::int32_t timesExp = 0;
  std::int32_t scoreExp = 0;
  std::int32_t timeUpper = 0;
  std::int32_t timesUpper = 0;
  std::int32_t scoreUpper = 0;
  std::int32_t unLockExp = 0;
  // Keyed by chapter id, in the order the rules list them; a null entry is a chapter with default rules.
  nlohmann::ordered_map<std::string, AlgorithmChBean> chMap;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("id", s.id);
    v("k1", s.k1);
    v("k2", s.k2);
    v("k3", s.k3);
    v("k4", s.k4);
    v("k5", s.k5);
    v("k6", s.k6);
    v("k7", s.k7);
    v("k8", s.k8);
    v("k9", s.k9);
    v("sysClsLockScore", s.sysClsLockScore);
    v("sysLockTimeClsStudy", s.sysLockTimeClsStudy);
    v("sysClsStudyTimes", s.sysClsStudyTimes);
    v("sysCoinX", s.sysCoinX);
    v("sysDifficulty", s.sysDifficulty);
    v("sysKeynote", s.sysKeynote);
    v("sysLeaveTime", s.sysLeaveTime);
    v("sysClsId", s.sysClsId);
    v("coin", s.coin);
    v("timeExp", s.timeExp);
    v("timesExp", s.timesExp);
    v("scoreExp", s.scoreExp);
    v("timeUpper", s.timeUpper);
    v("timesUpper", s.timesUpper);
    v("scoreUpper", s.scoreUpper);
    v("unLockExp", s.unLockExp);
    v("chMap", s.chMap);
  }
};

}  // namespace com::vantrel::pelmora::DataBase
