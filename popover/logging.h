#pragma once
// The popover's one logging category: writes, shares and sheets that failed.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPopover)
