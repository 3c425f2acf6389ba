// Value controls: knob, slider, button, check box, lamp, radio group.
#include "gui_test_support.h"

#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_knob.h"
#include "gui/gui_lamp.h"
#include "gui/gui_radio.h"
#include "gui/gui_slider.h"
#include "gui/tczuzadwidget.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a mask with every bit from `from` to `to` set, both ends included; for example,
// bitsFrom(2, 4) is 0b11100 = 28, and from > to gives 0. In the knob tables, bits 2 to 22 are the
// full 21-LED ring.
uint32_t bitsFrom(int from, int to)
{
    uint32_t m = 0;
    for (int i = from; i <= to; ++i)
        m |= 1u << i;
    return m;
}

// Each style maps a value in 0..255 onto LED bits 2..22. For example, RING_DOT at 128 lights only
// bit 12, the middle LED. SIMPLE lights nothing, and values outside the range (300 and -1) give an
// empty mask rather than being clamped.
TEST(GuiKnob, LedMasksPerStyle)
{
    using K = tcGuiKnob;
    struct Case
    {
        int style, value;
        uint32_t want;
    } cases[] = {
        {K::RING_BAR, 0, 0},
        {K::RING_BAR, 255, bitsFrom(2, 22)},
        {K::RING_DOT, 0, 1u << 2},
        {K::RING_DOT, 255, 1u << 22},
        {K::RING_DOT, 128, 1u << 12},
        {K::RING_REBAR, 0, bitsFrom(2, 22)},
        {K::RING_REBAR, 255, 0},
        {K::RING_SPREAD, 0, 1u << 12},
        {K::RING_SPREAD, 255, bitsFrom(2, 22)},
        {K::RING_Q, 255, 1u << 12},
        {K::RING_Q, 0, bitsFrom(2, 22)},
        {K::RING_PAN, 0, bitsFrom(2, 12)},
        {K::RING_PAN, 255, bitsFrom(12, 22)},
        {K::RING_PAN, 128, 1u << 12},
        {K::SIMPLE, 100, 0},
        {K::RING_BAR, 300, 0},
        {K::RING_BAR, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(K::led_mask(c.style, c.value, 0, 255), c.want) << "style " << c.style << " value " << c.value;
    EXPECT_EQ(K::led_mask(K::RING_BAR, 5, 5, 5), 0u); // empty range
    // The span INT32_MAX - INT32_MIN does not fit in an int, yet the value at the top must still
    // light the full bar.
    EXPECT_EQ(K::led_mask(K::RING_BAR, INT32_MAX, INT32_MIN, INT32_MAX), bitsFrom(2, 22));
}

// Each test case builds a fresh rig, so every drag starts from a knob at value 100 with no reports
// yet. The rig has a 200 x 200 host, a knob at (50, 50) drawn from a 26-frame 40 x 40 strip, and
// reports going to `calls` under id 7.
struct KnobRig
{
    tcZUZadWidget w;
    // Kept as a raw pointer so tests can reach the master's lock flag and update list after it is
    // handed to the widget.
    TestMaster *m = new TestMaster;
    tcGuiKnob *k;
    Calls calls;
    KnobRig()
    {
        w.resize(200, 200);
        w.set_master(m);
        k = addObject<tcGuiKnob>(*m, "k");
        k->m_image = makeStrip(*m, "kimg", 26, 40, 40);
        k->set_x(50);
        k->set_y(50);
        k->m_value = 100;
        k->prepare();
        k->show(true);
        // bind gives the receiver and the id that goes with each report; m_change picks which
        // Calls member receives it, so a report arrives as the pair (7, value).
        k->bind(&calls, 7);
        k->m_change = &Calls::change;
    }
    // The move is built as a raw QMouseEvent so it carries the held left button and the given
    // modifiers. The widget's move throttle is stopped before the release.
    void dragTo(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(&w, Qt::LeftButton, {}, from);
        QMouseEvent e(QEvent::MouseMove, to, w.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&w, &e);
        w.move_throttle().stop();
        QTest::mouseRelease(&w, Qt::LeftButton, {}, to);
    }
};

// Every drag presses at (60, 60), which starts at value 100. The larger of the two offsets decides
// the step, and right counts as up. Shift multiplies the distance by 5 (10 pixels become 50).
// Control makes the whole drag one unit. In the last case, 400 pixels up would give 500, which is
// clamped to 255.
TEST(GuiKnob, DragStepsWithModifiers)
{
    struct Case
    {
        QPoint to;
        Qt::KeyboardModifiers mods;
        int want;
    } cases[] = {
        {{60, 50}, {}, 110},                  // 10 up
        {{60, 50}, Qt::ShiftModifier, 150},   // 5 times
        {{60, 50}, Qt::ControlModifier, 101}, // one unit
        {{70, 58}, {}, 110},                  // right 10, up 2: dx wins
        {{57, 58}, {}, 100},                  // left 3, up 2: ignored
        {{63, 62}, {}, 100},                  // right 3, down 2: ignored
        {{60, 70}, {}, 90},                   // down 10
        {{60, 60 - 400}, {}, 255},            // clamped
    };
    for (const Case &c : cases) {
        KnobRig r;
        r.dragTo(QPoint(60, 60), c.to, c.mods);
        EXPECT_EQ(r.k->value(), c.want) << c.to.x() << "," << c.to.y();
        // An unchanged value produces no report at all; a changed one ends with the pair (7, new
        // value).
        if (c.want != 100)
            EXPECT_EQ(r.calls.values.back(), std::make_pair(7, c.want));
        else
            EXPECT_TRUE(r.calls.values.empty());
    }
}

TEST(GuiKnob, WheelLockAndOwnerPush)
{
    KnobRig r;
    r.m->updates.clear();
    // One plain wheel step on the knob is one unit: 100 becomes 101.
    r.k->wheel(1, 0);
    // A step repaints the knob's own box and caption, not the window.
    ASSERT_EQ(r.m->updates.size(), 1u);
    EXPECT_EQ(r.m->updates[0], r.k->update_rect());
    EXPECT_EQ(r.m->updates[0], guiBox(50, 50, 40, 40));
    // Shift makes a step ten units (101 to 111). With Control as well, the step is one unit again,
    // so 111 goes down to 110.
    r.k->wheel(1, GUI_MOD_SHIFT);
    r.k->wheel(-1, GUI_MOD_SHIFT | GUI_MOD_CONTROL);
    EXPECT_EQ(r.calls.just_values(), (std::vector<int>{101, 111, 110}));
    // While the master is locked, wheel steps are dropped and left_press returns false, so the
    // value stays at 110.
    r.m->locked = true;
    r.k->wheel(1, 0);
    EXPECT_FALSE(r.k->left_press(60, 60));
    EXPECT_EQ(r.k->value(), 110);
    r.m->locked = false;
    // The owner's value is clamped and never reported back.
    r.k->set_value(1000);
    EXPECT_EQ(r.k->value(), 255);
    r.k->set_value(-5);
    EXPECT_EQ(r.k->value(), 0);
    // Only the three wheel steps reported; the two set_value calls added nothing.
    EXPECT_EQ(r.calls.values.size(), 3u);
}

TEST(GuiKnob, RingRendersBodyAndLeds)
{
    TestMaster m;
    auto *k = addObject<tcGuiKnob>(m, "k");
    // 26 frames of 4 x 4: body 0/1, LEDs from frame 3.
    k->m_image = makeStrip(m, "ring", 26, 4, 4);
    k->set_style(tcGuiKnob::RING_DOT);
    k->set_value(255);
    k->prepare();
    k->show(true);
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    k->paint(p);
    p.end();
    // Opaque frames: the last LED drawn (bit 22, frame 25) is what shows.
    EXPECT_EQ(img.pixelColor(1, 1), stripColour(25));
    // LED bit b is drawn from frame b + 3. At value 0 the dot sits on bit 2, so frame 5 shows,
    // just as bit 22 showed frame 25.
    k->set_value(0);
    img.fill(Qt::black);
    QPainter p2(&img);
    k->paint(p2);
    p2.end();
    EXPECT_EQ(img.pixelColor(1, 1), stripColour(5)); // bit 2
}

TEST(GuiKnob, SimpleFrameFollowsValue)
{
    TestMaster m;
    auto *k = addObject<tcGuiKnob>(m, "k");
    k->m_image = makeStrip(m, "s", 11, 4, 4);
    k->prepare();
    struct Case
    {
        int v, frame;
    } cases[] = {{0, 0}, {255, 10}, {128, 5}, {12, 0}, {13, 1}};
    for (const Case &c : cases) {
        k->set_value(c.v);
        EXPECT_EQ(k->frame(), c.frame) << c.v;
    }
}

// Rail and thumb each get a two-frame strip that is 20 pixels across and `rail_len` or `thumb_len`
// long along the slider's axis. No position is set, so the slider sits at the origin.
tcGuiSlider *makeSlider(TestMaster &m, bool horizontal, int min, int max, int rail_len, int thumb_len)
{
    auto *s = addObject<tcGuiSlider>(m, horizontal ? "h" : "v");
    s->m_horizontal = horizontal;
    s->m_min = min;
    s->m_max = max;
    s->m_rail = horizontal ? makeStrip(m, "hr", 2, rail_len, 20) : makeStrip(m, "vr", 2, 20, rail_len);
    s->m_thumb = horizontal ? makeStrip(m, "ht", 2, thumb_len, 20) : makeStrip(m, "vt", 2, 20, thumb_len);
    s->prepare();
    s->show(true);
    return s;
}

TEST(GuiSlider, ValueAndPositionRoundTrips)
{
    for (bool horizontal : {false, true}) {
        TestMaster m;
        // Fewer values than pixels: every value from 0 up comes back from its position;
        // a negative one rounds its position down and may read back one value lower.
        tcGuiSlider *s = makeSlider(m, horizontal, -60, 20, 200, 10);
        for (int v = 0; v <= 20; ++v)
            EXPECT_EQ(s->pos_to_value(s->value_to_pos(v)), v) << v;
        for (int v = -60; v < 0; ++v) {
            const int back = s->pos_to_value(s->value_to_pos(v));
            EXPECT_TRUE(back == v || back == v - 1) << v << " " << back;
        }
        // Larger values are further right or higher.
        EXPECT_EQ(s->value_to_pos(-60), horizontal ? 5 : 195);
        EXPECT_EQ(s->value_to_pos(20), horizontal ? 195 : 5);
        // More values than pixels: every pixel comes back from its value.
        TestMaster m2;
        // Here 1001 values share 100 pixels of travel, so positions 5..105 are all the pixels
        // there are.
        tcGuiSlider *t = makeSlider(m2, horizontal, 0, 1000, 110, 10);
        for (int p = 5; p <= 105; ++p)
            EXPECT_EQ(t->value_to_pos(t->pos_to_value(p)), p) << p;
    }
}

TEST(GuiSlider, RoundingTakesTheValuesSign)
{
    // Travel 190 pixels for -10..10: -5 and 5 fall on half pixels (47.5 and 142.5);
    // a negative value rounds down, a positive one up.
    for (bool horizontal : {false, true}) {
        TestMaster m;
        tcGuiSlider *s = makeSlider(m, horizontal, -10, 10, 200, 10);
        // Vertically, -5 is 47.5 pixels above the lower stop at 195, rounded down to 47, giving
        // 148. Horizontally it is 5 + 47.
        EXPECT_EQ(s->value_to_pos(-5), horizontal ? 5 + 47 : 200 - 5 - 47) << horizontal;
        EXPECT_EQ(s->value_to_pos(5), horizontal ? 5 + 143 : 200 - 5 - 143) << horizontal;
    }
}

// A two-frame rail with a one-frame thumb: the thumb keeps its whole width and its only
// frame, pressed or not, instead of being cut in two and drawn as a placeholder.
TEST(GuiSlider, ThumbFramesAreTheThumbsOwn)
{
    tcZUZadWidget w;
    w.resize(200, 200);
    auto *m = new TestMaster;
    w.set_master(m);
    auto *s = addObject<tcGuiSlider>(*m, "s");
    s->m_rail = makeStrip(*m, "rail", 2, 20, 100);
    s->m_thumb = makeStrip(*m, "thumb", 1, 20, 10);
    s->set_x(50);
    s->set_y(50);
    s->prepare();
    s->show(true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The thumb's width comes from its own one-frame strip (20), not from half of the rail's two
    // frames.
    EXPECT_EQ(s->m_thumb_w, 20);
    s->set_value(0); // the thumb at the bottom: rows 140..149
    // This point lies 15 across the rail and 95 down its 100 rows, inside the thumb's rows 90..99.
    const QPoint thumb(50 + 15, 50 + 95);
    EXPECT_EQ(w.grab().toImage().pixel(thumb), stripColour(0).rgb());
    QTest::mousePress(&w, Qt::LeftButton, {}, thumb);
    EXPECT_EQ(w.grab().toImage().pixel(thumb), stripColour(0).rgb()) << "pressed: still the thumb's frame";
    EXPECT_EQ(w.grab().toImage().pixel(50 + 5, 50 + 5), stripColour(1).rgb()) << "the rail shows its pressed frame";
    QTest::mouseRelease(&w, Qt::LeftButton, {}, thumb);
}

TEST(GuiSlider, WheelAndDragSteps)
{
    TestMaster m;
    // A rail of 265 with a thumb of 10 leaves 255 pixels of travel for 0..255, one pixel per
    // value. Position is y, so a higher value means a smaller position.
    tcGuiSlider *s = makeSlider(m, false, 0, 255, 265, 10);
    Calls calls;
    s->bind(&calls, 3);
    s->m_change = &Calls::change;
    s->set_value(100);
    const int pos = s->position();
    // A plain wheel step on this slider is three units (100 to 103); Control makes it one unit and
    // Shift ten.
    s->wheel(1, 0);
    EXPECT_EQ(s->position(), pos - 3); // up = higher = smaller y
    EXPECT_EQ(s->value(), 103);
    s->wheel(1, GUI_MOD_CONTROL);
    EXPECT_EQ(s->value(), 104);
    s->wheel(-1, GUI_MOD_SHIFT);
    EXPECT_EQ(s->value(), 94);
    EXPECT_EQ(calls.just_values(), (std::vector<int>{103, 104, 94}));
    // A drag past the end stops at the bound with the thumb on it.
    ASSERT_TRUE(s->left_press(5, 100));
    // 1000 pixels upward would overshoot far past 255; both the value and the thumb stop at the
    // top bound.
    s->drag(5, 100 - 1000, 0);
    EXPECT_EQ(s->value(), 255);
    EXPECT_EQ(s->position(), s->value_to_pos(255));
    s->release(5, 100);
    // Owner pushes clamp and do not call back.
    s->set_value(-9);
    EXPECT_EQ(s->value(), 0);
    // Three wheel reports plus one from the drag; the owner's set_value(-9) reports nothing.
    EXPECT_EQ(calls.values.size(), 4u);
}

// The button uses a 12-frame 40 x 20 strip at (50, 50). Press events report through Calls::change
// and clicks through Calls::click, both under id 4.
struct ButtonRig
{
    tcZUZadWidget w;
    TestMaster *m = new TestMaster;
    tcGuiButton *b;
    Calls calls;
    ButtonRig()
    {
        w.resize(200, 200);
        w.set_master(m);
        b = addObject<tcGuiButton>(*m, "b");
        b->m_image = makeStrip(*m, "bimg", 12, 40, 20);
        b->set_x(50);
        b->set_y(50);
        b->prepare();
        b->show(true);
        b->bind(&calls, 4);
        b->m_press_event = &Calls::change;
        b->m_click = &Calls::click;
    }
    // Sends a move with the left button held, after stopping the widget's move throttle.
    void move(QPoint pt)
    {
        w.move_throttle().stop();
        QMouseEvent e(QEvent::MouseMove, pt, w.mapToGlobal(pt), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&w, &e);
    }
};

TEST(GuiButton, PressEventsAndClick)
{
    ButtonRig r;
    QTest::mousePress(&r.w, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(r.b->frame(), 2);
    r.move(QPoint(150, 150));
    r.move(QPoint(60, 60));
    QTest::mouseRelease(&r.w, Qt::LeftButton, {}, QPoint(60, 60));
    // Press, move out, move back and release inside give the press-event values 0, 2, 3, 1, in
    // that order.
    EXPECT_EQ(r.calls.just_values(), (std::vector<int>{0, 2, 3, 1}));
    // One click, reported with the button's id.
    EXPECT_EQ(r.calls.clicks, std::vector<int>{4});
    EXPECT_EQ(r.b->frame(), 1); // hot
}

TEST(GuiButton, ReleaseOutsideDoesNotClickEvenWhenTheMoveWasThrottled)
{
    {
        ButtonRig r;
        QTest::mousePress(&r.w, Qt::LeftButton, {}, QPoint(60, 60));
        r.move(QPoint(150, 150));
        QTest::mouseRelease(&r.w, Qt::LeftButton, {}, QPoint(150, 150));
        EXPECT_EQ(r.calls.just_values(), (std::vector<int>{0, 2}));
        EXPECT_TRUE(r.calls.clicks.empty());
    }
    {
        ButtonRig r;
        QTest::mousePress(&r.w, Qt::LeftButton, {}, QPoint(60, 60));
        // With no move seen, the release position alone decides that the pointer left the button,
        // so no click follows and the last value is 2, as after a move out.
        QTest::mouseRelease(&r.w, Qt::LeftButton, {}, QPoint(150, 150)); // no move seen
        EXPECT_EQ(r.calls.just_values(), (std::vector<int>{0, 2}));
        EXPECT_TRUE(r.calls.clicks.empty());
    }
}

TEST(GuiButton, StatesFramesAndLock)
{
    ButtonRig r;
    r.b->set_state(2);
    // State 2 shows frame 6. The state 9 is clamped to 3, and neither call reports to the owner.
    EXPECT_EQ(r.b->frame(), 6);
    r.b->set_state(9);
    EXPECT_EQ(r.b->state(), 3);
    EXPECT_TRUE(r.calls.values.empty());
    r.m->locked = true;
    QTest::mousePress(&r.w, Qt::LeftButton, {}, QPoint(60, 60));
    // A locked master lets no object capture the press.
    EXPECT_EQ(r.m->left_captured(), nullptr);
    EXPECT_TRUE(r.calls.values.empty());
    // The caption is centred when the skin gave no offsets.
    EXPECT_EQ(r.b->m_text_x, 19);
    EXPECT_EQ(r.b->m_text_y, 9);
}

TEST(GuiCheckBox, ClickTogglesAndReports)
{
    tcZUZadWidget w;
    auto *m = new TestMaster;
    w.set_master(m);
    auto *c = addObject<tcGuiCheckBox>(*m, "c");
    c->m_image = makeStrip(*m, "cimg", 6, 20, 20);
    c->prepare();
    c->show(true);
    Calls calls;
    c->bind(&calls, 1);
    c->m_change = &Calls::change;
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5));
    // The first click ticks and reports 1; the second unticks and reports 0.
    EXPECT_EQ(calls.just_values(), (std::vector<int>{1, 0}));
    c->set_ticked(true);
    // A tick set by the owner is not reported back.
    EXPECT_EQ(calls.values.size(), 2u);
    EXPECT_EQ(c->frame(), 4); // ticked + hot
}

TEST(GuiLamp, StateOutsideTheStripShowsFrameZero)
{
    TestMaster m;
    auto *l = addObject<tcGuiLamp>(m, "l");
    l->m_image = makeStrip(m, "limg", 3, 10, 10);
    l->prepare();
    struct Case
    {
        int state, frame;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 0}};
    for (const Case &c : cases) {
        l->set_state(c.state);
        EXPECT_EQ(l->frame(), c.frame) << c.state;
    }
}

TEST(GuiRadio, SelectionByUserAndOwner)
{
    tcZUZadWidget w;
    w.resize(300, 300);
    auto *m = new TestMaster;
    w.set_master(m);
    auto *g = addObject<tcGuiRadioGroup>(*m, "g");
    g->m_item_image = makeStrip(*m, "item", 6, 10, 10);
    g->set_x(100);
    g->set_y(100);
    g->m_selected_id.set("nobody");
    tcGuiRadioItem *items[3];
    const char *ids[] = {"r0", "r1", "r2"};
    for (int i = 0; i < 3; ++i) {
        items[i] = addObject<tcGuiRadioItem>(*m, ids[i]);
        items[i]->m_group = g;
        g->add_item(items[i]);
        // Items get no receiver of their own; their ids 20..22 are what the group reports when one
        // is chosen.
        items[i]->bind(nullptr, 20 + i);
    }
    items[2]->set_x(50); // relative to the group
    g->prepare();
    for (auto *it : items)
        it->show(true);
    g->show(true);
    // No item matches the selected id: the first one is selected.
    EXPECT_EQ(g->selected(), items[0]);
    // Items are placed relative to the group at (100, 100): the first at an offset of 10, 10, the
    // next 15 lower, and item 2 at x 50 + 100.
    EXPECT_EQ(items[0]->m_x, 110);
    EXPECT_EQ(items[0]->m_y, 110);
    EXPECT_EQ(items[1]->m_y, 125);
    EXPECT_EQ(items[2]->m_x, 150);
    EXPECT_EQ(items[0]->m_text_x, 15);

    Calls calls;
    g->bind(&calls, 9);
    g->m_change = &Calls::change;
    // The point (112, 127) lies inside item 1's 10 x 10 box at (110, 125).
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(112, 127));
    EXPECT_EQ(g->selected(), items[1]);
    // The report carries the group's id 9 with the chosen item's id 21.
    EXPECT_EQ(calls.values, (std::vector<std::pair<int, int>>{{9, 21}}));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(112, 127)); // already selected
    EXPECT_EQ(calls.values.size(), 1u);
    // A selection set by the owner clears the old item but reports nothing.
    g->set_selection(items[2]);
    EXPECT_EQ(g->selected(), items[2]);
    EXPECT_FALSE(items[1]->m_selected);
    EXPECT_EQ(calls.values.size(), 1u);
    EXPECT_EQ(items[2]->frame(), 3);
    EXPECT_FALSE(g->contains(100, 100));
}

TEST(GuiImageRender, FrameSelectionAndPlaceholder)
{
    TestMaster m;
    tcGuiImage *img = makeStrip(m, "six", 6, 20, 10);
    // The strip's width is six frames of 20 pixels each.
    ASSERT_EQ(img->m_w, 120);
    QImage out(40, 40, QImage::Format_ARGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    img->draw_frame(p, 2, 0, 0);
    // Frames run 0..5, so index 6 draws the 16 x 16 placeholder at (20, 20) instead.
    img->draw_frame(p, 6, 20, 20); // past the last frame
    p.end();
    EXPECT_EQ(out.pixelColor(0, 0), stripColour(2));
    EXPECT_EQ(out.pixelColor(19, 9), stripColour(2));
    EXPECT_EQ(out.pixelColor(20, 0), QColor(Qt::black)); // nothing beyond the frame
    // Placeholder: white fill, red outline and diagonals, 16 x 16.
    EXPECT_EQ(out.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(27, 22), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(35, 35), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(36, 36), QColor(Qt::black));

    // An object whose image file is missing draws the placeholder.
    TestMaster m2(testData("skins/basic"));
    ASSERT_EQ(m2.load_skin(), 0);
    auto *missing = static_cast<tcGuiImage *>(m2.find_object("missing"));
    auto *knob = addObject<tcGuiKnob>(m2, "kk");
    knob->m_image = missing;
    knob->prepare();
    knob->show(true);
    // With its image file missing, the knob still comes out 20 wide, and it paints the placeholder
    // at its origin.
    EXPECT_EQ(knob->m_w, 20);
    out.fill(Qt::black);
    QPainter p2(&out);
    knob->paint(p2);
    p2.end();
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(7, 2), QColor(Qt::white));
}

} // namespace
