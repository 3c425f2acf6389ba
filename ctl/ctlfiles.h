#pragma once
// Reading the files named on rn38ctl's command line. Only regular files are read: a FIFO,
// device, socket or folder is refused before anything could block on it. Any thread.

#include <QByteArray>
#include <QString>

#include <optional>

// Largest preset file or backup listing read (both are a few kilobytes).
inline constexpr qint64 kCtlMaxSmallFile = 1024 * 1024;

// Opens `path` without blocking and checks that it is a regular file of at most
// `maxBytes`; nullopt with `error` set otherwise ("... is not a regular file").
// With `contents`, the whole file is read into it.
std::optional<qint64> checkRegularFile(const QString &path, qint64 maxBytes, QString *error,
                                       QByteArray *contents = nullptr);

// checkRegularFile with the contents.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *error);
