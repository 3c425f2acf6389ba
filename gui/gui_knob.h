// tcGuiKnob (kind 7): a rotary value control drawn from an image strip, plain
// (SIMPLE) or with an LED ring. Owned by the bench's list; GUI thread only.
#pragma once

#include "gui_object.h"

#include <cstdint>

class tcGuiImage;

class tcGuiKnob final : public tcGuiObject
{
public:
    enum Style { SIMPLE = 0, RING_DOT, RING_BAR, RING_REBAR, RING_SPREAD, RING_Q, RING_PAN };

    tcGuiKnob(tcBenchMaster *owner, std::string_view id, int index);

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
    void set_range(int min, int max)
    {
        m_min = min;
        m_max = max;
        set_value(m_value);
        m_leds = led_mask(m_style, m_value, m_min, m_max);
    }
    void set_style(int style)
    {
        m_style = style;
        m_leds = led_mask(m_style, m_value, m_min, m_max);
    }
    // Returns false for an unknown word (style unchanged).
    bool set_style_word(const char *word);
    uint32_t leds() const { return m_leds; }
    int frame() const; // SIMPLE frame or ring body frame

    static uint32_t led_mask(int style, int value, int min, int max);

    tcGuiImage *m_image = nullptr;
    int m_value = 0;
    int m_style = SIMPLE;
    bool m_pressed = false;
    uint32_t m_leds = 0;
    tcGuiChangeCallback m_change = nullptr;

private:
    void step(int d);
};
