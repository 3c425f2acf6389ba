/*
 * Implements a rotary control whose value, clamped to m_min..m_max, picks either a frame of its
 * image strip (SIMPLE) or a body frame plus a ring of lit frames given by a bit mask. Mouse drags
 * and wheel steps go through step, which clamps the value, refreshes the mask, repaints and
 * reports the new value through m_change. set_value changes the value from the owner side without
 * the callback. prepare takes the size from the image's frame and brings the value and mask into
 * line with the range and style.
 */
#include "gui_knob.h"

#include "gui_dragmath.h"
#include "gui_image.h"

#include <QPainter>
#include <cmath>
#include <cstring>

tcGuiKnob::tcGuiKnob(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_KNOB, index)
{
    m_w = m_h = 20;
    m_min = 0;
    m_max = 255;
}

tcGuiObject *tcGuiKnob::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiKnob(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_image = m_image;
    o->m_value = m_value;
    o->m_style = m_style;
    o->m_leds = m_leds;
    return o;
}

bool tcGuiKnob::set_style_word(const char *word)
{
    static constexpr const char *kWords[] = {"SIMPLE",      "RING_DOT", "RING_BAR", "RING_REBAR",
                                             "RING_SPREAD", "RING_Q",   "RING_PAN"};
    // Word i selects style i, in the order of the Style enum.
    for (int i = 0; i < 7; ++i) {
        if (std::strcmp(word, kWords[i]) == 0) {
            set_style(i);
            return true;
        }
    }
    return false;
}

uint32_t tcGuiKnob::led_mask(int style, int value, int min, int max)
{
    // 64-bit arithmetic keeps max - min from overflowing for extreme int ranges. A value outside
    // the range lights nothing.
    const int64_t range = int64_t(max) - min;
    const int64_t p = int64_t(value) - min;
    if (range <= 0 || p < 0 || p > range)
        return 0;
    const double f = double(p) / double(range);
    uint32_t mask = 0;
    auto bits = [&mask](int from, int to) {
        // Ring positions are bits 2 to 22; bits outside 0..23 are dropped.
        for (int i = std::max(from, 0); i <= std::min(to, 23); ++i)
            mask |= 1u << i;
    };
    switch (style) {
    case RING_DOT: {
        // Lights a single dot: half way, 0.5 * 20 + 0.5 = 10.5 gives k 10, which is bit 12. The
        // two ends light bits 2 and 22.
        const int k = int(f * 20 + 0.5);
        if (k <= 20)
            mask = 1u << (k + 2);
        break;
    }
    case RING_BAR: {
        // Fills a bar from bit 2 upward: at the minimum n is 2 and nothing is lit, and at the
        // maximum n is 23 and all of 2..22 are lit.
        const int n = int(f * 21 + 0.5) + 2;
        bits(2, std::min(n - 1, 22));
        break;
    }
    case RING_REBAR: {
        // Fills the reverse bar from the top down: at the minimum all of 2..22 are lit, and at the
        // maximum k is 21 and nothing is lit.
        const int k = int(f * 21 + 0.5);
        if (k + 2 < 24)
            bits(k + 2, 22);
        break;
    }
    case RING_SPREAD: {
        // Grows outward from centre bit 12 in both directions. s runs from 0 to 10, so the minimum
        // lights bit 12 alone and the maximum lights 2..22.
        const int64_t s = (p * 21 / 2) / range;
        bits(int(std::max<int64_t>(2, 12 - s)), 11);
        bits(13, int(std::min<int64_t>(22, 12 + s)));
        mask |= 1u << 12;
        break;
    }
    case RING_Q: {
        // Integer division truncates toward zero. a runs from -10 to 0 and b from 10 to 0, so this
        // is the spread in reverse: full at the minimum, centre only at the maximum.
        const int64_t a = ((p - range) * 21 / 2) / range;
        const int64_t b = ((range - p) * 21 / 2) / range;
        bits(int(std::max<int64_t>(2, 12 + a)), 11);
        bits(13, int(std::min<int64_t>(22, 12 + b)));
        mask |= 1u << 12;
        break;
    }
    case RING_PAN: {
        // c runs from 2 to 23 and fills from the centre toward itself. Half way c is 12 and only
        // bit 12 shows; the minimum lights 2..12 and the maximum 12..22.
        const int64_t c = p * 21 / range + 2;
        if (c > 12)
            bits(13, int(std::min<int64_t>(22, c)));
        else
            bits(int(std::max<int64_t>(2, c)), 11);
        mask |= 1u << 12;
        break;
    }
    default: break;
    }
    return mask;
}

// Ring styles draw body frame 0, or frame 1 while pressed or hovered. SIMPLE rounds the value onto
// the strip: range 0..255, 64 sections and value 128 give 128 / 255 * 63 + 0.5 = 32.1, frame 32.
int tcGuiKnob::frame() const
{
    if (m_style != SIMPLE)
        return (m_pressed || m_hot) ? 1 : 0;
    const int sections = m_image ? m_image->sections() : 1;
    const int64_t range = int64_t(m_max) - m_min;
    if (range <= 0)
        return 0;
    return int(double(int64_t(m_value) - m_min) / double(range) * (sections - 1) + 0.5);
}

void tcGuiKnob::prepare()
{
    take_default_font();
    if (m_image) {
        m_image->prepare();
        m_w = m_image->frame_width();
        m_h = m_image->frame_height();
    }
    // Adding 0 only clamps the value into the range.
    m_value = guimath::clamp_add(m_value, 0, m_min, m_max);
    m_leds = led_mask(m_style, m_value, m_min, m_max);
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(m_text_flags);
    m_ready = true;
}

void tcGuiKnob::paint(QPainter &p)
{
    if (!m_image) {
        tcGuiImage::draw_placeholder(p, m_x, m_y);
    } else {
        m_image->draw_frame(p, frame(), m_x, m_y);
        // Ring bit i is drawn as frame i + 3 over the body.
        if (m_style != SIMPLE)
            for (int i = 0; i < 24; ++i)
                if (m_leds & (1u << i))
                    m_image->draw_frame(p, i + 3, m_x, m_y);
    }
    draw_text(p, m_text_flags, 0);
}

bool tcGuiKnob::left_press(int x, int y)
{
    if (owner_locked())
        return false;
    m_press_x = x;
    m_press_y = y;
    m_pressed = true;
    repaint();
    return true;
}

void tcGuiKnob::release(int x, int y)
{
    m_pressed = false;
    m_hot = contains(x, y);
    repaint();
}

void tcGuiKnob::drag(int x, int y, int modifiers)
{
    const guimath::Delta d = guimath::take_delta(*this, x, y);
    // Diagonal moves against the knob's sense (left-up, right-down) are noise.
    if ((d.dx < 0 && d.dy > 0) || (d.dx >= 1 && d.dy < 0))
        return;
    // The larger of the two components becomes the step. Shift passes it through
    // guimath::with_shift with 5, and Control through guimath::unit.
    int v = std::abs(d.dx) > std::abs(d.dy) ? d.dx : d.dy;
    v = guimath::with_shift(v, modifiers, 5);
    if (modifiers & GUI_MOD_CONTROL)
        v = guimath::unit(v);
    step(v);
}

void tcGuiKnob::wheel(int steps, int modifiers)
{
    if (owner_locked())
        return;
    int v = guimath::wheel_distance(steps, modifiers, 1, 10);
    if (modifiers & GUI_MOD_CONTROL)
        v = guimath::unit(v);
    step(v);
}

void tcGuiKnob::step(int d)
{
    const int nv = guimath::clamp_add(m_value, d, m_min, m_max);
    // The mask is refreshed even when the clamped value did not move.
    m_leds = led_mask(m_style, nv, m_min, m_max);
    if (nv == m_value)
        return;
    m_value = nv;
    repaint();
    // Only user input reaches m_change.
    if (m_change)
        m_change(m_context, m_tag, m_value);
}

void tcGuiKnob::set_value(int v)
{
    // Out-of-range values are clamped, and a hidden knob updates without repainting.
    v = guimath::clamp_add(v, 0, m_min, m_max);
    if (v == m_value)
        return;
    m_value = v;
    m_leds = led_mask(m_style, m_value, m_min, m_max);
    if (m_visible)
        repaint();
}
