#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace updates {

// Looks for a newer version in a feed whose address is a setting. Without an
// address nothing is checked: the package manager brings updates.
//
// The feed is RSS 2.0; each item's <title> is a version ("0.2.0"), its <link>
// the page that offers it. The highest version above the running one counts.
class Updater : public QObject {
  Q_OBJECT

 public:
  explicit Updater(QObject* parent = nullptr);

  void setFeedAddress(const QString& address);
  QString feedAddress() const { return feed_.toString(); }
  void setCurrentVersion(const QString& version) { current_ = version; }

  // Checks once now and then once a day, while there is a feed address.
  void setAutomaticallyChecksForUpdates(bool automatic);
  // Checks once; false when there is no feed to check.
  bool checkForUpdates();

  // -1, 0 or 1, comparing dotted numbers ("0.10" is above "0.9").
  static int compareVersions(const QString& a, const QString& b);

 Q_SIGNALS:
  void updateAvailable(const QString& version, const QUrl& page);
  void upToDate();
  void checkFailed(const QString& error);

 private:
  void feedArrived(QNetworkReply* reply);

  QUrl feed_;
  QString current_ = QStringLiteral(QUENBY_VERSION);
  QNetworkAccessManager network_;
  QTimer* daily_ = nullptr;
};

}  // namespace updates
