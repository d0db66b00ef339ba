#pragma once
// The preferences' one logging category: the window, its panes and what they could not do.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPreferences)
