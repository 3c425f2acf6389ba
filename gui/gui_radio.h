// tcGuiRadioGroup (kind 11) and tcGuiRadioItem (kind 12): one selected item of
// several. The group owns no items (the bench's list does); GUI thread only.
#pragma once

#include "gui_object.h"

#include <vector>

class tcGuiImage;
class tcGuiRadioItem;

class tcGuiRadioGroup final : public tcGuiObject
{
public:
    tcGuiRadioGroup(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    // The group never claims a point, so presses and hover go to its items.
    bool contains(int x, int y) const override { return false; }

    // Owner's push: no callback.
    void set_selection(tcGuiRadioItem *item);
    // The user picked item (called by the item on release).
    void user_select(tcGuiRadioItem *item);
    tcGuiRadioItem *selected() const;
    // Appends without a duplicate check; the skin loader calls it only while the item's m_group is
    // unset.
    void add_item(tcGuiRadioItem *item) { m_items.push_back(item); }
    const std::vector<tcGuiRadioItem *> &items() const { return m_items; }

    // Id of the item to select; prepare resolves it, and both selection methods keep it in step.
    tcString m_selected_id;
    tcGuiImage *m_bg_image = nullptr;
    tcGuiImage *m_item_image = nullptr;
    std::vector<tcGuiRadioItem *> m_items;
    tcGuiChangeCallback m_change = nullptr;
    // Default item size, replaced in prepare by the item image's frame size.
    int m_item_w = 14, m_item_h = 14;
};

class tcGuiRadioItem final : public tcGuiObject
{
public:
    tcGuiRadioItem(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *group() const override { return m_group; }
    int item_kind() const override { return 11; }
    void prepare() override;
    void paint(QPainter &p) override;
    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    bool accepts_hover() const override { return true; }
    // Stored as an offset from the group's corner; prepare adds the group's position, and without
    // a given offset stacks the item in the column instead.
    void set_x(int v) override
    {
        m_rel_x = v;
        m_x_given = true;
    }
    void set_y(int v) override
    {
        m_rel_y = v;
        m_y_given = true;
    }
    // Caption offset; once given, it replaces the default that prepare computes.
    void set_text_x(int v) override
    {
        m_cap_x = v;
        m_cap_x_given = true;
    }
    void set_text_y(int v) override
    {
        m_cap_y = v;
        m_cap_y_given = true;
    }
    int frame() const;

    // Not owned; set once, when the skin places the item in a group.
    tcGuiRadioGroup *m_group = nullptr;
    tcString m_group_id;
    // Written by the group's prepare and selection methods and read by frame().
    bool m_selected = false;
    bool m_pressed = false;
    bool m_x_given = false, m_y_given = false;
    bool m_cap_x_given = false, m_cap_y_given = false;
    int m_rel_x = 0, m_rel_y = 0, m_cap_x = 0, m_cap_y = 0;
    tcGuiImage *m_image = nullptr;
};
