#pragma once

#include <QLocale>
#include <QTimeZone>
#include <optional>

namespace foundation {

// A moment as seconds since 1970-01-01T00:00:00Z, as the platform counts it.
using Date = double;

// The one clock of the program. Tests pin "now", the time zone and the locale;
// everything that asks for them goes through here.
Date now();
void setNowForTesting(std::optional<Date> fixed);

QTimeZone currentTimeZone();
void setTimeZoneForTesting(std::optional<QTimeZone> zone);

QLocale currentLocale();
void setLocaleForTesting(std::optional<QLocale> locale);

// A copy of the zone that shares nothing with it (not even a reference count), made from its
// id; the zone itself when it has none. Threads that each keep one never contend over it.
QTimeZone unsharedCopy(const QTimeZone& zone);

// The calling thread's own copies of the two, without a copy's reference count; the
// values may change at the thread's next call of any of these.
const QTimeZone& currentTimeZoneOfThread();
const QLocale& currentLocaleOfThread();

// Conversions between Date and Qt's date-time in a zone.
QDateTime toDateTime(Date date, const QTimeZone& zone = currentTimeZone());
Date fromDateTime(const QDateTime& dateTime);

}  // namespace foundation
