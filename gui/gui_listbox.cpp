/*
 * Draws a list of text rows with a right-hand scroll rail and turns pointer input into scrolling,
 * hover highlight and selection. prepare must run before paint, because the row height and row
 * count it sets drive painting, hit tests and the rail. A press on the rail starts a drag that
 * moves the thumb and the first shown row together. A double click selects or toggles the row
 * under the pointer and reports it through a callback.
 */
#include "gui_listbox.h"

#include "gui_image.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>

tcGuiListbox::tcGuiListbox(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_LISTBOX, index)
{
    m_w = 50;
    m_h = 20;
    m_text_x = m_text_y = 0;
}

tcGuiObject *tcGuiListbox::clone(tcBenchMaster *owner) const
{
    // The clone keeps the settings and the same image pointer but starts with no items and no
    // selection, binding or callbacks.
    auto *o = new tcGuiListbox(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_mode = m_mode;
    o->m_rows = m_rows;
    o->m_row_h = m_row_h;
    o->m_rail_w = m_rail_w;
    o->m_colors = m_colors;
    o->m_dfont = m_dfont;
    o->m_image = m_image;
    return o;
}

// Exact, case-sensitive match; an unknown word returns false and leaves the mode as it was.
bool tcGuiListbox::set_mode_word(const char *word)
{
    if (std::strcmp(word, "SINGLE") == 0)
        m_mode = SINGLE;
    else if (std::strcmp(word, "MULTI") == 0)
        m_mode = MULTI;
    else
        return false;
    return true;
}

void tcGuiListbox::prepare()
{
    take_default_font();
    if (m_image)
        m_image->prepare();
    const QFont &f = m_dfont ? m_dfont->font : m_font;
    // Rows are at least 10 pixels; with a 13-pixel font and the default height 20, m_rows = max(1,
    // 20 / 13) = 1.
    m_row_h = std::max(10, QFontMetrics(f).height());
    m_rows = std::max(1, m_h / m_row_h);
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(m_text_flags);
    m_ready = true;
}

QRect tcGuiListbox::rail_rect() const { return QRect(m_x + m_w - m_rail_w, m_y, m_rail_w, m_h); }

void tcGuiListbox::set_items(const std::vector<QString> &texts)
{
    m_items.clear();
    for (const QString &t : texts)
        m_items.push_back({t, false});
    // Indices and scroll position are reset so none points past the new list.
    m_selected = -1;
    m_hover = -1;
    m_top = 0;
    m_thumb = 0;
    repaint();
}

void tcGuiListbox::paint(QPainter &p)
{
    const QRect box(m_x, m_y, m_w, m_h);
    const bool rail = scrolls();
    const int text_w = rail ? m_w - m_rail_w : m_w;
    p.save();
    p.setClipRect(box);
    p.fillRect(box, QColor::fromRgba(m_colors.bg_list));
    p.setFont(m_dfont ? m_dfont->font : m_font);
    for (int r = 0; r < m_rows; ++r) {
        const int i = m_top + r;
        if (i >= int(m_items.size()))
            break;
        const QRect row(m_x, m_y + r * m_row_h, text_w, m_row_h);
        uint32_t fg = m_colors.fg_list;
        if (m_items[i].selected) {
            p.fillRect(row, QColor::fromRgba(m_colors.bg_select));
            fg = m_colors.fg_select;
        } else if (i == m_hover) {
            p.fillRect(row, QColor::fromRgba(m_colors.bg_hilite));
            fg = m_colors.fg_hilite;
        }
        p.setPen(QColor::fromRgba(fg));
        p.drawText(row.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_items[i].text);
    }
    if (rail) {
        p.fillRect(rail_rect(), QColor::fromRgba(m_colors.bg_rail));
        // The thumb is one row tall, inset 2 pixels from each side of the rail, m_thumb pixels
        // below the top.
        p.fillRect(QRect(m_x + text_w + 2, m_y + m_thumb, m_rail_w - 4, m_row_h), QColor::fromRgba(m_colors.fg_list));
    }
    p.restore();
    draw_text(p, m_text_flags, 0);
}

bool tcGuiListbox::left_press(int x, int y)
{
    // Returning false leaves the press untaken when there is no rail or the press missed it.
    if (!scrolls() || !rail_rect().contains(x, y))
        return false;
    m_rail_drag = true;
    m_drag_y = y;
    return true;
}

void tcGuiListbox::drag(int, int y, int)
{
    if (!m_rail_drag)
        return;
    const int span = (m_rows - 1) * m_row_h;
    m_thumb = std::clamp(m_thumb + (y - m_drag_y), 0, std::max(0, span));
    m_drag_y = y;
    const int count = int(m_items.size());
    // m_top follows the thumb in proportion: with 4 rows of 15 pixels (span 45), 10 items and the
    // thumb at 30, m_top = 6 * 30 / 45 = 4.
    m_top = span > 0 ? std::clamp((count - m_rows) * m_thumb / span, 0, count) : 0;
    repaint();
}

void tcGuiListbox::release(int, int) { m_rail_drag = false; }

void tcGuiListbox::hover(int x, int y, int)
{
    int row = -1;
    const int text_w = scrolls() ? m_w - m_rail_w : m_w;
    if (m_visible && x >= m_x && x < m_x + text_w && y >= m_y && y < m_y + m_h) {
        // With m_top 4, 15-pixel rows and the pointer 31 pixels below the top, row = 4 + 2 = 6; a
        // row past the last item counts as none.
        row = m_top + (y - m_y) / m_row_h;
        if (row >= int(m_items.size()))
            row = -1;
    }
    if (row != m_hover) {
        m_hover = row;
        repaint();
    }
}

void tcGuiListbox::double_click(int x, int y)
{
    // Recomputes m_hover from the click point, so the row is the one under the pointer even
    // without an earlier hover event.
    hover(x, y, 0);
    if (m_hover < 0)
        return;
    const int row = m_hover;
    if (m_mode == SINGLE) {
        for (Item &it : m_items)
            it.selected = false;
        m_items[row].selected = true;
        m_selected = row;
        repaint();
        if (m_change)
            m_change(m_context, m_tag, row);
    } else {
        // MULTI toggles the row and leaves m_selected as it was; m_multi_change is preferred,
        // m_change is the fallback.
        m_items[row].selected = !m_items[row].selected;
        repaint();
        if (m_multi_change)
            m_multi_change(m_context, m_tag, row);
        else if (m_change)
            m_change(m_context, m_tag, row);
    }
}
