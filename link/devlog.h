// Logging category of the device side of the link (device list, downloader, boot server):
// "rn38.link.devices", apart from the link core's "rn38.link".
// Quiet by default: warnings and above only.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLinkDev)
