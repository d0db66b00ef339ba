#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/date.h"

class LampView;
namespace calendarstore {
class Store;
}
namespace maps {
class MapService;
}
namespace panels {
class MapView;
}

// The date and time lines of a preview: `time` is nothing where the form leaves that line out.
struct PreviewDateLines {
  QString date;
  std::optional<QString> time;
  bool operator==(const PreviewDateLines&) const = default;
};
// `now` gives the current year, which the full-style date leaves out.
PreviewDateLines previewDateLines(foundation::Date start, foundation::Date end, bool allDay,
                                  foundation::Date now);

// One event or reminder of the store, named by its search item identifier, in a fixed form:
// title, location with a small map, date and time lines, recurrence, calendar with its
// account, and the item's link. It reads no setting and writes nothing; its store is its own.
class PreviewViewController : public QWidget {
  Q_OBJECT

 public:
  // Why a preview could not be shown, as the window says it.
  static QString notFoundText();
  static QString cannotReadText();

  // `root` empty: the user's store. `maps` none: no map.
  explicit PreviewViewController(const QString& root = {}, maps::MapService* maps = nullptr,
                                 QWidget* parent = nullptr);
  ~PreviewViewController() override;

  // Shows the item; `completion` runs on the main thread once the form is filled, or with
  // the text the window shows when the item cannot be shown. The store is read off the main
  // thread. Main thread.
  void preparePreview(const QString& identifier,
                      std::function<void(std::optional<QString> error)> completion);

  // The form's parts, for tests.
  QLabel* titleLabel() const { return title_; }
  QLabel* locationLabel() const { return location_; }
  panels::MapView* mapView() const { return mapView_; }
  QLabel* dateLabel() const { return date_; }
  QLabel* timeLabel() const { return time_; }
  QLabel* repeatLabel() const { return repeat_; }
  LampView* calendarLamp() const { return calendarLamp_; }
  QLabel* calendarLabel() const { return calendar_; }
  QLabel* urlLabel() const { return url_; }
  QLabel* messageLabel() const { return message_; }

 private:
  struct Shown;
  void clearForm();
  void fill(const Shown& shown);
  void showFailure(const QString& text);

  std::shared_ptr<calendarstore::Store> store_;
  QLabel* title_ = nullptr;
  QLabel* location_ = nullptr;
  panels::MapView* mapView_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* repeat_ = nullptr;
  LampView* calendarLamp_ = nullptr;
  QLabel* calendar_ = nullptr;
  QLabel* url_ = nullptr;
  QLabel* message_ = nullptr;
  quint64 request_ = 0;  // only the newest request fills the form
};
