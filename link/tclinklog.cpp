/*
 * Defines the link core's logging category, showing warnings and above by default.
 */
#include "tclinklog.h"

Q_LOGGING_CATEGORY(lcLink, "rn38.link", QtWarningMsg)
