/*
 * Fetches a version feed, picks the highest version it lists and reports by signal how that
 * compares with the running one. Direct calls and the daily timer take the same path:
 * checkForUpdates starts a request, and feedArrived parses the reply and emits one of the three
 * signals. An empty feed_ stands for no usable address and stops a check before any request, so
 * the address has to be set before automatic checks are turned on.
 */
#include "platform/updates/updater.h"

#include <QNetworkReply>
#include <QTimer>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {

constexpr int kDayMs = 24 * 60 * 60 * 1000;
constexpr qint64 kMaxFeed = 1024 * 1024;
// A feed that does not arrive in time counts as a failed check.
constexpr int kFeedDeadlineMs = 30 * 1000;

}  // namespace

namespace updates {

Updater::Updater(QObject* parent) : QObject(parent) {
  // A redirect from https to plain http is refused and ends as a failed check.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void Updater::setFeedAddress(const QString& address) {
  const QUrl url(address.trimmed());
  feed_ = url.isValid() && (url.scheme() == "https" || url.scheme() == "http" || url.scheme() == "file")
              ? url
              : QUrl();
}

void Updater::setAutomaticallyChecksForUpdates(bool automatic) {
  if (!automatic) {
    delete daily_;
    daily_ = nullptr;
    return;
  }
  if (feed_.isEmpty()) return;
  if (!daily_) {
    daily_ = new QTimer(this);
    daily_->setInterval(kDayMs);
    connect(daily_, &QTimer::timeout, this, &Updater::checkForUpdates);
    daily_->start();
  }
  checkForUpdates();
}

bool Updater::checkForUpdates() {
  if (feed_.isEmpty()) return false;
  QNetworkReply* reply = network_.get(QNetworkRequest(feed_));
  // With the reply as context the timer goes when the reply does, so it cannot touch a deleted
  // one. abort() also emits finished, so a timeout reaches feedArrived as an error.
  QTimer::singleShot(kFeedDeadlineMs, reply, [reply] { reply->abort(); });
  // A feed larger than any real one is not read to its end.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxFeed) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { feedArrived(reply); });
  return true;
}

int Updater::compareVersions(const QString& a, const QString& b) {
  // compare promises only a sign, so the result is clamped to -1, 0 or 1.
  return qBound(-1, QVersionNumber::compare(QVersionNumber::fromString(a), QVersionNumber::fromString(b)), 1);
}

void Updater::feedArrived(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    Q_EMIT checkFailed(reply->errorString());
    return;
  }
  QXmlStreamReader xml(reply->read(kMaxFeed));
  QString best;
  QUrl bestPage;
  QString title;
  QString link;
  bool inItem = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("item")) {
        inItem = true;
        title.clear();
        link.clear();
      } else if (inItem && xml.name() == QLatin1String("title")) {
        title = xml.readElementText().trimmed();
      } else if (inItem && xml.name() == QLatin1String("link")) {
        link = xml.readElementText().trimmed();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
      inItem = false;
      // Titles that do not start with a number are skipped. Of 0.9, 0.10 and 0.2, 0.10 is kept; on
      // a tie the earlier item stays.
      if (!QVersionNumber::fromString(title).isNull() &&
          (best.isEmpty() || compareVersions(title, best) > 0)) {
        best = title;
        bestPage = QUrl(link);
      }
    }
  }
  // A parse error fails the whole check, even if versions were read before it.
  if (xml.hasError()) {
    Q_EMIT checkFailed(xml.errorString());
    return;
  }
  if (!best.isEmpty() && compareVersions(best, current_) > 0)
    Q_EMIT updateAvailable(best, bestPage);
  else
    Q_EMIT upToDate();
}

}  // namespace updates
