/*
 * Defines the editors' logging category; by default it passes warnings and above.
 */
#include "editors/panels/logging.h"

Q_LOGGING_CATEGORY(lcEditors, "quenby.editors", QtWarningMsg)
