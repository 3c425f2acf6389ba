// Image strips of the default skin's controls: knobs with LED rings, buttons,
// check boxes, radio items, lamps and the meter parts. Each returns one
// picture of equal frames laid side by side, as the skin's "sections" expect.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace art {

// Device pixels per skin pixel of the pictures painted next (1 or 2). Every
// picture is painted in skin pixels; at 2 it holds twice the pixels each way
// (the skin's NAME@2x.png beside NAME.png).
void setPixelRatio(int ratio);
int pixelRatio();
// A picture of w x h skin pixels at the current ratio, ready to paint on.
QImage canvas(int w, int h, QImage::Format format);

inline constexpr int kKnobSize = 52;
inline constexpr int kKnobFrames = 26;   // body, body hot, 3 unused, 21 LEDs
inline constexpr int kButtonFrames = 12; // 4 states x normal, hot, pressed
inline constexpr int kCheckFrames = 6;   // off, ticked x normal, hot, pressed
inline constexpr int kMeterLength = 600;
inline constexpr int kMeterThickness = 12;

QImage knobStrip(const QColor &led);

enum class ButtonLook {
    Plain,    // every state alike
    Flow,     // green LED in states 0/1, dark when out (2/3); 1 and 3 selected
    Segment,  // one of a row of choices: lit face in states 1/3
    Toggle,   // amber LED in states 1/3
    Bypass,   // red face in states 1/3
    Exit,     // window close: red when hot
    Minimize, // window minimise bar
    About,    // "i" for the about box
    ChanAB,   // "A | B" with the edited channel lit
    ChanLR,   // "STEREO" with the selected channel marked
};
QImage buttonStrip(int w, int h, ButtonLook look);

QImage checkStrip(int w, int h, const QColor &led);
QImage radioStrip(int size, const QColor &led);
QImage lampStrip(int size, const QColor &on);

// Six frames: VU lit/unlit, VU60 lit/unlit, gain reduction lit/unlit.
QImage meterBarStrip();
QImage meterLampStrip();
// The meter's case: two bar wells, lamp holes and scale ticks.
QImage meterBackground(int w, int h, int barY, int barL, int barR);

QImage blank();

} // namespace art
