#pragma once
// The fleet as text for others: the Prometheus text exposition (version 0.0.4) and the
// JSON of the HTTP API. Pure functions of snapshots; any thread.

#include "mondevice.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <vector>

namespace rn38 {

inline constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

QByteArray metricsText(const std::vector<DeviceSnapshot> &devices);

QJsonObject deviceJson(const DeviceSnapshot &d);
QJsonObject devicesJson(const std::vector<DeviceSnapshot> &devices);

} // namespace rn38
