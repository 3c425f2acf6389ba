/*
 * A two-state box that shows frames 0 to 2 unticked and 3 to 5 ticked, for normal, hot and
 * pressed. Press, drag and release track the pointer. The box toggles and reports 1 or 0 through
 * m_change only when a press is released inside it.
 */
#include "gui_checkbox.h"

#include "gui_image.h"

#include <QPainter>

tcGuiCheckBox::tcGuiCheckBox(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_CHECKBOX, index)
{
    m_w = m_h = 20;
}

tcGuiObject *tcGuiCheckBox::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiCheckBox(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_image = m_image;
    o->m_ticked = m_ticked;
    return o;
}

void tcGuiCheckBox::prepare()
{
    size_to_frames(m_image);
    layout_text(m_text_flags);
    m_ready = true;
}

int tcGuiCheckBox::frame() const { return (m_ticked ? 3 : 0) + (m_pressed ? 2 : m_hot ? 1 : 0); }

void tcGuiCheckBox::paint(QPainter &p)
{
    if (m_image)
        m_image->draw_frame(p, frame(), m_x, m_y);
    else
        tcGuiImage::draw_placeholder(p, m_x, m_y);
    draw_text(p, m_text_flags, 0);
}

bool tcGuiCheckBox::left_press(int, int)
{
    if (owner_locked())
        return false;
    m_pressed = true;
    repaint();
    return true;
}

// While the button is held, the pressed look follows whether the pointer is inside the box.
void tcGuiCheckBox::drag(int x, int y, int)
{
    const bool in = contains(x, y);
    if (in != m_pressed) {
        m_pressed = in;
        repaint();
    }
}

void tcGuiCheckBox::release(int x, int y)
{
    // The inside test is repeated here because drag may not have seen the last move.
    m_hot = contains(x, y);
    if (m_pressed && m_hot) { // a throttled move may not have cleared it
        m_pressed = false;
        m_ticked = !m_ticked;
        if (m_change)
            m_change(m_context, m_tag, m_ticked ? 1 : 0);
    }
    m_pressed = false;
    repaint();
}

// Set by the owner; never calls m_change.
void tcGuiCheckBox::set_ticked(bool on)
{
    if (on == m_ticked)
        return;
    m_ticked = on;
    if (m_visible)
        repaint();
}
