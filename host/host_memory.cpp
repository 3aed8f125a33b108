#include "host/host_memory.h"

#include <stdexcept>

namespace com::vantrel::starter {

// Textures may be let go on the render thread, hence the atomics.
struct HostMemory::Reservation::Ledger {
  std::atomic<std::int64_t> used{0};
};

namespace {
QString MiB(std::int64_t bytes) { return QString::number(double(bytes) / double(HostMemory::kMiB), 'f', 1) + " MiB"; }
}  // namespace

HostMemory::Reservation& HostMemory::Reservation::operator=(Reservation&& o) noexcept {
  if (this != &o) {
    Release();
    ledger_ = std::move(o.ledger_);
    bytes_ = o.bytes_;
    o.bytes_ = 0;
  }
  return *this;
}

void HostMemory::Reservation::Release() {
  if (ledger_ && bytes_ > 0) {
    ledger_->used -= bytes_;
    total_ -= bytes_;
  }
  ledger_.reset();
  bytes_ = 0;
}

HostMemory::HostMemory(std::int64_t budget, std::function<void()> collect)
    : ledger_(std::make_shared<Reservation::Ledger>()), budget_(budget), collect_(std::move(collect)) {}

std::int64_t HostMemory::used() const { return ledger_->used.load(); }

HostMemory::Reservation HostMemory::Reserve(std::int64_t bytes, const QString& what) {
  if (bytes < 0) throw std::invalid_argument("a negative size for " + what.toStdString());
  // What the collector finds is given back once the event loop deletes it: after this call, so
  // ask early, each time a quarter of the budget has gone out since the last collection.
  sinceCollect_ += bytes;
  if (collect_ && (sinceCollect_ > budget_ / 4 || used() + bytes > budget_)) {
    sinceCollect_ = 0;
    collect_();
  }
  if (bytes > budget_ - used())
    throw std::length_error(QStringLiteral("host memory budget of %1 for this lesson is used up: %2 needs %3, %4 is held")
                                .arg(MiB(budget_), what, MiB(bytes), MiB(used()))
                                .toStdString());
  ledger_->used += bytes;
  total_ += bytes;
  return Reservation(ledger_, bytes);
}

}  // namespace com::vantrel::starter
