// Panel art of the default skin: the whole-window background (BKGRND) and one
// background per processing block, painted from the layout's regions.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class tcSkinLayout;

namespace art {

// The window background: every region of panel "MAIN".
QImage mainBackground(const tcSkinLayout &layout, QSize size);

// A block's background: the panel face covering `panel` (window coordinates)
// with the block's title strip and every region of `block`.
QImage blockBackground(const tcSkinLayout &layout, const QString &block, const QRect &panel);

} // namespace art
