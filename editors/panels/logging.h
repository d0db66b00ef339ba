#pragma once
// The editors' one logging category: the event and reminder pages and their panels.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEditors)
