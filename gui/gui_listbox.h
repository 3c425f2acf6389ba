// tcGuiListbox (kind 10): a list with a scroll rail; single or multiple
// selection by double click. Owned by the bench's list; GUI thread only.
#pragma once

#include "gui_combo.h"
#include "gui_object.h"

#include <QString>
#include <vector>

class tcGuiImage;

class tcGuiListbox final : public tcGuiObject
{
public:
    enum Mode { SINGLE = 0, MULTI = 1 };
    struct Item
    {
        QString text;
        bool selected = false;
    };

    tcGuiListbox(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    void hover(int x, int y, int modifiers) override;
    void double_click(int x, int y) override;
    bool accepts_hover() const override { return true; }
    bool accepts_double_click() const override { return true; }

    void set_items(const std::vector<QString> &texts);
    const std::vector<Item> &items() const { return m_items; }
    bool set_mode_word(const char *word);
    int top_row() const { return m_top; }
    int hover_row() const { return m_hover; }
    int selected() const { return m_selected; }
    // True when there are more items than rows; only then is the rail drawn, the text area
    // narrowed by m_rail_w and rail presses taken.
    bool scrolls() const { return int(m_items.size()) > m_rows; }
    QRect rail_rect() const;

    std::vector<Item> m_items;
    int m_selected = -1;
    int m_hover = -1;
    // Index of the item shown in the first row; set by rail drags, reset to 0 by set_items.
    int m_top = 0;
    bool m_scroll = false;
    bool m_rail_drag = false;
    int m_drag_y = 0;
    // Thumb offset in pixels from the box top, kept between 0 and (m_rows - 1) * m_row_h by drag.
    int m_thumb = 0;
    int m_mode = SINGLE;
    // Visible rows, recomputed by prepare as the box height divided by m_row_h, at least 1.
    int m_rows = 4;
    int m_row_h = 10;
    int m_rail_w = 16;
    tcGuiListColors m_colors;
    tcFontRecord *m_dfont = nullptr;
    tcGuiImage *m_image = nullptr;
    // Selection: (context, tag, row) for SINGLE; MULTI gives the row toggled.
    tcGuiChangeCallback m_change = nullptr;
    // Used for MULTI toggles in preference to m_change when set.
    tcGuiChangeCallback m_multi_change = nullptr;
};
