#pragma once
// Error lines of lesson code. A failure that repeats every frame would flood the log, so each
// source (an entry method, a component's method, a callback) writes at most one line a second,
// and the whole lesson at most kPerSecond lines a second; what is held back is counted in the
// next line of that source. The texts are already cut by the domain.
#include <QString>

namespace com::vantrel::starter::Hotfix {

class LessonLog {
 public:
  static constexpr float kInterval = 1.0f;
  static constexpr int kPerSecond = 20;

  class Source {
    float last_ = -1e9f;
    int held_ = 0;
    friend class LessonLog;
  };

  static void Error(Source& source, const QString& line);
  // The next lesson starts with a full allowance.
  static void Reset();

 private:
  static inline float windowStart_ = -1e9f;
  static inline int inWindow_ = 0;
};

}  // namespace com::vantrel::starter::Hotfix
