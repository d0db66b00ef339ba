#pragma once

#include <QLocale>
#include <QTimeZone>
#include <string>

// What the foundation's ICU code shares; kept free of ICU headers so it can
// sit in front of them.
namespace foundation::icusupport {

// The ICU locale id for a Qt locale, pinned to the Gregorian calendar that
// Calendar computes in.
std::string localeId(const QLocale& locale);

}  // namespace foundation::icusupport
