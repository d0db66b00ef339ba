/*
 * Replaces each unwanted UTF-16 unit by one space, so the length stays: CR LF between two words
 * becomes two spaces.
 */
#include "platform/foundation/oneline.h"

namespace foundation {
namespace {

bool breaksOneLine(char16_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString oneLine(const QString& name) {
  QString shown = name;
  for (QChar& c : shown)
    if (breaksOneLine(c.unicode())) c = QChar(u' ');
  return shown;
}

}  // namespace foundation
