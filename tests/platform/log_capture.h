/*
 * Puts its own Qt message handler in place on construction and restores the previous one on
 * destruction. Messages are stored under a mutex, as Qt may call the handler from several threads,
 * and are not passed on. One static pointer leads the handler to its object, so captures must not
 * overlap.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the lines written through Qt's message system while it lives.
class LogCapture {
 public:
  LogCapture() {
    // Set before the handler is installed, so a message that arrives at once finds its capture.
    current_ = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  QStringList Lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
  }
  bool Contains(const QString& part) const {
    for (const QString& line : Lines())
      if (line.contains(part)) return true;
    return false;
  }

 private:
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!current_) return;
    QMutexLocker lock(&current_->mutex_);
    current_->lines_ << message;
  }

  static inline LogCapture* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable QMutex mutex_;
  QStringList lines_;
};
