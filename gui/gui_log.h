// Logging category of the skin toolkit ("rn38.skin"), quiet by default.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSkin)
