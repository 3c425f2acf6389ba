#include "gui_image.h"

#include <QBitmap>
#include <QPainter>

tcGuiImage::tcGuiImage(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_IMAGE, index)
{
    m_w = m_h = 20;
}

tcGuiObject *tcGuiImage::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiImage(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_file = m_file;
    o->m_pixmap = m_pixmap;
    o->m_sections = m_sections;
    o->m_trans = m_trans;
    o->m_trans_color = m_trans_color;
    o->m_loaded = m_loaded;
    return o;
}

void tcGuiImage::prepare()
{
    if (!m_loaded) {
        m_loaded = true;
        QPixmap pm;
        if (!m_file.isEmpty())
            pm.load(m_file);
        if (!pm.isNull() && m_trans)
            pm.setMask(pm.createMaskFromColor(QColor::fromRgba(m_trans_color), Qt::MaskInColor));
        if (pm.isNull()) {
            m_pixmap = QPixmap();
            m_w = m_h = 20;
        } else {
            m_pixmap = pm;
            m_w = pm.width();
            m_h = pm.height();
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

void tcGuiImage::draw_frame(QPainter &p, int n, int x, int y) const
{
    if (m_pixmap.isNull() || n < 0 || n >= m_sections) {
        draw_placeholder(p, x, y);
        return;
    }
    const int fw = frame_width();
    p.drawPixmap(x, y, m_pixmap, n * fw, 0, fw, m_h);
}

void tcGuiImage::draw_frame_scaled(QPainter &p, int n, const QRect &target) const
{
    if (m_pixmap.isNull() || n < 0 || n >= m_sections) {
        draw_placeholder(p, target.x(), target.y());
        return;
    }
    const int fw = frame_width();
    p.drawPixmap(target, m_pixmap, QRect(n * fw, 0, fw, m_h));
}

void tcGuiImage::draw_frame_part(QPainter &p, int n, const QRect &src, QPoint dst) const
{
    if (m_pixmap.isNull() || n < 0 || n >= m_sections) {
        draw_placeholder(p, dst.x(), dst.y());
        return;
    }
    const QRect frame(n * frame_width(), 0, frame_width(), m_h);
    const QRect s = src.translated(frame.topLeft()).intersected(frame);
    if (!s.isEmpty())
        p.drawPixmap(dst, m_pixmap, s);
}

void tcGuiImage::draw_scaled(QPainter &p, const QRect &target) const
{
    if (m_pixmap.isNull()) {
        draw_placeholder(p, target.x(), target.y());
        return;
    }
    p.drawPixmap(target, m_pixmap);
}

void tcGuiImage::paint(QPainter &p)
{
    if (m_pixmap.isNull())
        draw_placeholder(p, m_x, m_y);
    else
        p.drawPixmap(m_x, m_y, m_pixmap);
}
