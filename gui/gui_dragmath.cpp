/*
 * Drag and wheel arithmetic for knobs and sliders. take_delta consumes each mouse point in turn.
 */
#include "gui_dragmath.h"

#include <algorithm>
#include <cstdint>

namespace guimath {

Delta take_delta(tcGuiObject &o, int x, int y)
{
    const Delta d{x - o.m_press_x, o.m_press_y - y};
    o.m_press_x = x;
    o.m_press_y = y;
    return d;
}

int with_shift(int d, int modifiers, int shift_factor) { return (modifiers & GUI_MOD_SHIFT) ? d * shift_factor : d; }

int clamp_add(int value, int d, int min, int max)
{
    // The 64-bit sum avoids int overflow. A max below min clamps to min.
    const int64_t v = int64_t(value) + d;
    return int(std::clamp<int64_t>(v, min, std::max(min, max)));
}

} // namespace guimath
