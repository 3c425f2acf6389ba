/*
 * A combo box with three styles and its pop-up list. DROP opens a tcComboPopup below the box when
 * an arrow press is released. ROLL steps the selection with the arrows, and USER passes step
 * amounts to m_select while showing m_user_text. An arrow press starts a hold; tick, called from
 * outside, repeats steps faster the longer it lasts, and release steps once unless the repeat
 * already ran. The popup reads the combo's items, colours and selection and calls set_selection;
 * the combo's destructor detaches it.
 */
#include "gui_combo.h"

#include "gui_display.h"
#include "gui_image.h"
#include "tcbench.h"
#include "tczuzadwidget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

// ------------------------------------------------------------ tcComboPopup

tcComboPopup::tcComboPopup(tcGuiCombo *combo, QWidget *parent) : QWidget(parent, Qt::Popup), m_combo(combo)
{
    // Every close ends with Qt deleting the popup.
    setAttribute(Qt::WA_DeleteOnClose);
    // The list opens in widget pixels: at the panel's scale, so it matches the combo.
    const auto *host = qobject_cast<const tcZUZadWidget *>(parent);
    const qreal scale = host ? host->skin_scale() : 1.0;
    QFont f = combo->m_dfont ? combo->m_dfont->font : combo->m_font;
    // A pixel size is scaled and kept at least 1; a point size is scaled as is.
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, qRound(f.pixelSize() * scale)));
    else if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * scale);
    setFont(f);
    const int count = int(combo->m_items.size());
    // Long lists show at least 3 rows; short lists shrink to their item count, with a minimum of
    // 1. Rows 5 with 10 items show 5 plus a rail, rows 2 with 10 items show 3, and rows 8 with 4
    // items show 4.
    m_rows = std::max(1, combo->m_rows);
    if (count > m_rows)
        m_rows = std::max(3, m_rows);
    else
        m_rows = std::max(1, count);
    m_row_h = QFontMetrics(f).height() + qRound(2 * scale);
    m_width = qRound(combo->m_w * scale);
    m_rail_w = qRound(RAIL_W * scale);
    m_rail = count > m_rows;
    // The list scrolls so the selection sits on the last visible row when possible. For example,
    // selection 7 with 5 rows gives top 3; selection 1 clamps to top 0.
    m_top = std::clamp(combo->m_selected - m_rows + 1, 0, max_top());
    resize(m_width, m_rows * m_row_h);
}

int tcComboPopup::max_top() const { return std::max(0, int(m_combo->m_items.size()) - m_rows); }

void tcComboPopup::paintEvent(QPaintEvent *)
{
    // The combo pointer is null once the combo has detached, and then nothing is drawn.
    if (!m_combo)
        return;
    QPainter p(this);
    const tcGuiListColors &c = m_combo->m_colors;
    const int text_w = m_rail ? m_width - m_rail_w : m_width;
    p.fillRect(rect(), QColor::fromRgba(c.bg_list));
    for (int r = 0; r < m_rows; ++r) {
        const int i = m_top + r;
        if (i >= int(m_combo->m_items.size()))
            break;
        const QRect row(0, r * m_row_h, text_w, m_row_h);
        const bool sel = i == m_combo->m_selected;
        if (sel)
            p.fillRect(row, QColor::fromRgba(c.bg_select));
        p.setPen(QColor::fromRgba(sel ? c.fg_select : c.fg_list));
        p.drawText(row.adjusted(m_rail_w / 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m_combo->m_items[i]);
    }
    if (m_rail) {
        const QRect rail(text_w, 0, m_rail_w, height());
        p.fillRect(rail, QColor::fromRgba(c.bg_rail));
        const int span = std::max(1, height() - m_row_h);
        // The thumb moves over the height minus one row. With height 100, row 20 and max_top 5,
        // top 5 puts it at y 80.
        const int thumb_y = max_top() ? m_top * span / max_top() : 0;
        const int inset = std::max(1, m_rail_w / 6);
        p.fillRect(QRect(text_w + inset, thumb_y, m_rail_w - 2 * inset, m_row_h), QColor::fromRgba(c.fg_list));
    }
}

void tcComboPopup::mousePressEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    // A press outside the list closes it.
    if (!m_combo || !rect().contains(pt)) {
        close();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (m_rail && pt.x() >= m_width - m_rail_w) {
        m_rail_pressed = true;
        m_rail_y = pt.y();
        return;
    }
    // The combo is copied to a local and the popup hidden before set_selection, since the
    // selection callback may destroy the combo, which detaches this popup.
    const int i = m_top + pt.y() / m_row_h;
    tcGuiCombo *combo = m_combo;
    hide();
    if (i >= 0 && i < int(combo->m_items.size()))
        combo->set_selection(i, true);
    close();
}

void tcComboPopup::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_rail_pressed || !m_combo)
        return;
    const int y = e->position().toPoint().y();
    const int span = std::max(1, height() - m_row_h);
    // The rail position maps proportionally to the first row. For example, y 40 with span 80 and
    // max_top 5 gives top 2.
    const int top = std::clamp(y * max_top() / span, 0, max_top());
    if (top != m_top) {
        m_top = top;
        update();
    }
    m_rail_y = y;
}

void tcComboPopup::mouseReleaseEvent(QMouseEvent *e)
{
    m_rail_pressed = false;
    if (e->button() == Qt::RightButton)
        close();
}

// -------------------------------------------------------------- tcGuiCombo

tcGuiCombo::tcGuiCombo(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_COMBO, index)
{
    m_w = 50;
    m_h = 20;
    m_text_x = m_text_y = 0;
}

tcGuiCombo::~tcGuiCombo()
{
    // May run from inside the popup's own event handler (a selection callback
    // that reloads the skin): detach and let Qt delete it later.
    if (m_popup) {
        m_popup->detach();
        m_popup->close();
    }
}

tcGuiObject *tcGuiCombo::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiCombo(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_items = m_items;
    o->m_selected = m_selected;
    o->m_arrow_w = m_arrow_w;
    o->m_image = m_image;
    o->m_rows = m_rows;
    o->m_style = m_style;
    o->m_reverse = m_reverse;
    o->m_editable = m_editable;
    o->m_dclickable = m_dclickable;
    o->m_colors = m_colors;
    o->m_dfont = m_dfont;
    o->m_units = m_units;
    o->m_pattern = m_pattern;
    return o;
}

// Exact, case-sensitive match. An unknown word returns false and leaves the style unchanged.
bool tcGuiCombo::set_style_word(const char *word)
{
    if (std::strcmp(word, "DROP") == 0)
        m_style = DROP;
    else if (std::strcmp(word, "ROLL") == 0)
        m_style = ROLL;
    else if (std::strcmp(word, "USER") == 0)
        m_style = USER;
    else
        return false;
    return true;
}

void tcGuiCombo::prepare()
{
    take_default_font();
    if (m_image) {
        m_image->prepare();
        // With an image, the frame width sets the arrow area and the frame height overrides the
        // box height.
        m_arrow_w = m_image->frame_width();
        m_h = m_image->frame_height();
    }
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(m_text_flags);
    m_ready = true;
}

// Returns 0 outside the arrow column, 1 for its upper half and 2 for its lower half, edges
// included. For a box at y 10 with h 20, rows 10 to 19 give 1 and rows 20 to 30 give 2.
int tcGuiCombo::arrow_at(int x, int y) const
{
    if (!m_visible || x < m_x + m_w - m_arrow_w || x > m_x + m_w || y < m_y || y > m_y + m_h)
        return 0;
    return y < m_y + m_h / 2 ? 1 : 2;
}

int tcGuiCombo::frame() const
{
    // Frames 3 and 4 show a held arrow while repeating; frames 1 and 2 show hover.
    if (m_pressed && m_repeat)
        return m_press_up ? 3 : 4;
    return m_up_hot ? 1 : m_down_hot ? 2 : 0;
}

void tcGuiCombo::paint(QPainter &p)
{
    const QRect box(m_x, m_y, m_w, m_h);
    p.save();
    p.setClipRect(box);
    p.fillRect(box, QColor::fromRgba(m_colors.bg));
    QString shown;
    // USER shows its own text. An out-of-range selection shows nothing.
    if (m_style == USER)
        shown = m_user_text;
    else if (m_selected >= 0 && m_selected < int(m_items.size()))
        shown = m_items[m_selected];
    p.setPen(QColor::fromRgba(m_colors.fg));
    p.setFont(m_font);
    p.drawText(box.adjusted(3, 0, 0, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextIncludeTrailingSpaces, shown);
    if (m_image)
        m_image->draw_frame(p, frame(), m_x + m_w - m_arrow_w, m_y);
    p.restore();
    draw_text(p, m_text_flags, 0);
}

void tcGuiCombo::hover(int x, int y, int)
{
    const int a = arrow_at(x, y);
    const bool up = a == 1, down = a == 2;
    if (up != m_up_hot || down != m_down_hot) {
        m_up_hot = up;
        m_down_hot = down;
        m_hot = up || down;
        repaint();
    }
}

// Only the arrows take a press; the text area returns false.
bool tcGuiCombo::left_press(int x, int y)
{
    if (owner_locked())
        return false;
    const int a = arrow_at(x, y);
    if (a == 0)
        return false;
    if (!m_pressed) {
        m_ticks = 0;
        m_pressed = true;
        m_repeat = true;
        m_hot = true;
        m_press_up = a == 1;
        m_up_hot = a == 1;
        m_down_hot = a == 2;
        repaint();
    }
    return true;
}

void tcGuiCombo::drag(int x, int y, int)
{
    if (!m_pressed)
        return;
    // Leaving the arrows pauses repeating. Coming back resets the tick count, so acceleration
    // starts over.
    const bool over = arrow_at(x, y) != 0;
    if (!over && m_repeat) {
        m_repeat = false;
        repaint();
    } else if (over && !m_repeat) {
        m_ticks = 0;
        m_repeat = true;
        repaint();
    }
}

void tcGuiCombo::step(int d)
{
    if (m_style == ROLL) {
        if (m_items.isEmpty())
            return;
        // The sum is computed in 64 bits so a large d cannot overflow before the clamp. With 10
        // items, selection 8 plus 5 gives 9.
        const int64_t want = int64_t(m_selected) + d;
        const int nv = int(std::clamp<int64_t>(want, 0, m_items.size() - 1));
        if (nv != m_selected) {
            m_selected = nv;
            repaint();
            if (m_select)
                m_select(m_context, m_tag, nv);
        }
    } else if (m_style == USER && d != 0) {
        if (m_select)
            m_select(m_context, m_tag, d);
    }
}

void tcGuiCombo::tick()
{
    if (!m_pressed || !m_repeat || !m_auto_scroll || (m_style != ROLL && m_style != USER))
        return;
    ++m_ticks;
    // Ticks 1 to 4 step 0, 5 to 14 step 1, 15 to 24 step 5, and later ticks step 10. The up arrow
    // negates the step and m_reverse negates it again.
    int d = m_ticks < 5 ? 0 : m_ticks < 15 ? 1 : m_ticks < 25 ? 5 : 10;
    if (m_press_up)
        d = -d;
    if (m_reverse)
        d = -d;
    step(d);
}

void tcGuiCombo::release(int, int)
{
    const bool was_pressed = m_pressed;
    m_pressed = false;
    m_repeat = false;
    if (was_pressed) {
        if (m_style == ROLL || m_style == USER) {
            // A short press steps once. Once auto-repeat has passed 5 ticks, the release adds
            // nothing.
            if (!(m_auto_scroll && m_ticks > 5)) {
                int d = m_press_up ? -1 : 1;
                if (m_reverse)
                    d = -d;
                step(d);
            }
        } else if (m_style == DROP && !m_items.isEmpty()) {
            Q_ASSERT_X(m_parent != nullptr, "tcGuiCombo::release", "m_parent != NULL");
            if (m_parent) {
                // Any open popup is closed first, and the new one is placed just below the box,
                // mapped from skin to global coordinates.
                if (m_popup)
                    m_popup->close();
                m_popup = new tcComboPopup(this, m_parent);
                m_popup->move(guiSkinToGlobal(m_parent, QPoint(m_x, m_y + m_h)));
                m_popup->show();
            }
        }
    }
    m_up_hot = m_down_hot = false;
    m_hot = false;
    repaint();
}

void tcGuiCombo::double_click(int x, int y)
{
    // Double-clicks on the arrows are ignored.
    if (arrow_at(x, y) != 0)
        return; // only the text area edits
    guiEditOnDoubleClick(*this, m_editable, m_dclickable, m_units, m_pattern, m_text_entered, m_dclick);
}

// An empty list is ignored, the index is clamped to the items, and an unchanged selection does
// nothing. m_select runs only when notify is set.
void tcGuiCombo::set_selection(int index, bool notify)
{
    if (m_items.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_items.size()) - 1);
    if (index == m_selected)
        return;
    m_selected = index;
    if (notify && m_select)
        m_select(m_context, m_tag, index);
    repaint();
}

void tcGuiCombo::set_items(const QStringList &items)
{
    m_items = items;
    // A selection past the new end moves to the last item, or to 0 for an empty list.
    if (m_selected >= int(m_items.size()))
        m_selected = std::max(0, int(m_items.size()) - 1);
    repaint();
}

void tcGuiCombo::set_user_text(const QString &text)
{
    if (text == m_user_text)
        return;
    m_user_text = text;
    if (m_visible)
        repaint();
}
