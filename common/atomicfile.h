// Whole-file replacement that never leaves a truncated or half-written file behind: the
// bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is then renamed over the target. Used by the settings file and the preset store.
// Any thread; callers must not write the same path from two threads at once.
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` ("\n" line ends; converted to the platform's
// text line end). Returns false when any step fails; the old file (if any) is then
// untouched and no temporary file is left.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);
