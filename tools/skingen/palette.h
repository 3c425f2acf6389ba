// Colours and fonts of the default skin's painted art. The colours that the
// running program also uses (texts, displays, graph colours) live in the
// skin's layout file; these are the ones only bitmaps carry.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace pal {
inline const QColor base_top{0x17, 0x1a, 0x1e};
inline const QColor base_bottom{0x10, 0x12, 0x15};
inline const QColor panel_top{0x1f, 0x23, 0x29};
inline const QColor panel_bottom{0x1a, 0x1d, 0x22};
inline const QColor panel_edge{0x2c, 0x32, 0x3a};
inline const QColor section_fill{0x21, 0x26, 0x2c};
inline const QColor section_edge{0x31, 0x38, 0x41};
inline const QColor shadow{0x07, 0x08, 0x0a};
inline const QColor well{0x0a, 0x0c, 0x0f};
inline const QColor engrave{0x8d, 0x98, 0xa5};
inline const QColor engrave_dim{0x5f, 0x69, 0x74};
inline const QColor text{0xd6, 0xdd, 0xe5};
inline const QColor title{0xe9, 0xee, 0xf3};
inline const QColor wire{0x52, 0x5e, 0x6b};
inline const QColor accent{0x3c, 0xc8, 0xe8};
inline const QColor green{0x4c, 0xe0, 0x6e};
inline const QColor amber{0xff, 0xb0, 0x20};
inline const QColor red{0xff, 0x3b, 0x30};
inline const QColor violet{0xb0, 0x94, 0xff};
inline const QColor led_off{0x1b, 0x20, 0x26};
} // namespace pal

// DejaVu is what the tests and the reference pictures use, so the art is
// stable from machine to machine.
inline QFont artFont(int pixelSize, bool bold = false, bool condensed = true)
{
    QFont f(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
