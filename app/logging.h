#pragma once
// The shell's one logging category: links refused, items not saved, helpers that did not start.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
