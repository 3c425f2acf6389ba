/*
 * Paints the default skin's control pictures as strips of equal frames laid side by side. Every
 * image is sized through canvas by the shared ratio in g_ratio, so setPixelRatio has to be called
 * before a set of strips is painted. paintFrames runs a per-frame callback; the frame index
 * encodes what the callback draws. For buttons, checks and radios the state is f / 3 (or f >= 3)
 * and the variant is f % 3: 0 normal, 1 hot, 2 pressed. The shared helpers drawLed, drawFace and
 * drawKnobBody stack layers in a fixed order, so later fills cover earlier ones.
 */
#include "stockart.h"

#include "palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace art {

namespace {
// Shared by every picture painted after it is set; it stays at 1 or above because setPixelRatio
// clamps it.
int g_ratio = 1;
} // namespace

// Zero or negative ratios become 1. Any larger value, such as 3, is kept as given.
void setPixelRatio(int ratio) { g_ratio = ratio < 1 ? 1 : ratio; }
int pixelRatio() { return g_ratio; }

// The pixel data starts uninitialised, so every caller fills it before painting.
QImage canvas(int w, int h, QImage::Format format)
{
    // Holds w*ratio by h*ratio device pixels. With the device pixel ratio set, QPainter works in
    // skin pixels: at ratio 2, canvas(52, 52) is 104x104, and a point at x=10 lands on device
    // x=20.
    QImage img(w * g_ratio, h * g_ratio, format);
    img.setDevicePixelRatio(g_ratio);
    return img;
}

namespace {

QImage makeStrip(int fw, int fh, int frames)
{
    QImage img = canvas(fw * frames, fh, QImage::Format_ARGB32_Premultiplied);
    // The strip starts transparent, so frames the callback leaves empty stay see-through. Knob
    // frames 2–4 are an example.
    img.fill(Qt::transparent);
    return img;
}

// Runs paint(frame) once per frame with the painter moved to the frame and
// clipped to it, so glows never bleed into a neighbour.
template <typename F>
QImage paintFrames(int fw, int fh, int frames, F &&paint)
{
    QImage img = makeStrip(fw, fh, frames);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int f = 0; f < frames; ++f) {
        // save/restore drops this frame's translation and clip; without them the translations
        // would add up from frame to frame. With fw=52, frame 3 starts at x=156.
        p.save();
        p.translate(f * fw, 0);
        p.setClipRect(0, 0, fw, fh);
        paint(p, f);
        p.restore();
    }
    return img;
}

// Linear blend of every channel, alpha included: t=0 gives a, t=1 gives b, t=0.5 the midpoint. t
// is not clamped here.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// c is taken by value, so the caller's colour keeps its own alpha.
QColor alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

// Lit: a halo of radius r*glow fading from alpha 150 to 0, then a core whose highlight is offset
// up and left toward white. With r=2 and the default glow, the halo radius is 4.6. Unlit: a shadow
// disc 0.6 wider, then a dim core of pal::led_off with only 8–16% of col.
void drawLed(QPainter &p, QPointF c, qreal r, const QColor &col, bool lit, qreal glow = 2.3)
{
    p.save();
    p.setPen(Qt::NoPen);
    if (lit) {
        QRadialGradient g(c, r * glow);
        g.setColorAt(0.0, alpha(col, 150));
        g.setColorAt(0.5, alpha(col, 55));
        g.setColorAt(1.0, alpha(col, 0));
        p.setBrush(g);
        p.drawEllipse(c, r * glow, r * glow);
        QRadialGradient core(c - QPointF(r * 0.3, r * 0.35), r * 1.2);
        core.setColorAt(0.0, mix(col, Qt::white, 0.65));
        core.setColorAt(0.6, col);
        core.setColorAt(1.0, col.darker(120));
        p.setBrush(core);
        p.drawEllipse(c, r, r);
    } else {
        p.setBrush(pal::shadow);
        p.drawEllipse(c, r + 0.6, r + 0.6);
        QRadialGradient core(c - QPointF(r * 0.3, r * 0.4), r * 1.3);
        core.setColorAt(0.0, mix(pal::led_off, col, 0.16).lighter(130));
        core.setColorAt(1.0, mix(pal::led_off, col, 0.08));
        p.setBrush(core);
        p.drawEllipse(c, r, r);
    }
    p.restore();
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// --- knobs ------------------------------------------------------------------

constexpr qreal kRingRadius = 21.2;
constexpr qreal kLedRadius = 2.0;

QPointF ledPos(QPointF c, int i)
{
    // Angle is measured clockwise from straight up, since y grows downward. i=0 sits at -135°
    // (lower left), i=10 at the top, and i=20 at +135° (lower right), so 21 LEDs span 270°.
    const qreal a = qDegreesToRadians(-135.0 + i * 13.5);
    return c + QPointF(kRingRadius * qSin(a), -kRingRadius * qCos(a));
}

// The layers go shadow, skirt, knurls, cap, rim light, dimple, then the optional hot ring. Each
// one covers the layers before it.
void drawKnobBody(QPainter &p, QPointF c, bool hot, const QColor &led)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Shadow on the panel.
    QRadialGradient sh(c + QPointF(0, 2), 18);
    sh.setColorAt(0.75, QColor(0, 0, 0, 120));
    sh.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(sh);
    p.drawEllipse(c + QPointF(0, 2), 18, 18);
    // Skirt with a knurled edge.
    QLinearGradient skirt(c.x(), c.y() - 16, c.x(), c.y() + 16);
    skirt.setColorAt(0.0, QColor(0x46, 0x4d, 0x56));
    skirt.setColorAt(1.0, QColor(0x14, 0x17, 0x1b));
    p.setBrush(skirt);
    p.setPen(QPen(QColor(0x06, 0x07, 0x09), 1.0));
    p.drawEllipse(c, 15.5, 15.5);
    // 48 knurl lines at 7.5° steps run from radius 13.2 to 15.0. They show only on the skirt,
    // outside the radius-12 cap drawn next.
    for (int i = 0; i < 48; ++i) {
        const qreal a = i * M_PI * 2 / 48;
        const QPointF d(qSin(a), -qCos(a));
        p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
        p.drawLine(c + d * 13.2, c + d * 15.0);
    }
    // Cap.
    QRadialGradient cap(c + QPointF(-4, -6), 17);
    cap.setColorAt(0.0, hot ? QColor(0x74, 0x7e, 0x8a) : QColor(0x60, 0x69, 0x74));
    cap.setColorAt(0.55, hot ? QColor(0x41, 0x48, 0x51) : QColor(0x37, 0x3d, 0x45));
    cap.setColorAt(1.0, QColor(0x1e, 0x22, 0x27));
    p.setBrush(cap);
    p.setPen(QPen(QColor(0, 0, 0, 140), 1.0));
    p.drawEllipse(c, 12.0, 12.0);
    // Rim light on the upper left.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, hot ? 70 : 45), 1.0));
    // drawArc takes angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // arc runs from 60° to 160°.
    p.drawArc(QRectF(c.x() - 11, c.y() - 11, 22, 22), 60 * 16, 100 * 16);
    // Centre dimple in the ring's colour, a hint of what the knob sets.
    drawLed(p, c, 1.8, led.darker(hot ? 120 : 190), false);
    if (hot) {
        p.setPen(QPen(alpha(led, 110), 1.0));
        p.drawEllipse(c, 17.6, 17.6);
    }
    p.restore();
}

// --- buttons ----------------------------------------------------------------

struct Face
{
    QColor top, bottom;
};

// Variant 0 is normal and 1 is hot (lighter). Variant 2 is pressed: its top is darker than its
// bottom, which reverses the gradient. Any other value gets the normal face.
Face plainFace(int variant)
{
    switch (variant) {
    case 1: return {QColor(0x47, 0x4f, 0x59), QColor(0x31, 0x37, 0x3f)};
    case 2: return {QColor(0x1f, 0x23, 0x29), QColor(0x2b, 0x31, 0x38)};
    default: return {QColor(0x3a, 0x41, 0x4a), QColor(0x29, 0x2e, 0x35)};
    }
}

Face redFace(int variant)
{
    switch (variant) {
    case 1: return {QColor(0xd4, 0x3a, 0x2c), QColor(0x92, 0x1e, 0x15)};
    case 2: return {QColor(0x6e, 0x14, 0x0e), QColor(0x8c, 0x1f, 0x16)};
    default: return {QColor(0xba, 0x2e, 0x22), QColor(0x7c, 0x17, 0x10)};
    }
}

void drawFace(QPainter &p, const QRectF &r, const Face &face, int variant, qreal radius = 3.5)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(rounded(r.translated(0, 1), radius));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, face.top);
    g.setColorAt(1.0, face.bottom);
    p.setBrush(g);
    p.setPen(QPen(QColor(0x08, 0x0a, 0x0c), 1.0));
    p.drawPath(rounded(r, radius));
    if (variant != 2) {
        p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    }
    p.restore();
}

// Lights the part `lit` of the pill face `r` from `top` down to a darker `colour`, and
// draws the divider `split` pixels in from the face's left edge.
void lightPillPart(QPainter &p, const QRectF &r, const QRectF &lit, const QColor &top, const QColor &colour,
                   qreal split)
{
    QLinearGradient g(lit.topLeft(), lit.bottomLeft());
    g.setColorAt(0.0, top);
    g.setColorAt(1.0, colour.darker(150));
    p.save();
    // The clip is inset by 1.5 so the lit fill stays inside the outline. The restore drops the
    // clip before the divider is drawn.
    p.setClipPath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), 3));
    p.fillRect(lit, g);
    p.restore();
    p.setPen(QPen(QColor(0x08, 0x0a, 0x0c), 1.0));
    p.drawLine(QPointF(r.left() + split, r.top() + 2), QPointF(r.left() + split, r.bottom() - 2));
}

void drawChannelPill(QPainter &p, int w, int h, int state, int variant, bool stereo)
{
    // Height h-2 leaves room below for drawFace's one-pixel drop shadow. That shadow ends at
    // h-0.5, still inside the frame.
    const QRectF r(0.5, 0.5, w - 1.0, h - 2.0);
    // States 1 and 3 mark channel B.
    const bool b = state == 1 || state == 3;
    drawFace(p, r, plainFace(variant), variant, 4);
    const qreal shift = variant == 2 ? 1 : 0;
    QFont big = artFont(13, true, false);
    if (!stereo) {
        const qreal half = r.width() / 2;
        // Mono pill: the lit half is the left half for A and the right half for B. The letter on
        // the lit half is dark and the other is dimmed. With w=60, r is 59 wide and each half is
        // 29.5.
        const QRectF lit =
            b ? QRectF(r.left() + half, r.top(), half, r.height()) : QRectF(r.left(), r.top(), half, r.height());
        lightPillPart(p, r, lit, variant == 1 ? pal::accent.lighter(115) : pal::accent, pal::accent, half);
        p.setFont(big);
        p.setPen(b ? pal::engrave_dim : QColor(0x05, 0x15, 0x1a));
        p.drawText(QRectF(r.left(), r.top() + shift, half, r.height()), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(b ? QColor(0x05, 0x15, 0x1a) : pal::engrave_dim);
        p.drawText(QRectF(r.left() + half, r.top() + shift, half, r.height()), Qt::AlignCenter, QStringLiteral("B"));
    } else {
        // Stereo pill: the left 66% is amber with "STEREO", and the rest shows the chosen channel
        // letter.
        const qreal split = r.width() * 0.66;
        const QRectF lit(r.left(), r.top(), split, r.height());
        lightPillPart(p, r, lit, variant == 1 ? pal::amber.lighter(112) : pal::amber, pal::amber, split);
        p.setFont(artFont(12, true, false));
        p.setPen(QColor(0x1c, 0x12, 0x02));
        p.drawText(lit.translated(0, shift), Qt::AlignCenter, QStringLiteral("STEREO"));
        p.setFont(big);
        p.setPen(pal::accent);
        p.drawText(QRectF(r.left() + split, r.top() + shift, r.width() - split, r.height()), Qt::AlignCenter,
                   b ? QStringLiteral("B") : QStringLiteral("A"));
    }
}

void drawButton(QPainter &p, int w, int h, int state, int variant, ButtonLook look)
{
    if (look == ButtonLook::ChanAB || look == ButtonLook::ChanLR) {
        drawChannelPill(p, w, h, state, variant, look == ButtonLook::ChanLR);
        return;
    }
    // States run from 0 to 3: selected means 1 or 3, out means 2 or 3.
    const bool selected = state == 1 || state == 3;
    const bool out = state >= 2;
    const QRectF r(0.5, 0.5, w - 1.0, h - 2.0);
    Face face = plainFace(variant);
    // The face is picked in steps, each able to override the one before: plain, red for a selected
    // Bypass or a hot Exit, a lit Segment colour, then a Flow lighten or darken.
    if ((look == ButtonLook::Bypass && selected) || (look == ButtonLook::Exit && variant == 1))
        face = redFace(variant);
    if (look == ButtonLook::Segment && selected) {
        const Face lit[] = {{QColor(0x23, 0x7d, 0x92), QColor(0x17, 0x56, 0x66)},
                            {QColor(0x2a, 0x8e, 0xa5), QColor(0x1a, 0x61, 0x73)},
                            {QColor(0x13, 0x4a, 0x58), QColor(0x1a, 0x5e, 0x70)}};
        // Indexed by variant, which must be 0–2. buttonStrip guarantees this through f % 3.
        face = lit[variant];
    }
    if (look == ButtonLook::Flow && selected)
        face = {face.top.lighter(118), face.bottom.lighter(112)};
    if (look == ButtonLook::Flow && out && !selected)
        face = {face.top.darker(125), face.bottom.darker(120)};
    drawFace(p, r, face, variant);
    const qreal shift = variant == 2 ? 1 : 0;
    // The LED sits near the left edge. On the pressed variant it shifts one pixel right and down,
    // like the glyphs.
    const QPointF ledAt(8.5 + shift, r.center().y() + shift);
    switch (look) {
    case ButtonLook::Flow:
        // Flow's LED is lit in states 0 and 1, when the button is not out. Being selected adds an
        // accent outline and a bar along the bottom.
        drawLed(p, ledAt, 2.6, pal::green, !out, 2.0);
        if (selected) {
            p.setPen(QPen(alpha(pal::accent, 200), 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(rounded(r.adjusted(1, 1, -1, -1), 2.5));
            p.fillRect(QRectF(r.left() + 4, r.bottom() - 2.5, r.width() - 8, 2), pal::accent);
        }
        break;
    case ButtonLook::Toggle: drawLed(p, ledAt, 2.6, pal::amber, selected, 2.0); break;
    case ButtonLook::Bypass:
        drawLed(p, QPointF(11 + shift, r.center().y() + shift), 3.4, selected ? QColor(0xff, 0xd0, 0xc0) : pal::red,
                selected, 2.0);
        break;
    case ButtonLook::Exit: {
        p.setPen(QPen(variant == 1 ? QColor(Qt::white) : pal::engrave, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center() + QPointF(shift, shift);
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
        break;
    }
    case ButtonLook::Minimize: {
        p.setPen(QPen(variant == 1 ? pal::text : pal::engrave, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center() + QPointF(shift, shift);
        p.drawLine(c + QPointF(-4.5, 3.5), c + QPointF(4.5, 3.5));
        break;
    }
    case ButtonLook::About: {
        p.setPen(variant == 1 ? pal::text : pal::engrave);
        p.setFont(artFont(13, true, false));
        p.drawText(r.translated(shift, shift), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    // Plain and Segment draw only the face.
    default: break;
    }
}

} // namespace

QImage knobStrip(const QColor &led)
{
    const QPointF c(kKnobSize / 2.0, kKnobSize / 2.0);
    return paintFrames(kKnobSize, kKnobSize, kKnobFrames, [&](QPainter &p, int f) {
        // Frames 0 and 1 are the knob body, normal and hot, with all 21 LEDs unlit. Frames 2–4
        // stay transparent. Each frame from 5 to 25 holds a single lit LED, f-5, with nothing
        // else, ready to lay over a body frame.
        if (f <= 1) {
            for (int i = 0; i < 21; ++i)
                drawLed(p, ledPos(c, i), kLedRadius, led, false);
            // End marks just outside the first and last LED.
            p.setPen(QPen(pal::engrave_dim, 1.0));
            for (int i : {-1, 21}) {
                // The end marks at i=-1 and i=21 are pulled 6° back toward the ring, to -142.5°
                // and +142.5°. They run from radius 19.5 to 24.5, across the 21.2 ring.
                const qreal a = qDegreesToRadians(-135.0 + i * 13.5 + (i < 0 ? 6.0 : -6.0));
                const QPointF d(qSin(a), -qCos(a));
                p.drawLine(c + d * 19.5, c + d * 24.5);
            }
            drawKnobBody(p, c, f == 1, led);
        } else if (f >= 5) {
            drawLed(p, ledPos(c, f - 5), kLedRadius, led, true);
        }
    });
}

QImage buttonStrip(int w, int h, ButtonLook look)
{
    // For example, f=7 gives state 2 on the hot variant.
    return paintFrames(w, h, kButtonFrames, [&](QPainter &p, int f) { drawButton(p, w, h, f / 3, f % 3, look); });
}

QImage checkStrip(int w, int h, const QColor &led)
{
    return paintFrames(w, h, kCheckFrames, [&](QPainter &p, int f) {
        const int variant = f % 3;
        // Frames 0–2 are unticked and 3–5 ticked; the LED is lit only when ticked.
        const bool ticked = f >= 3;
        const QRectF r(0.5, 0.5, w - 1.0, h - 2.0);
        drawFace(p, r, plainFace(variant), variant, 3);
        const qreal shift = variant == 2 ? 0.8 : 0;
        drawLed(p, r.center() + QPointF(shift, shift), 3.0, led, ticked, 1.9);
    });
}

// A round version of drawFace: shadow disc one pixel lower, outlined gradient disc, then the LED,
// lit in frames 3–5.
QImage radioStrip(int size, const QColor &led)
{
    return paintFrames(size, size, kCheckFrames, [&](QPainter &p, int f) {
        const int variant = f % 3;
        const bool selected = f >= 3;
        const QPointF c(size / 2.0, size / 2.0 - 0.5);
        const Face face = plainFace(variant);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(c + QPointF(0, 1), size / 2.0 - 1, size / 2.0 - 1);
        QLinearGradient g(c.x(), 0, c.x(), size);
        g.setColorAt(0.0, face.top);
        g.setColorAt(1.0, face.bottom);
        p.setBrush(g);
        p.setPen(QPen(QColor(0x08, 0x0a, 0x0c), 1.0));
        p.drawEllipse(c, size / 2.0 - 1, size / 2.0 - 1);
        drawLed(p, c, 2.9, led, selected, 1.9);
    });
}

QImage lampStrip(int size, const QColor &on)
{
    // Frame 0 is off and frame 1 on. With size=12 the LED radius is 4 and its halo 6.4, which is
    // larger than the socket; the frame clip cuts it off at the edge.
    return paintFrames(size, size, 2, [&](QPainter &p, int f) {
        const QPointF c(size / 2.0, size / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x05, 0x06, 0x07));
        p.drawEllipse(c, size / 2.0 - 0.5, size / 2.0 - 0.5);
        drawLed(p, c, size / 2.0 - 2.0, on, f == 1, 1.6);
    });
}

QImage meterBarStrip()
{
    const int w = kMeterThickness, h = kMeterLength;
    return paintFrames(w, h, 6, [&](QPainter &p, int f) {
        p.fillRect(0, 0, w, h, QColor(0x04, 0x05, 0x06));
        // Frames 0/1 are VU, 2/3 are VU60 and 4/5 are gain reduction. Even frames are the lit
        // ones.
        const bool gr = f >= 4;
        const bool lit = f % 2 == 0;
        const qreal redZone = f >= 2 && f < 4 ? 0.05 : 0.10;
        const qreal amberZone = f >= 2 && f < 4 ? 0.15 : 0.25;
        // Segments are 3 pixels tall every 4 pixels. at is the fraction down from the top. With
        // h=600, y=56 gives at≈0.096: red on VU, but amber on VU60, whose red zone stops at 0.05.
        for (int y = 0; y < h; y += 4) {
            const qreal at = (y + 1.5) / h;
            QColor c;
            if (gr) {
                // Gain reduction hangs from the top: the unlit frame is the bar.
                c = mix(pal::amber, QColor(0xff, 0x62, 0x1e), at);
                c = lit ? mix(c, QColor(0x05, 0x05, 0x05), 0.86) : c;
            } else {
                c = at < redZone ? pal::red : at < amberZone ? pal::amber : pal::green;
                c = lit ? c : mix(c, QColor(0x05, 0x06, 0x06), 0.84);
            }
            const QRectF seg(1, y, w - 2, 3);
            QLinearGradient g(seg.topLeft(), seg.topRight());
            g.setColorAt(0.0, c.darker(125));
            // The bright centre goes on the VU's lit frame and on the gain-reduction odd frame,
            // which is the bright one there.
            g.setColorAt(0.45, (lit != gr) ? c.lighter(112) : c);
            g.setColorAt(1.0, c.darker(135));
            p.fillRect(seg, g);
        }
    });
}

QImage meterLampStrip()
{
    const int w = kMeterThickness, h = 8;
    return paintFrames(w, h, 6, [&](QPainter &p, int f) {
        const bool on = f % 2 == 0;
        // Even frames are on; frames 0–3 are red and 4–5 amber.
        const QColor c = f >= 4 ? pal::amber : pal::red;
        const QRectF r(0.5, 0.5, w - 1.0, h - 1.0);
        p.setPen(QPen(QColor(0x03, 0x03, 0x04), 1.0));
        if (on) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0.0, mix(c, Qt::white, 0.4));
            g.setColorAt(1.0, c);
            p.setBrush(g);
        } else {
            p.setBrush(mix(c, QColor(0x06, 0x06, 0x06), 0.82));
        }
        p.drawRoundedRect(r, 1.5, 1.5);
    });
}

// barL and barR are the left x of the two bars, and barY is their top.
QImage meterBackground(int w, int h, int barY, int barL, int barR)
{
    QImage img = canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x05, 0x06, 0x07), 1.0));
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0.0, QColor(0x0c, 0x0e, 0x11));
    g.setColorAt(0.5, QColor(0x12, 0x15, 0x19));
    g.setColorAt(1.0, QColor(0x0c, 0x0e, 0x11));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    // Antialiasing is off so the well and tick fills cover whole skin pixels, which is two device
    // pixels at ratio 2.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int x : {barL, barR}) {
        // Each well is one pixel larger than the bar on every side. A lighter line runs under the
        // well, and a 10-pixel dark hole sits at the top for a lamp.
        p.fillRect(x - 1, barY - 1, kMeterThickness + 2, kMeterLength + 2, QColor(0x02, 0x02, 0x03));
        p.fillRect(x - 1, barY + kMeterLength + 1, kMeterThickness + 2, 1, QColor(0x2a, 0x30, 0x38));
        p.fillRect(x - 1, 1, kMeterThickness + 2, 10, QColor(0x02, 0x02, 0x03));
    }
    for (int k = 0; k <= 10; ++k) {
        // Short ticks hugging the bars; the meter writes its scale between them.
        const int y = barY + int(k / 10.0 * (kMeterLength - 1) + 0.5);
        const QColor tick = k % 5 == 0 ? QColor(0x86, 0x92, 0x9f) : QColor(0x55, 0x60, 0x6b);
        p.fillRect(barL + kMeterThickness + 1, y, 2, 1, tick);
        p.fillRect(barR - 3, y, 2, 1, tick);
    }
    return img;
}

QImage blank()
{
    // A transparent picture of one skin pixel, so 2x2 device pixels at ratio 2.
    QImage img = canvas(1, 1, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

} // namespace art
