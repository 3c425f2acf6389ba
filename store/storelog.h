// The logging category of the preset store ("rn38.store"), quiet by default.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)
