/*
 * Answers with an empty list, whatever item or root is given.
 */
#include "model/recordattachments.h"

QStringList recordAttachments(const calendarstore::Event*, const calendarstore::Reminder*,
                              const std::optional<QString>&) {
  return {};
}
