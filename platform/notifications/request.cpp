/*
 * Turns requests and categories into JSON for the state file and back, and builds the triggers of
 * a request. The readers mirror the writers but check more: a missing identifier or a part that
 * cannot be understood gives nothing, so a caller can skip that one entry and keep the others. The
 * kind of a trigger is not written as such; the field "interval" marks one kind and "date" the
 * other. Calendar fields are stored as they stand, and are tested only when the moment is worked
 * out.
 */
#include "platform/notifications/request.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "platform/foundation/calendar.h"
#include "platform/foundation/propertylist.h"

namespace notifications {
namespace {

// A century: a longer interval comes from a damaged file, and would not fit the timer.
constexpr double kLongestInterval = 100.0 * 366 * 86400;

QJsonObject toJson(const Content& content) {
  QJsonObject json{
      {"title", content.title},
      {"subtitle", content.subtitle},
      {"body", content.body},
      {"category", content.categoryIdentifier},
      {"userInfo", foundation::propertylist::encode(foundation::propertylist::normalized(content.userInfo))}};
  // No "sound" field means silent, an empty one the default sound, other text the name of a sound;
  // contentFromJson() tells the three apart by this.
  if (content.sound) {
    json.insert("sound", content.sound->kind == Sound::Kind::Named ? content.sound->name : QString());
  }
  return json;
}

std::optional<Content> contentFromJson(const QJsonObject& json) {
  Content content;
  content.title = json.value("title").toString();
  content.subtitle = json.value("subtitle").toString();
  content.body = json.value("body").toString();
  content.categoryIdentifier = json.value("category").toString();
  if (json.contains("sound")) {
    const QString name = json.value("sound").toString();
    content.sound = name.isEmpty() ? Sound::defaultSound() : Sound::named(name);
  }
  const auto userInfo = foundation::propertylist::decode(json.value("userInfo"));
  // Missing texts read as empty, but user info that does not decode to a map rejects the content,
  // so that a request does not come back with its data quietly lost.
  if (!userInfo || userInfo->typeId() != QMetaType::QVariantMap) return std::nullopt;
  content.userInfo = userInfo->toMap();
  return content;
}

}  // namespace

Trigger Trigger::calendar(int year, int month, int day, int hour, int minute, int second, QTimeZone zone) {
  Trigger trigger;
  trigger.year = year;
  trigger.month = month;
  trigger.day = day;
  trigger.hour = hour;
  trigger.minute = minute;
  trigger.second = second;
  trigger.timeZone = std::move(zone);
  return trigger;
}

Trigger Trigger::timeInterval(double seconds) {
  Trigger trigger;
  trigger.kind = Kind::TimeInterval;
  trigger.interval = seconds;
  return trigger;
}

std::optional<Date> Trigger::calendarDate() const {
  // The zero fields of a default trigger, 31 February and 24:00:00 all fail here; deliverDue()
  // then drops the request.
  if (kind != Kind::Calendar || !QDate(year, month, day).isValid() ||
      !QTime(hour, minute, second).isValid()) {
    return std::nullopt;
  }
  foundation::Calendar calendar = foundation::Calendar::current();
  // Without a zone of its own the moment is read in the current calendar's zone, so the same
  // fields can give another moment on a later call.
  if (timeZone.isValid()) calendar.setTimeZone(timeZone);
  // A wall-clock time the clocks skip fires when they have jumped, never not at all.
  return calendar.date({year, month, day, hour, minute, second});
}

QJsonObject toJson(const Request& request) {
  QJsonObject trigger;
  if (request.trigger.kind == Trigger::Kind::TimeInterval) {
    trigger.insert("interval", request.trigger.interval);
  } else {
    const Trigger& t = request.trigger;
    trigger.insert("date", QJsonArray{t.year, t.month, t.day, t.hour, t.minute, t.second});
    if (t.timeZone.isValid()) trigger.insert("zone", QString::fromUtf8(t.timeZone.id()));
  }
  return {{"identifier", request.identifier}, {"content", toJson(request.content)}, {"trigger", trigger}};
}

std::optional<Request> requestFromJson(const QJsonObject& json) {
  Request request;
  request.identifier = json.value("identifier").toString();
  const auto content = contentFromJson(json.value("content").toObject());
  if (request.identifier.isEmpty() || !content) return std::nullopt;
  request.content = *content;
  const QJsonObject trigger = json.value("trigger").toObject();
  if (trigger.contains("interval")) {
    const double interval = trigger.value("interval").toDouble();
    // std::clamp passes a NaN through, since each comparison with it is false, so it is turned
    // away first. After that -5 becomes 0 and 1e12 becomes 3162240000.
    if (std::isnan(interval)) return std::nullopt;
    request.trigger = Trigger::timeInterval(std::clamp(interval, 0.0, kLongestInterval));
    return request;
  }
  const QJsonArray f = trigger.value("date").toArray();
  if (f.size() != 6) return std::nullopt;
  QTimeZone zone;
  if (trigger.contains("zone")) {
    zone = QTimeZone(trigger.value("zone").toString().toUtf8());
    // An unknown zone must not be kept as an invalid one: that would turn a fixed moment into one
    // that follows the user's zone.
    if (!zone.isValid()) return std::nullopt;
  }
  request.trigger = Trigger::calendar(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt(),
                                      f[5].toInt(), zone);
  return request;
}

QJsonObject toJson(const Category& category) {
  QJsonArray actions;
  for (const Action& action : category.actions) {
    actions.append(QJsonObject{{"identifier", action.identifier}, {"title", action.title}});
  }
  return {{"identifier", category.identifier}, {"actions", actions}, {"options", category.options}};
}

std::optional<Category> categoryFromJson(const QJsonObject& json) {
  Category category;
  category.identifier = json.value("identifier").toString();
  category.options = json.value("options").toInt();
  if (category.identifier.isEmpty()) return std::nullopt;
  for (const QJsonValue& value : json.value("actions").toArray()) {
    const QJsonObject action = value.toObject();
    // One action without an identifier rejects the whole category, as a click is matched to its
    // action by identifier alone.
    if (action.value("identifier").toString().isEmpty()) return std::nullopt;
    category.actions.append({action.value("identifier").toString(), action.value("title").toString()});
  }
  return category;
}

}  // namespace notifications
