/*
 * Lays out, paints and keeps the single selection of a radio group and its items. The group's
 * prepare places each item, either at a given offset from the group's corner or down a column. It
 * gives imageless items the group's item image, prepares them and resolves m_selected_id to one
 * item, falling back to the first. An item tracks press and hover for its frame and, on a release
 * inside itself, calls its group's user_select, which moves the selection and fires m_change.
 * set_selection moves the selection without the callback, and both do nothing until prepare has
 * set m_ready.
 */
#include "gui_radio.h"

#include "gui_image.h"

#include <QPainter>

tcGuiRadioGroup::tcGuiRadioGroup(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_RADIOGROUP, index)
{
    // Zero size lets prepare take the background image's size; a width or height set by the skin
    // is kept.
    m_w = m_h = 0;
}

tcGuiObject *tcGuiRadioGroup::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiRadioGroup(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_selected_id = m_selected_id;
    o->m_bg_image = m_bg_image;
    o->m_item_image = m_item_image;
    return o; // items belong to the bench they were loaded into
}

void tcGuiRadioGroup::prepare()
{
    take_default_font();
    m_item_w = m_item_h = 14;
    if (m_item_image) {
        m_item_image->prepare();
        m_item_w = m_item_image->frame_width();
        m_item_h = m_item_image->frame_height();
    }
    if (m_bg_image) {
        m_bg_image->prepare();
        if (m_w == 0)
            m_w = m_bg_image->m_w;
        if (m_h == 0)
            m_h = m_bg_image->m_h;
    }
    // Unplaced items stack one item width right of the corner and one item height down: a group at
    // (100,50) with 14-pixel items puts the first at (114,64) and the next at y 85.
    int run_x = m_x + m_item_w;
    int run_y = m_y + m_item_h;
    for (tcGuiRadioItem *item : m_items) {
        item->m_x = item->m_x_given ? m_x + item->m_rel_x : run_x;
        item->m_y = item->m_y_given ? m_y + item->m_rel_y : run_y;
        if (!item->m_image)
            item->m_image = m_item_image;
        item->m_w = m_item_w;
        item->m_h = m_item_h;
        item->prepare();
        // The column advances for every item, placed or not, so an unplaced item after a placed
        // one lands a slot lower.
        run_y += 3 * m_item_h / 2;
    }
    tcGuiRadioItem *sel = nullptr;
    // With duplicate ids the first matching item wins.
    for (tcGuiRadioItem *item : m_items)
        if (!sel && item->m_id == m_selected_id)
            sel = item;
    // No match, including an id that was never set, selects the first item and writes its id back.
    if (!sel && !m_items.empty()) {
        sel = m_items.front();
        m_selected_id = sel->m_id;
    }
    for (tcGuiRadioItem *item : m_items)
        item->m_selected = item == sel;
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(0x21);
    m_ready = true;
}

void tcGuiRadioGroup::paint(QPainter &p)
{
    if (m_bg_image)
        m_bg_image->draw_scaled(p, QRect(m_x, m_y, m_w, m_h));
    draw_text(p, 0x21, 0);
}

// First flagged item in list order, or null when none is selected.
tcGuiRadioItem *tcGuiRadioGroup::selected() const
{
    for (tcGuiRadioItem *item : m_items)
        if (item->m_selected)
            return item;
    return nullptr;
}

void tcGuiRadioGroup::user_select(tcGuiRadioItem *item)
{
    if (!m_ready || !item)
        return;
    tcGuiRadioItem *cur = selected();
    // Picking the current item again neither repaints nor calls back.
    if (item == cur)
        return;
    if (cur) {
        cur->m_selected = false;
        cur->repaint();
    }
    item->m_selected = true;
    item->repaint();
    m_selected_id = item->m_id;
    if (m_change)
        m_change(m_context, m_tag, item->m_tag);
}

void tcGuiRadioGroup::set_selection(tcGuiRadioItem *item)
{
    if (!m_ready || !item)
        return;
    // Every other flagged item is cleared, not only the one selected() would return.
    for (tcGuiRadioItem *other : m_items) {
        if (other != item && other->m_selected) {
            other->m_selected = false;
            other->repaint();
        }
    }
    m_selected_id = item->m_id;
    if (!item->m_selected) {
        item->m_selected = true;
        item->repaint();
    }
}

tcGuiRadioItem::tcGuiRadioItem(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_RADIOITEM, index)
{}

void tcGuiRadioItem::prepare()
{
    take_default_font();
    if (m_image) {
        m_image->prepare();
        m_w = m_image->frame_width();
        m_h = m_image->frame_height();
    }
    // Without a given caption offset the text starts half an item width past the item: 21 for a
    // 14-pixel item.
    m_text_x = m_cap_x_given ? m_cap_x : m_w + m_w / 2;
    m_text_y = m_cap_y_given ? m_cap_y : 0;
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(0x21);
    m_ready = true;
}

// Frames 0 to 2 are normal, hot and pressed while unselected, and 3 to 5 the same while selected;
// pressed wins over hot.
int tcGuiRadioItem::frame() const { return (m_selected ? 3 : 0) + (m_pressed ? 2 : m_hot ? 1 : 0); }

void tcGuiRadioItem::paint(QPainter &p)
{
    if (m_image)
        m_image->draw_frame(p, frame(), m_x, m_y);
    else
        tcGuiImage::draw_placeholder(p, m_x, m_y);
    draw_text(p, 0x21, 0);
}

bool tcGuiRadioItem::left_press(int, int)
{
    if (owner_locked())
        return false;
    m_pressed = true;
    repaint();
    return true;
}

void tcGuiRadioItem::drag(int x, int y, int)
{
    const bool in = contains(x, y);
    // Leaving the item while held drops the pressed look and coming back restores it; repaints
    // happen only on a change.
    if (in != m_pressed) {
        m_pressed = in;
        repaint();
    }
}

void tcGuiRadioItem::release(int x, int y)
{
    if (m_pressed) {
        m_pressed = false;
        repaint();
        if (m_group && contains(x, y)) // a throttled move may not have cleared it
            m_group->user_select(this);
    }
    tcGuiObject::release(x, y);
}
