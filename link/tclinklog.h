// Logging category of the link core (transport, meter receiver): "rn38.link".
// Quiet by default: nothing is logged on a per-packet path.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
