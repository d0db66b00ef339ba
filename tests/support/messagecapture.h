/*
 * Swaps in a Qt message handler for the life of an object and keeps the text of messages that are
 * neither debug nor info. Qt takes a plain function as handler, so it finds the object through a
 * static atomic pointer, which allows one live capture at a time. Kept messages are not passed on
 * to the previous handler.
 */
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <atomic>

namespace testsupport {

// Collects the warnings logged while it lives (from any thread), so a test can
// check that bad input was reported.
class ScopedMessageCapture {
 public:
  ScopedMessageCapture() {
    // Set before the handler is installed, so that its first message already finds the object.
    instance() = this;
    previous_ = qInstallMessageHandler(&ScopedMessageCapture::handle);
  }
  ~ScopedMessageCapture() {
    qInstallMessageHandler(previous_);
    instance() = nullptr;
  }
  QStringList warnings() const {
    QMutexLocker lock(&mutex_);
    return warnings_;
  }
  bool contains(const QString& text) const {
    const QStringList all = warnings();
    return std::any_of(all.begin(), all.end(), [&](const QString& w) { return w.contains(text); });
  }

 private:
  static std::atomic<ScopedMessageCapture*>& instance() {
    static std::atomic<ScopedMessageCapture*> current{nullptr};
    return current;
  }
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    ScopedMessageCapture* self = instance();
    if (!self || type == QtDebugMsg || type == QtInfoMsg) return;
    QMutexLocker lock(&self->mutex_);
    self->warnings_.append(message);
  }

  QtMessageHandler previous_ = nullptr;
  mutable QMutex mutex_;
  QStringList warnings_;
};

}  // namespace testsupport
