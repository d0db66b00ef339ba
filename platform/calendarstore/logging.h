#pragma once
// The store's one logging category: files skipped, writes that failed, folders it cannot watch.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCalendarStore)
