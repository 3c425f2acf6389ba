// tcGuiButton (kind 3): a push button with four drawn states. Owned by the
// bench's list; GUI thread only.
#pragma once

#include "gui_object.h"

class tcGuiImage;

class tcGuiButton final : public tcGuiObject
{
public:
    // Press events given to m_press_event.
    enum { PRESSED = 0, RELEASED_INSIDE = 1, LEFT_BOX = 2, CAME_BACK = 3 };

    tcGuiButton(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    bool accepts_hover() const override { return true; }
    void set_text_x(int v) override
    {
        m_text_x = v;
        m_text_x_given = true;
    }
    void set_text_y(int v) override
    {
        m_text_y = v;
        m_text_y_given = true;
    }
    void layout_text(int flags) override;

    // Owner's push (0 to 3): repaints when changed, never calls back.
    void set_state(int state);
    int state() const { return m_state; }
    int frame() const;

    tcGuiImage *m_image = nullptr;
    int m_state = 0;
    bool m_pressed = false;
    bool m_captured = false;
    bool m_text_x_given = false;
    bool m_text_y_given = false;
    int m_press_shift = 2;
    tcGuiClickCallback m_click = nullptr;
    tcGuiChangeCallback m_press_event = nullptr;
};
