// tcGuiSlider (kind 8): a rail and a thumb, vertical or horizontal. Owned by
// the bench's list; GUI thread only.
#pragma once

#include "gui_object.h"

class tcGuiImage;

class tcGuiSlider final : public tcGuiObject
{
public:
    tcGuiSlider(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    void wheel(int steps, int modifiers) override;
    bool accepts_wheel() const override { return true; }
    bool accepts_hover() const override { return true; }

    // Owner's push: clamps, repaints, never calls back.
    void set_value(int v);
    int value() const { return m_value; }
    int position() const { return m_pos; }
    void set_range(int min, int max)
    {
        m_min = min;
        m_max = max;
        set_value(m_value);
        m_pos = value_to_pos(m_value);
    }

    // Thumb centre (pixels from the object's corner) for a value, and back.
    int value_to_pos(int value) const;
    int pos_to_value(int pos) const;

    tcGuiImage *m_rail = nullptr;
    tcGuiImage *m_thumb = nullptr;
    int m_thumb_w = 0, m_thumb_h = 0;
    int m_value = 0;
    int m_pos = 0;
    bool m_horizontal = false;
    bool m_two_frame = false;
    bool m_pressed = false;
    tcGuiChangeCallback m_change = nullptr;

private:
    void step(int d, int modifiers);
};
