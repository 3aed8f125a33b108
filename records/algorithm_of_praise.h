#pragma once
// The reward and unlock rules of the class being played: experience, unlocks, chapter completion
// and coins, computed from progress records with the live rule set.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>

#include "records/algorithm_sys_bean.h"
#include "records/study_beans.h"

namespace com::vantrel::pelmora::DataBase {

class RuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AlgorithmOfPraise {
 public:
  // dataFolder: the persistent data folder, under which each class keeps its rule file.
  explicit AlgorithmOfPraise(QString dataFolder);

  // Every rule below throws RuleError while no rule set is live, and for a chapter not in it.
  std::int32_t getUnLockExp(const ScheduleClassBean& scheduleClassBean) const;
  std::int32_t getClassLock(const ScheduleClassBean& scheduleClassBean) const;
  std::int32_t getCurrentTotalExp(const ScheduleClassBean& scheduleClassBean) const;
  std::int32_t getChapterComp(const ScheduleChapterBean& scheduleChapterBean) const;
  std::int32_t getCoinNum(std::int32_t chStudyTimes, std::string_view chId) const;

  void setAlgorithmSysBean(std::optional<AlgorithmSysBean> algorithmSysBean);
  const std::optional<AlgorithmSysBean>& getAlgorithmSysBean() const { return algorithmBean; }
  // The rule file of a class, without making it live; none when there is no such file.
  std::optional<AlgorithmSysBean> getAlgorithmSysBean(std::string_view clsId) const;
  std::optional<std::string> readTextFromSDCard(std::string_view clsId) const;

  const AlgorithmSysBean& Rules() const;

 private:
  const AlgorithmChBean& Chapter(std::string_view chId) const;

  QString dataFolder_;
  std::optional<AlgorithmSysBean> algorithmBean;
};

}  // namespace com::vantrel::pelmora::DataBase
