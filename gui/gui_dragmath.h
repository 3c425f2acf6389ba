// Mouse and wheel maths shared by the knob and the slider. GUI thread only.
#pragma once

#include "gui_object.h"

namespace guimath {
// Movement since the object's last point (dx right, dy up positive); stores
// (x, y) as the new last point.
struct Delta
{
    int dx;
    int dy;
};
Delta take_delta(tcGuiObject &o, int x, int y);
// Shift multiplies d by shift_factor.
int with_shift(int d, int modifiers, int shift_factor);
// -1, 0 or 1.
inline int unit(int d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }
// Wheel steps to a distance: steps * per_step, or steps * per_step_shift with Shift.
inline int wheel_distance(int steps, int modifiers, int per_step, int per_step_shift)
{
    return steps * ((modifiers & GUI_MOD_SHIFT) ? per_step_shift : per_step);
}
// value + d clamped to [min, max].
int clamp_add(int value, int d, int min, int max);
} // namespace guimath
