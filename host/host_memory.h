#pragma once
// The host memory one lesson holds through the kit: canvases and their textures, pictures it
// shows, sound clips it loads. The script collector weighs none of it (a canvas of 256 MiB is a
// small object to it), so the kit counts it here against a per-lesson budget and refuses an
// allocation that would pass it, before allocating.
//
// A Reservation is held by whatever holds the memory (a canvas, a texture, a clip) and gives the
// bytes back when it goes, also after the lesson's HostMemory is gone. When much has been reserved
// since the last collection, the owner's collector is asked to run, so that canvases a lesson has
// dropped are found and given back before the budget is reached.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace com::vantrel::starter {

class HostMemory {
 public:
  static constexpr std::int64_t kMiB = 1024 * 1024;
  // A lesson's pictures, sounds and a few screen-sized canvases come to tens of MiB.
  static constexpr std::int64_t kDefaultBudget = 256 * kMiB;

  // The budget of each lesson started from now on (a setting).
  static void SetLessonBudget(std::int64_t bytes) { lessonBudget_ = bytes; }
  static std::int64_t lessonBudget() { return lessonBudget_; }
  // The bytes held now by the reservations of every lesson, live or ended.
  static std::int64_t TotalHeld() { return total_.load(); }

  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& o) noexcept : ledger_(std::move(o.ledger_)), bytes_(o.bytes_) { o.bytes_ = 0; }
    Reservation& operator=(Reservation&& o) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() { Release(); }
    std::int64_t bytes() const { return bytes_; }
    void Release();

   private:
    friend class HostMemory;
    struct Ledger;
    Reservation(std::shared_ptr<Ledger> ledger, std::int64_t bytes) : ledger_(std::move(ledger)), bytes_(bytes) {}
    std::shared_ptr<Ledger> ledger_;
    std::int64_t bytes_ = 0;
  };

  // `collect` runs the owner's garbage collector; it may be empty.
  explicit HostMemory(std::int64_t budget = lessonBudget(), std::function<void()> collect = {});

  // Throws std::length_error naming the budget and `what` when `bytes` more would pass it.
  Reservation Reserve(std::int64_t bytes, const QString& what);

  std::int64_t budget() const { return budget_; }
  std::int64_t used() const;

 private:
  std::shared_ptr<Reservation::Ledger> ledger_;
  std::int64_t budget_;
  std::function<void()> collect_;
  std::int64_t sinceCollect_ = 0;
  static inline std::int64_t lessonBudget_ = kDefaultBudget;
  static inline std::atomic<std::int64_t> total_{0};
};

}  // namespace com::vantrel::starter
