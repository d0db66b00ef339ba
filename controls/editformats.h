#pragma once

#include <QLocale>
#include <QString>

// The formats of the fields where a date or a time is typed, in the user's locale, as the
// program's ICU texts show dates and times elsewhere (a 12-hour clock where the locale has
// one). Years have four digits, so a typed year is never read in the wrong century.
namespace editformats {

QString dateFormat();
QString timeFormat();
// The locale whose AM and PM texts the time format's sections use.
QLocale locale();

// An ICU pattern as the QDateTimeEdit format of the same fields; fields an edit cannot hold
// (eras, weekdays) are left out.
QString fromIcuPattern(const QString& pattern);

}  // namespace editformats
