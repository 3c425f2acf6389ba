/*
 * Shows the frame of its image strip chosen by m_state, with caption text placed beside it; the
 * owner pushes new states through set_state.
 */
#include "gui_lamp.h"

#include "gui_image.h"

#include <QPainter>

tcGuiLamp::tcGuiLamp(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_LAMP, index)
{
    m_w = m_h = 16;
    m_text_x = 20;
    m_text_y = 0;
}

tcGuiObject *tcGuiLamp::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiLamp(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_image = m_image;
    o->m_state = m_state;
    return o;
}

void tcGuiLamp::prepare()
{
    size_to_frames(m_image);
    layout_text(m_text_flags);
    m_ready = true;
}

int tcGuiLamp::frame() const
{
    const int sections = m_image ? m_image->sections() : 1;
    // A state outside 0..sections-1 shows frame 0.
    return m_state >= 0 && m_state < sections ? m_state : 0;
}

void tcGuiLamp::paint(QPainter &p)
{
    if (m_image)
        m_image->draw_frame(p, frame(), m_x, m_y);
    else
        tcGuiImage::draw_placeholder(p, m_x, m_y);
    draw_text(p, m_text_flags, 0);
}

void tcGuiLamp::set_state(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    // A hidden lamp keeps the new state for its next paint without repainting now.
    if (m_visible)
        repaint();
}
