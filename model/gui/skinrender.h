// Offscreen picture of a skin as the program shows it: the background, the
// main block and one processing block, with every control at the processor's
// default settings and steady demo readings on meters and graphs. Used by
// the skinshot tool and the skin tests. GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Processing block names, in the program's group order after "main":
// input, filter, expander, de-esser, parametric, compressor, mblimiter,
// output, system.
QStringList skinBlockNames();

// Renders `folder` with the block `block` (one of skinBlockNames()) on the
// panel, at `ratio` device pixels per skin pixel (the picture's
// devicePixelRatio; @2x pictures above 1). A null image and `error` when the
// skin does not load.
QImage renderSkin(const QString &folder, const QString &block, QString *error = nullptr, qreal ratio = 1.0);
