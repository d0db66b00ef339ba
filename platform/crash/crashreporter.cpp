/*
 * Leaves a text report when the process dies from a fatal signal, and posts reports found in the
 * folder to an HTTP address. `start` fills the two static buffers first and installs the handlers
 * after, because `onFatalSignal` reads the file's path and opening lines from them. The report
 * file is created only in the handler, so a run that doesn't crash leaves none. A report left
 * behind is found through `pendingReports` at a later `start` and deleted once the server has
 * accepted it.
 */
#include "platform/crash/crashreporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <cstring>

namespace {

// Everything the handler needs is prepared beforehand: it may only make
// async-signal-safe calls.
char reportPath[4096];
char header[512];
std::atomic<bool> started{false};
const int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void writeText(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    // `write` may take only part of the text, so the loop goes on from where it stopped; an error
    // ends it, so the handler can't spin here.
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= size_t(n);
  }
}

// Fills the buffer from its end backwards, since the lowest digit comes first: 11 puts '1' at
// index 14, then '1' at 13, and the text starts there. Stopping at index 1 keeps a place for the
// sign.
void writeNumber(int fd, int number) {
  char digits[16];
  int i = sizeof digits - 1;
  digits[i] = '\0';
  bool negative = number < 0;
  unsigned value = negative ? unsigned(-number) : unsigned(number);
  do {
    digits[--i] = char('0' + value % 10);
    value /= 10;
  } while (value && i > 1);
  if (negative) digits[--i] = '-';
  writeText(fd, digits + i);
}

void onFatalSignal(int signal) {
  const int fd = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    writeText(fd, header);
    writeText(fd, "signal: ");
    writeNumber(fd, signal);
    writeText(fd, " (");
    writeText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    writeText(fd, ")\nbacktrace:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Writes straight to the descriptor; `backtrace_symbols` would allocate its result, which a
    // crashed heap may not survive.
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
  }
  // Let the default action end the process, so the exit status shows the signal.
  std::signal(signal, SIG_DFL);
  // The signal stays blocked while its own handler runs, so this one is delivered when the handler
  // returns.
  raise(signal);
}

void upload(const QString& folder, const crash::CrashReporter::Settings& settings) {
  const QUrl address(settings.uploadAddress);
  if (settings.secret.isEmpty() || !address.isValid() || address.isRelative()) return;
  static QNetworkAccessManager* network = new QNetworkAccessManager;
  for (const QString& path : crash::CrashReporter::pendingReports(folder)) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    request.setRawHeader("X-App-Secret", settings.secret.toUtf8());
    QNetworkReply* reply = network->post(request, file.readAll());
    // The reply finishes after the loop has moved on, so the path is captured by value.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, path] {
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // Any other outcome keeps the file for the next `start`; an answer without an HTTP status
      // reads as 0 and counts as failed.
      if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) QFile::remove(path);
    });
  }
}

}  // namespace

namespace crash {

QString CrashReporter::reportFolder() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + "/.local/state";
  return state + "/quenby/crashes";
}

void CrashReporter::start(const Settings& settings, const QString& folder) {
  QDir().mkpath(folder);
  const QByteArray path =
      QFile::encodeName(folder + QStringLiteral("/crash-%1-%2.txt")
                                     .arg(QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss"))
                                     .arg(QCoreApplication::applicationPid()));
  qstrncpy(reportPath, path.constData(), sizeof reportPath);
  const QByteArray text = QStringLiteral("program: %1\nversion: %2\nstarted: %3\n")
                              .arg(QCoreApplication::applicationName(), QString(QUENBY_VERSION),
                                   QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                              .toUtf8();
  qstrncpy(header, text.constData(), sizeof header);
  // The backtrace library loads lazily; load it now rather than in the handler.
  void* frame[1];
  backtrace(frame, 1);
  // Later calls only rewrite the buffers, which the installed handler reads when it runs.
  if (!started.exchange(true)) {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
  }
  upload(folder, settings);
}

bool CrashReporter::isStarted() { return started; }

QStringList CrashReporter::pendingReports(const QString& folder) {
  QStringList paths;
  // `QDir::Time` alone sorts newest first, hence `Reversed`.
  const QFileInfoList files =
      QDir(folder).entryInfoList({"crash-*.txt"}, QDir::Files, QDir::Time | QDir::Reversed);
  for (const QFileInfo& file : files) paths.append(file.absoluteFilePath());
  return paths;
}

}  // namespace crash
