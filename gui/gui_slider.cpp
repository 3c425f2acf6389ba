/*
 * Keeps a slider's integer value and its thumb's pixel position in step, paints rail and thumb,
 * and turns presses, drags and wheel turns into value changes. prepare clamps the value into
 * [m_min, m_max], takes the rail's frame as the slider's size and places the thumb through
 * value_to_pos. With Control held, step moves the value directly. Otherwise it moves the thumb by
 * pixels, derives the value with pos_to_value and snaps it to the range ends. m_change fires only
 * from step, when the value changed and the slider is ready; set_value never calls it.
 */
#include "gui_slider.h"

#include "gui_dragmath.h"
#include "gui_image.h"

#include <QPainter>
#include <cmath>

tcGuiSlider::tcGuiSlider(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_SLIDER, index)
{
    // Size used when no rail image is given, with a range of 0 to 255.
    m_w = 40;
    m_h = 100;
    m_min = 0;
    m_max = 255;
}

tcGuiObject *tcGuiSlider::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiSlider(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_rail = m_rail;
    o->m_thumb = m_thumb;
    o->m_thumb_w = m_thumb_w;
    o->m_thumb_h = m_thumb_h;
    o->m_value = m_value;
    o->m_pos = m_pos;
    o->m_horizontal = m_horizontal;
    o->m_two_frame = m_two_frame;
    return o;
}

int tcGuiSlider::value_to_pos(int value) const
{
    // 64-bit, so max minus min cannot overflow; an empty or inverted range puts the thumb at the
    // minimum end.
    const int64_t range = int64_t(m_max) - m_min;
    const double f = range > 0 ? double(int64_t(value) - m_min) / double(range) : 0.0;
    // Rounded by the value's sign: +0.5, or -0.5 for a negative value.
    const double t = (m_horizontal ? m_w - m_thumb_w : m_h - m_thumb_h) * f;
    const int along = int(t + (value < 0 ? -0.5 : 0.5));
    // Vertical sliders grow upward: with h 100, thumb_h 20 and range 0 to 255, value 255 gives 10
    // and value 0 gives 90.
    if (m_horizontal)
        return along + m_thumb_w / 2;
    return m_h - m_thumb_h / 2 - along;
}

int tcGuiSlider::pos_to_value(int pos) const
{
    const double range = double(int64_t(m_max) - m_min);
    const int travel = m_horizontal ? m_w - m_thumb_w : m_h - m_thumb_h;
    // A thumb as long as the slider leaves no travel, so every position reads as the minimum.
    if (travel <= 0)
        return m_min;
    // Inverts value_to_pos: on that slider, pos 50 gives along 40, and 40 times 255 over 80 is
    // 127.5, which rounds to 128.
    const double along = m_horizontal ? pos - m_thumb_w / 2 : m_h - m_thumb_h / 2 - pos;
    const double v = std::round(along * range / travel + m_min); // half away from zero
    return int(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

void tcGuiSlider::prepare()
{
    take_default_font();
    // A zero step through clamp_add keeps the value within [m_min, m_max].
    m_value = guimath::clamp_add(m_value, 0, m_min, m_max);
    int sections = 1;
    if (m_rail) {
        m_rail->prepare();
        sections = m_rail->sections();
        m_w = m_rail->frame_width();
        m_h = m_rail->frame_height();
    }
    if (m_thumb) {
        // The thumb is cut into its own frames, whatever the rail's count.
        m_thumb->prepare();
        m_thumb_w = m_thumb->frame_width();
        // Width is one frame of the thumb image; height is the whole image.
        m_thumb_h = m_thumb->m_h;
    }
    // Only a rail of several sections has a lit frame, so presses and releases repaint only then.
    m_two_frame = sections > 1;
    m_pos = value_to_pos(m_value);
    m_box = guiBox(m_x, m_y, m_w, m_h);
    layout_text(m_text_flags);
    m_ready = true;
}

void tcGuiSlider::paint(QPainter &p)
{
    // A one-frame strip has no lit frame: it stays on frame 0.
    const int frame = (m_two_frame && (m_pressed || m_hot)) ? 1 : 0;
    if (m_rail)
        m_rail->draw_frame(p, frame, m_x, m_y);
    else
        tcGuiImage::draw_placeholder(p, m_x, m_y);
    // The thumb is centred on m_pos along the rail and flush with the slider's edge across it.
    const int tx = m_horizontal ? m_x + m_pos - m_thumb_w / 2 : m_x;
    const int ty = m_horizontal ? m_y : m_y + m_pos - m_thumb_h / 2;
    // A one-frame thumb beside a two-frame rail keeps its only frame.
    if (m_thumb)
        m_thumb->draw_frame(p, m_thumb->sections() > 1 ? frame : 0, tx, ty);
    else
        tcGuiImage::draw_placeholder(p, tx, ty);
    draw_text(p, m_text_flags, 0);
}

bool tcGuiSlider::left_press(int x, int y)
{
    if (owner_locked())
        return false;
    m_press_x = x;
    m_press_y = y;
    m_pressed = true;
    if (m_two_frame)
        repaint();
    return true;
}

void tcGuiSlider::release(int x, int y)
{
    m_pressed = false;
    // Hover is recomputed here, since the pointer may have left while held.
    m_hot = contains(x, y);
    if (m_two_frame)
        repaint();
}

void tcGuiSlider::drag(int x, int y, int modifiers)
{
    const guimath::Delta d = guimath::take_delta(*this, x, y);
    step(guimath::with_shift(m_horizontal ? d.dx : d.dy, modifiers, 5), modifiers);
}

void tcGuiSlider::wheel(int steps, int modifiers)
{
    if (owner_locked())
        return;
    step(guimath::wheel_distance(steps, modifiers, 3, 10), modifiers);
}

void tcGuiSlider::step(int d, int modifiers)
{
    int nv;
    if (modifiers & GUI_MOD_CONTROL) {
        nv = guimath::clamp_add(m_value, guimath::unit(d), m_min, m_max);
        m_pos = value_to_pos(nv);
    } else {
        // The vertical position runs downward, so d is negated; the position is bounded to plus or
        // minus 2 to the 24th.
        m_pos = guimath::clamp_add(m_pos, m_horizontal ? d : -d, -(1 << 24), 1 << 24);
        nv = pos_to_value(m_pos);
        // Past either end the value snaps to that end and the thumb is re-placed there, so it
        // cannot run off the rail.
        if (nv < m_min || nv > m_max) {
            nv = nv < m_min ? m_min : m_max;
            m_pos = value_to_pos(nv);
        }
    }
    if (nv == m_value)
        return;
    m_value = nv;
    repaint();
    // The callback waits for prepare; set_value and set_range never reach it.
    if (m_ready && m_change)
        m_change(m_context, m_tag, m_value);
}

void tcGuiSlider::set_value(int v)
{
    v = guimath::clamp_add(v, 0, m_min, m_max);
    // An unchanged value skips the repaint, and a hidden slider only updates its fields.
    if (v == m_value)
        return;
    m_value = v;
    m_pos = value_to_pos(v);
    if (m_visible)
        repaint();
}
