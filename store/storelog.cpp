/*
 * Defines the store's logging category; messages below warning are off by default.
 */
#include "storelog.h"

Q_LOGGING_CATEGORY(lcStore, "rn38.store", QtWarningMsg)
