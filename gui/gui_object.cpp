/*
 * Provides what every skin object shares: visibility, hover state, caption layout and drawing,
 * default font lookup and repaint requests through the owning bench. Repaints cover update_rect,
 * the union of the box and the text box. layout_text keeps that text box matching what draw_text
 * draws, so set_text repaints the old box, relays out and repaints the new one. Also defines the
 * string hash, the font record setters, the logging category and the painter ratio helper.
 */
#include "gui_object.h"
#include "gui_image.h"

#include "gui_log.h"
#include "tcbench.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintDevice>
#include <QTransform>
#include <cmath>

Q_LOGGING_CATEGORY(lcSkin, "rn38.skin", QtWarningMsg)

void tcString::set(std::string_view s)
{
    m_buf.assign(s);
    // Sum of signed bytes: "ab" hashes to 97 + 98 = 195, and bytes above 127 subtract.
    int h = 0;
    for (char c : m_buf)
        h += static_cast<signed char>(c);
    m_hash = h;
}

void tcFontRecord::set_size(int n)
{
    size = n;
    // Size 14 gives pixel size 11, and anything below 8 gives 5; size keeps the value as given.
    font.setPixelSize(std::max(n, 8) - 3);
}

void tcFontRecord::set_bold(bool bold) { font.setWeight(bold ? QFont::Bold : QFont::Normal); }
void tcFontRecord::set_italic(bool it) { font.setItalic(it); }

void tcFontRecord::set_face(const QString &f)
{
    face = f;
    font.setFamily(f);
}

tcGuiObject::tcGuiObject(tcBenchMaster *owner, std::string_view id, int kind, int index)
    : m_kind(kind), m_owner(owner), m_id(id), m_index(index)
{}

tcGuiObject::~tcGuiObject() = default;

void tcGuiObject::show(bool on)
{
    if (!on) {
        hide();
        return;
    }
    if (!m_visible) {
        m_visible = true;
        repaint();
    }
}

void tcGuiObject::hide()
{
    if (m_visible) {
        m_visible = false;
        repaint();
    }
}

void tcGuiObject::set_text(const char *text)
{
    // A null text counts as empty; unchanged text returns without repainting.
    const std::string_view t = text ? text : "";
    if (m_text == t)
        return;
    m_text.set(t);
    if (m_visible)
        repaint();             // the old text box
    layout_text(m_text_flags); // the object's own alignment, so the box covers the drawn text
    if (m_visible)
        repaint(); // the new one
}

bool tcGuiObject::contains(int x, int y) const
{
    // Edges are inclusive, so a 50-pixel-wide object answers for 51 columns; hidden objects
    // contain nothing.
    return m_visible && x >= m_x && x <= m_x + m_w && y >= m_y && y <= m_y + m_h;
}

bool tcGuiObject::intersects(const QRect &r) const
{
    return m_visible && (r.intersects(m_box) || r.intersects(m_text_box));
}

void tcGuiObject::release(int x, int y)
{
    // Only for objects that take left presses and track hover; the hot state survives a release
    // inside the object.
    if (m_hot && accepts_left() && accepts_hover()) {
        m_hot = contains(x, y);
        if (!m_hot)
            repaint();
    }
}

void tcGuiObject::right_release(int x, int y)
{
    if (m_hot && accepts_right() && accepts_hover()) {
        m_hot = contains(x, y);
        if (!m_hot)
            repaint();
    }
}

void tcGuiObject::hover(int x, int y, int)
{
    if (!accepts_hover())
        return;
    const bool in = contains(x, y);
    if (in != m_hot) {
        m_hot = in;
        repaint();
    }
}

namespace {
// The font angle brought into [-90, 90]: 0, 90 and -90 stay, others keep the
// signed remainder of a division by 90.
int drawAngle(int a)
{
    if (a == 90 || a == -90)
        return a;
    return a % 90;
}

QStringList lines(const tcString &t) { return QString::fromUtf8(t.c_str(), t.length()).split(QLatin1Char('\n')); }
} // namespace

void tcGuiObject::layout_text(int flags)
{
    if (m_text.empty()) {
        // Without text the text box equals the object box, so repaints cover the box alone.
        m_text_box = m_box;
        return;
    }
    // Measured the way draw_text places each line: relative to its anchor
    // point, so the repaint box covers what is drawn whatever the alignment.
    const QFontMetrics fm(m_font);
    // Measures with m_font, so the font must be taken (take_default_font in prepare) before this
    // runs.
    const int space = font_space();
    QRect all;
    const QStringList ls = lines(m_text);
    for (int n = 0; n < ls.size(); ++n) {
        const QRect r =
            fm.boundingRect(QRect(0, n * space, 0, 0), flags | Qt::TextSingleLine | Qt::TextDontClip, ls[n]);
        all = all.united(r);
    }
    QTransform t;
    t.translate(m_x + m_text_x, m_y + m_text_y);
    // Same rotation as draw_text: angle 90 gives rotate(270) and -90 gives rotate(90); mapRect
    // then bounds the rotated lines, and the result is padded by a pixel.
    t.rotate((360 - drawAngle(font_angle())) % 360);
    m_text_box = t.mapRect(all).adjusted(-1, -1, 1, 1);
}

void tcGuiObject::draw_text(QPainter &p, int flags, int offset)
{
    if (m_text.empty())
        return;
    p.save();
    p.translate(m_x + m_text_x + offset, m_y + m_text_y + offset);
    p.setPen(QColor::fromRgba(m_text_color));
    p.setBackgroundMode(Qt::TransparentMode);
    p.setFont(m_font);
    p.rotate((360 - drawAngle(font_angle())) % 360);
    const int space = font_space();
    const QStringList ls = lines(m_text);
    for (int n = 0; n < ls.size(); ++n)
        p.drawText(QRect(0, n * space, 0, 0), flags | Qt::TextSingleLine | Qt::TextDontClip, ls[n]);
    p.restore();
}

void tcGuiObject::set_font_record(tcFontRecord *f)
{
    m_font_rec = f;
    // A null record clears m_has_font but leaves m_font as it was.
    m_has_font = f != nullptr;
    if (f)
        m_font = f->font;
}

void tcGuiObject::repaint()
{
    if (m_owner)
        static_cast<tcBench *>(m_owner)->request_update(update_rect());
}

void tcGuiObject::size_to_frames(tcGuiImage *image)
{
    take_default_font();
    if (image) {
        image->prepare();
        m_w = image->frame_width();
        m_h = image->frame_height();
    }
    m_box = guiBox(m_x, m_y, m_w, m_h);
}

void tcGuiObject::take_default_font()
{
    if (m_has_font && m_font_rec) {
        m_font = m_font_rec->font; // a later definition of the same font id counts
        return;
    }
    if (!m_owner)
        return;
    // The bench's font goes into m_font_rec while m_has_font stays false, so each call looks it up
    // again; when it is not found m_font is left alone.
    if (tcFontRecord *f = static_cast<tcBench *>(m_owner)->find_font("ZUZAD_HFONT")) {
        m_font_rec = f;
        m_font = f->font;
    }
}

bool tcGuiObject::owner_locked() const { return m_owner && static_cast<const tcBench *>(m_owner)->is_locked(m_tag); }

void tcGuiObject::copy_base_to(tcGuiObject &o) const
{
    // Identity, binding, hot state and m_ready are not copied, so a clone starts unbound and
    // unprepared.
    o.m_visible = m_visible;
    o.m_auto_scroll = m_auto_scroll;
    o.m_parent = m_parent;
    o.m_x = m_x;
    o.m_y = m_y;
    o.m_w = m_w;
    o.m_h = m_h;
    o.m_box = m_box;
    o.m_text_box = m_text_box;
    o.m_fg = m_fg;
    o.m_bg = m_bg;
    o.m_text_color = m_text_color;
    o.m_font_rec = m_font_rec;
    o.m_font = m_font;
    o.m_has_font = m_has_font;
    o.m_text = m_text;
    o.m_text_x = m_text_x;
    o.m_text_y = m_text_y;
    o.m_text_flags = m_text_flags;
    o.m_min = m_min;
    o.m_max = m_max;
}

qreal guiPaintRatio(const QPainter &p)
{
    const qreal device = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // A device ratio of 2 with a world scale of 1.5 gives 3; a zero scale falls back to 1.
    const qreal r = device * std::abs(p.worldTransform().m11());
    return r > 0.0 ? r : 1.0;
}
