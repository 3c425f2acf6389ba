/*
 * Draws an optional picture stretched over the label's box, with the caption on top. The picture
 * is prepared first and only fills a width or height left at 0, so the 50 x 20 default from the
 * constructor holds unless it is set to 0.
 */
#include "gui_label.h"

#include "gui_image.h"

#include <QPainter>

tcGuiLabel::tcGuiLabel(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_LABEL, index)
{
    m_w = 50;
    m_h = 20;
    m_text_x = m_text_y = 0;
}

tcGuiObject *tcGuiLabel::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiLabel(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_image = m_image;
    return o;
}

void tcGuiLabel::prepare()
{
    take_default_font();
    if (m_image) {
        m_image->prepare();
        if (m_w == 0)
            m_w = m_image->m_w;
        if (m_h == 0)
            m_h = m_image->m_h;
    }
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(m_text_flags);
    m_ready = true;
}

void tcGuiLabel::paint(QPainter &p)
{
    if (m_image)
        m_image->draw_scaled(p, QRect(m_x, m_y, m_w, m_h));
    draw_text(p, m_text_flags, 0);
}
