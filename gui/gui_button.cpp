/*
 * A push button that draws one of twelve image frames chosen by its owner-set state and by hover
 * and press. Its caption moves by the press shift while pressed. A left press captures the pointer
 * and sends PRESSED. Drag sends LEFT_BOX or CAME_BACK as the pointer crosses the edge. Release
 * ends the capture and, only if the pointer is inside, sends RELEASED_INSIDE and calls the click
 * callback.
 */
#include "gui_button.h"

#include "gui_image.h"

#include <QPainter>
#include <algorithm>

tcGuiButton::tcGuiButton(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_BUTTON, index)
{
    m_w = 50;
    m_h = 20;
    m_text_flags = 0x84;
    m_text_x = m_text_y = 0;
}

tcGuiObject *tcGuiButton::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiButton(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_image = m_image;
    o->m_state = m_state;
    o->m_text_x_given = m_text_x_given;
    o->m_text_y_given = m_text_y_given;
    o->m_press_shift = m_press_shift;
    return o;
}

// Unless the skin gave the caption position, it is centred in the box minus the shift. A 50x20
// button with shift 2 puts it at (24, 9).
void tcGuiButton::prepare()
{
    size_to_frames(m_image);
    if (!m_text_x_given)
        m_text_x = (m_w - m_press_shift) / 2;
    if (!m_text_y_given)
        m_text_y = (m_h - m_press_shift) / 2;
    layout_text(m_text_flags);
    m_ready = true;
}

// The text box is widened by the shift so repaints also cover the moved caption.
void tcGuiButton::layout_text(int flags)
{
    tcGuiObject::layout_text(flags);
    // The caption moves by the press shift while pressed.
    m_text_box = m_text_box.adjusted(0, 0, m_press_shift, m_press_shift);
}

int tcGuiButton::frame() const
{
    static constexpr int kBase[4] = {0, 3, 6, 9};
    // Each state has three frames: normal, hot and pressed. For example, state 2 while pressed
    // gives frame 6+2=8.
    return kBase[m_state & 3] + (m_pressed ? 2 : m_hot ? 1 : 0);
}

void tcGuiButton::paint(QPainter &p)
{
    if (m_image)
        m_image->draw_frame(p, frame(), m_x, m_y);
    else
        tcGuiImage::draw_placeholder(p, m_x, m_y);
    draw_text(p, m_text_flags, m_pressed ? m_press_shift : 0);
}

// A locked owner leaves the press untaken. A second press while captured sends no new event.
bool tcGuiButton::left_press(int, int)
{
    if (owner_locked())
        return false;
    if (!m_captured) {
        m_captured = true;
        m_pressed = true;
        if (m_press_event)
            m_press_event(m_context, m_tag, PRESSED);
        repaint();
    }
    return true;
}

void tcGuiButton::drag(int x, int y, int)
{
    if (!m_captured)
        return;
    const bool in = contains(x, y);
    if (m_pressed && !in) {
        m_pressed = false;
        if (m_press_event)
            m_press_event(m_context, m_tag, LEFT_BOX);
        repaint();
    } else if (!m_pressed && in) {
        m_pressed = true;
        if (m_press_event)
            m_press_event(m_context, m_tag, CAME_BACK);
        repaint();
    }
}

void tcGuiButton::release(int x, int y)
{
    m_captured = false;
    m_hot = contains(x, y);
    // This LEFT_BOX is sent before the pressed check below, so a release outside never sends
    // RELEASED_INSIDE or a click.
    if (m_pressed && !m_hot) {
        // The move that left the box may have been throttled away.
        m_pressed = false;
        if (m_press_event)
            m_press_event(m_context, m_tag, LEFT_BOX);
    }
    if (m_pressed) {
        m_pressed = false;
        if (m_press_event)
            m_press_event(m_context, m_tag, RELEASED_INSIDE);
        if (m_click)
            m_click(m_context, m_tag);
    }
    repaint();
}

void tcGuiButton::set_state(int state)
{
    state = std::clamp(state, 0, 3);
    if (state == m_state)
        return;
    m_state = state;
    if (m_visible)
        repaint();
}
