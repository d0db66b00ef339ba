#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>
#include <optional>

#include "platform/foundation/date.h"

namespace notifications {

using foundation::Date;

// What a notification plays when it is shown.
struct Sound {
  enum class Kind { Default, Named };
  Kind kind = Kind::Default;
  QString name;  // a bundled sound, played by the program itself

  static Sound defaultSound() { return {}; }
  static Sound named(QString name) { return {Kind::Named, std::move(name)}; }
  bool operator==(const Sound&) const = default;
};

struct Content {
  QString title;
  QString subtitle;
  QString body;
  std::optional<Sound> sound;  // none: silent
  QString categoryIdentifier;
  QVariantMap userInfo;  // property-list values only, so they persist with their types
  bool operator==(const Content&) const = default;
};

// When a request fires: a wall-clock moment, or an interval after the request was added.
struct Trigger {
  enum class Kind { Calendar, TimeInterval };
  Kind kind = Kind::Calendar;
  // Calendar: the fields of the moment, read in `timeZone`; an invalid zone means the
  // user's zone at the time of firing, so a trip abroad moves the alarm with the clock.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  QTimeZone timeZone;
  double interval = 0;  // TimeInterval: seconds

  static Trigger calendar(int year, int month, int day, int hour, int minute, int second = 0,
                          QTimeZone zone = {});
  static Trigger timeInterval(double seconds);
  // The moment of a calendar trigger now; nothing when its fields form no date.
  std::optional<Date> calendarDate() const;
  bool operator==(const Trigger&) const = default;
};

struct Request {
  QString identifier;
  Content content;
  Trigger trigger;
  bool operator==(const Request&) const = default;
};

struct Action {
  QString identifier;
  QString title;
};

struct Category {
  enum Option { None = 0, CustomDismissAction = 1 };
  QString identifier;
  QList<Action> actions;
  int options = None;  // with CustomDismissAction a dismissal is reported as a response
};

struct DeliveredNotification {
  Request request;
  Date date = 0;
};

struct Response {
  // The user clicked the notification itself.
  static constexpr const char* defaultActionIdentifier = "default";
  // The user closed it, reported only for categories with CustomDismissAction.
  static constexpr const char* dismissActionIdentifier = "dismiss";
  QString actionIdentifier;
  DeliveredNotification notification;
};

// The stored forms, for the centre's state file.
QJsonObject toJson(const Request& request);
std::optional<Request> requestFromJson(const QJsonObject& json);
QJsonObject toJson(const Category& category);
std::optional<Category> categoryFromJson(const QJsonObject& json);

}  // namespace notifications
