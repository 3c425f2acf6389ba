/*
 * Loads a picture file and its optional double-density twin once, keeps the encoded bytes, and
 * draws whole pictures or equal-width frames of a horizontal strip. prepare reads and decodes the
 * 1x file and takes the object's size from it. It keeps the @2x bytes only when they measure
 * exactly twice that size, and reload then picks which bytes to decode for the bench's pixel
 * ratio. Every drawing call turns skin-pixel rectangles into the chosen pixmap's device pixels,
 * and draws a placeholder when there is no picture or the frame number is out of range.
 */
#include "gui_image.h"

#include "tcbench.h"

#include <QBitmap>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

tcGuiImage::tcGuiImage(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_IMAGE, index)
{
    m_w = m_h = 20;
}

tcGuiObject *tcGuiImage::clone(tcBenchMaster *owner) const
{
    // The clone copies the loaded flag and the encoded bytes, so its prepare never reads the file
    // again.
    auto *o = new tcGuiImage(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_file = m_file;
    o->m_pixmap = m_pixmap;
    o->m_sections = m_sections;
    o->m_trans = m_trans;
    o->m_trans_color = m_trans_color;
    o->m_loaded = m_loaded;
    o->m_data = m_data;
    o->m_data_2x = m_data_2x;
    return o;
}

QString tcGuiImage::double_density_path(const QString &file)
{
    const QFileInfo fi(file);
    const QString suffix = fi.suffix();
    const QString base = suffix.isEmpty() ? fi.fileName() : fi.fileName().chopped(suffix.size() + 1);
    return fi.dir().filePath(suffix.isEmpty() ? base + QStringLiteral("@2x") : base + QStringLiteral("@2x.") + suffix);
}

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An empty path or a file that fails to open yields empty bytes, which later code treats as no
    // picture.
    return !path.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSize pictureSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // Asks the reader for the size alone. An undecodable picture gives an invalid size, which
    // never equals twice a real one.
    return reader.size();
}

} // namespace

QPixmap tcGuiImage::decode(const QByteArray &data) const
{
    QPixmap pm;
    if (!data.isEmpty())
        pm.loadFromData(data);
    // Pixels of exactly m_trans_color become transparent through a mask.
    if (!pm.isNull() && m_trans)
        pm.setMask(pm.createMaskFromColor(QColor::fromRgba(m_trans_color), Qt::MaskInColor));
    return pm;
}

void tcGuiImage::reload()
{
    // There is nothing to choose before prepare has read a picture.
    if (!m_loaded || m_w <= 0 || m_data.isEmpty())
        return;
    const bool want_2x = !m_data_2x.isEmpty() && m_owner && m_owner->pixel_ratio() > 1.0;
    // The pixmap already has the wanted density, so it is kept as it is.
    if (want_2x == is_double_density() && !m_pixmap.isNull())
        return;
    QPixmap pm = decode(want_2x ? m_data_2x : m_data);
    // A @2x picture is drawn at device pixel ratio 2, so it covers the same skin area as the 1x
    // one. If it does not come out at exactly twice the size, the 1x bytes are used instead.
    if (want_2x && pm.size() != QSize(2 * m_w, 2 * m_h))
        pm = decode(m_data); // the @2x file did not decode after all
    else if (want_2x)
        pm.setDevicePixelRatio(2.0);
    // A failed decode keeps the previous pixmap.
    if (!pm.isNull())
        m_pixmap = pm;
}

void tcGuiImage::prepare()
{
    if (!m_loaded) {
        m_loaded = true;
        // The file is read only here; reload works from these bytes.
        m_data = readFile(m_file);
        const QPixmap pm = decode(m_data);
        if (pm.isNull()) {
            m_data.clear();
            m_pixmap = QPixmap();
            // A missing or undecodable file leaves no bytes, a null pixmap and a 20 x 20 box.
            // reload then does nothing and paint draws the placeholder.
            m_w = m_h = 20;
        } else {
            m_pixmap = pm;
            m_w = pm.width();
            m_h = pm.height();
            // The double-density picture only where it is exactly twice the
            // size: every object's geometry comes from the 1x picture.
            m_data_2x = readFile(double_density_path(m_file));
            if (!m_data_2x.isEmpty() && pictureSize(m_data_2x) != 2 * pm.size())
                m_data_2x.clear();
            reload();
        }
    }
    m_box = guiBox(m_x, m_y, m_w, m_h);
    m_text_box = m_box;
    m_ready = true;
}

void tcGuiImage::draw_placeholder(QPainter &p, int x, int y)
{
    p.save();
    p.fillRect(x, y, 16, 16, Qt::white);
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(x, y, 15, 15);
    p.drawLine(x, y, x + 15, y + 15);
    p.drawLine(x + 15, y, x, y + 15);
    p.restore();
}

namespace {
// A picture at the painter's density is copied pixel for pixel (the fast
// path); any other is scaled smoothly. Each drawing sets what it needs.
void setSampling(QPainter &p, const QPixmap &pm)
{
    // The painter's device ratio is compared with the picture's, and the hint is set only when it
    // differs from the current one.
    const bool smooth = !qFuzzyCompare(guiPaintRatio(p), pm.devicePixelRatio());
    if (p.testRenderHint(QPainter::SmoothPixmapTransform) != smooth)
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}
} // namespace

QRectF tcGuiImage::source(const QRect &r) const
{
    const qreal d = m_pixmap.devicePixelRatio();
    // For a 2x picture, frame 1 of a strip with 20-pixel frames, (20, 0, 20, h), becomes (40, 0,
    // 40, 2h).
    return QRectF(r.x() * d, r.y() * d, r.width() * d, r.height() * d);
}

void tcGuiImage::draw_frame(QPainter &p, int n, int x, int y) const
{
    // Negative or too-large frame numbers draw the placeholder at the target corner instead.
    if (m_pixmap.isNull() || n < 0 || n >= m_sections) {
        draw_placeholder(p, x, y);
        return;
    }
    // frame_width() divides the 1x width by the section count with integer division, so any
    // leftover columns at the right end are never drawn.
    const int fw = frame_width();
    setSampling(p, m_pixmap);
    p.drawPixmap(QRectF(x, y, fw, m_h), m_pixmap, source(QRect(n * fw, 0, fw, m_h)));
}

void tcGuiImage::draw_frame_scaled(QPainter &p, int n, const QRect &target) const
{
    if (m_pixmap.isNull() || n < 0 || n >= m_sections) {
        draw_placeholder(p, target.x(), target.y());
        return;
    }
    const int fw = frame_width();
    setSampling(p, m_pixmap);
    p.drawPixmap(QRectF(target), m_pixmap, source(QRect(n * fw, 0, fw, m_h)));
}

void tcGuiImage::draw_frame_part(QPainter &p, int n, const QRect &src, QPoint dst) const
{
    if (m_pixmap.isNull() || n < 0 || n >= m_sections) {
        draw_placeholder(p, dst.x(), dst.y());
        return;
    }
    const QRect frame(n * frame_width(), 0, frame_width(), m_h);
    // src is shifted into the strip and cut to the frame, so it never reaches into a neighbouring
    // frame; an empty result draws nothing.
    const QRect s = src.translated(frame.topLeft()).intersected(frame);
    if (!s.isEmpty()) {
        setSampling(p, m_pixmap);
        p.drawPixmap(QRectF(QPointF(dst), QSizeF(s.size())), m_pixmap, source(s));
    }
}

void tcGuiImage::draw_scaled(QPainter &p, const QRect &target) const
{
    if (m_pixmap.isNull()) {
        draw_placeholder(p, target.x(), target.y());
        return;
    }
    setSampling(p, m_pixmap);
    // The whole pixmap, in device pixels, is scaled into target.
    p.drawPixmap(QRectF(target), m_pixmap, QRectF(m_pixmap.rect()));
}

void tcGuiImage::paint(QPainter &p)
{
    if (m_pixmap.isNull()) {
        draw_placeholder(p, m_x, m_y);
        return;
    }
    setSampling(p, m_pixmap);
    p.drawPixmap(QRectF(m_x, m_y, m_w, m_h), m_pixmap, QRectF(m_pixmap.rect()));
}
