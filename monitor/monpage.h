#pragma once
// The fleet page served at "/": one card per processor with its state, preset, level
// bars and raised alarms, updating itself from /api/v1/devices every second. One
// self-contained document (no external assets); works on a phone. Any thread.

#include <QByteArray>

namespace rn38 {

QByteArray fleetPageHtml();

} // namespace rn38
