#pragma once
// Drives a test engine against real I/O: Qt's event loop (network replies, queued results) and the
// frame loop, until a condition holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "engine/core/engine.h"

namespace pelmora::test {

// Runs both loops until done() holds; false after ms milliseconds.
inline bool PumpUntil(engine::Engine& engine, const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    engine.Tick(1.f / 60);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace pelmora::test
