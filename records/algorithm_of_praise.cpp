/*
 * Computes experience, unlocks, chapter completion and coins from progress records with the one
 * rule set held in algorithmBean. The calculations reach it through Rules() and Chapter(), which
 * throw when the rules or the chapter are absent. Loading a class's rule file is a separate path
 * that leaves the live set alone: its result counts only once a caller passes it to
 * setAlgorithmSysBean.
 */
#include "records/algorithm_of_praise.h"

#include <algorithm>
#include <cmath>

#include <QFile>

#include "records/numeric.h"

namespace com::vantrel::pelmora::DataBase {

namespace {

constexpr char kRuleFile[] = "/SystemConfiguration.json";

// The class id becomes a folder name; an id that could leave the data folder names no rule file.
bool IsSafeClassId(std::string_view id) {
  // The explicit length 3 keeps the NUL in the set; a view built from the bare literal would end
  // before it.
  return !id.empty() && id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         id.find("..") == std::string_view::npos;
}

}  // namespace

AlgorithmOfPraise::AlgorithmOfPraise(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}

const AlgorithmSysBean& AlgorithmOfPraise::Rules() const {
  if (!algorithmBean) throw RuleError("no rule set: the lesson has not sent its rules (setAlgorithmSysBean)");
  return *algorithmBean;
}

// The reference points into the live rule set, so it must not be kept across setAlgorithmSysBean.
const AlgorithmChBean& AlgorithmOfPraise::Chapter(std::string_view chId) const {
  const AlgorithmSysBean& rules = Rules();
  auto it = rules.chMap.find(std::string(chId));
  if (it == rules.chMap.end()) throw RuleError("chapter \"" + std::string(chId) + "\" is not in the rule set");
  return it->second;
}

std::int32_t AlgorithmOfPraise::getUnLockExp(const ScheduleClassBean& b) const {
  const AlgorithmSysBean& r = Rules();
  // Whole minutes; the 64-bit quotient is capped before it meets 32-bit values.
  const std::int64_t minutes = std::min<std::int64_t>(b.clsTotalTime / 60000, r.timeUpper);
  const std::int64_t plays = std::min(b.clsTotalTimes, r.timesUpper);
  // The products are formed in 128 bits, so the total reaches SaturateToInt32 before anything is
  // cut to 32 bits.
  const __int128 exp = static_cast<__int128>(b.clsScoreAvg) * r.scoreExp +
                       static_cast<__int128>(minutes) * r.timeExp + static_cast<__int128>(plays) * r.timesExp;
  return SaturateToInt32(exp);
}

std::int32_t AlgorithmOfPraise::getClassLock(const ScheduleClassBean& b) const {
  return getUnLockExp(b) >= Rules().unLockExp ? 1 : 0;
}

// The same play time can earn more here than in getUnLockExp: 150000 ms is 2.5 minutes, so a
// timeExp of 3 gives 7.5 before conversion, against 2 * 3 = 6 there.
std::int32_t AlgorithmOfPraise::getCurrentTotalExp(const ScheduleClassBean& b) const {
  const AlgorithmSysBean& r = Rules();
  // Fractions of a minute count, in single precision, with no caps.
  const float t = static_cast<float>(b.clsTotalTime);
  const float m = t / 60.0f / 1000.0f;
  const std::int32_t timePart = TruncateToInt32(m * static_cast<float>(r.timeExp));
  const __int128 exp = static_cast<__int128>(timePart) + static_cast<__int128>(b.clsScoreAvg) * r.scoreExp +
                       static_cast<__int128>(b.clsTotalTimes) * r.timesExp;
  return SaturateToInt32(exp);
}

std::int32_t AlgorithmOfPraise::getChapterComp(const ScheduleChapterBean& b) const {
  return b.chScoreHighest >= Chapter(b.chId).sysChLockScore ? 1 : 0;
}

// With k6 and k7 on, difficulty 2, coin 10, sysCoinX 0.5 and two studies give 2 * 10 * 0.25 = 5; a
// sysChMinCoin of 1 sets a floor of 1 * 10, so the result is 10. With k7 off the base is 1 and the
// study count has no effect.
std::int32_t AlgorithmOfPraise::getCoinNum(std::int32_t chStudyTimes, std::string_view chId) const {
  const AlgorithmSysBean& r = Rules();
  const AlgorithmChBean& chapter = Chapter(chId);
  const double d = r.k6 ? chapter.sysChDifficulty : 1.0;
  const float x = r.k7 ? ToFloat(r.sysCoinX) : 1.0f;
  // A single-precision power: the double result rounded once to float.
  const float p = ToFloat(std::pow(static_cast<double>(x), static_cast<double>(chStudyTimes)));
  const std::int32_t a = TruncateToInt32(d * r.coin * static_cast<double>(p));
  const std::int32_t b = TruncateToInt32(chapter.sysChMinCoin * r.coin);
  return std::max(a, b);
}

void AlgorithmOfPraise::setAlgorithmSysBean(std::optional<AlgorithmSysBean> algorithmSysBean) {
  algorithmBean = std::move(algorithmSysBean);
}

std::optional<std::string> AlgorithmOfPraise::readTextFromSDCard(std::string_view clsId) const {
  if (!IsSafeClassId(clsId)) return std::nullopt;
  const QString path = dataFolder_ + "/" + QString::fromUtf8(clsId.data(), static_cast<qsizetype>(clsId.size())) +
                       QLatin1String(kRuleFile);
  QFile file(path);
  // A missing file is an ordinary "none", while one that exists but does not open throws.
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    throw RuleError("cannot read the rule file " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return bytes.toStdString();
}

std::optional<AlgorithmSysBean> AlgorithmOfPraise::getAlgorithmSysBean(std::string_view clsId) const {
  std::optional<std::string> text = readTextFromSDCard(clsId);
  if (!text) return std::nullopt;
  try {
    return JsonMapper::Parse(*text).get<AlgorithmSysBean>();
  } catch (const JsonError& e) {
    throw JsonError("the rule file of class " + std::string(clsId) + " is invalid: " + e.what());
  }
}

}  // namespace com::vantrel::pelmora::DataBase
