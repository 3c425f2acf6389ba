// Text and list controls: display, combo with its drop-down, list box, label.
#include "gui_test_support.h"

#include "gui/gui_combo.h"
#include "gui/gui_display.h"
#include "gui/gui_label.h"
#include "gui/gui_listbox.h"
#include "gui/tczuzadwidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The display shows eight columns. Here the five-character text is padded with three spaces, and
// because it fits, auto scroll leaves it still.
TEST(GuiDisplay, ShortTextIsPaddedAndDoesNotScroll)
{
    TestMaster m;
    auto *d = addObject<tcGuiDisplay>(m, "d");
    d->set_auto_scroll(true);
    d->prepare();
    d->set_text("-12.5");
    EXPECT_EQ(d->shown(), "-12.5   ");
    for (int i = 0; i < 10; ++i)
        d->tick();
    EXPECT_EQ(d->shown(), "-12.5   ");
}

// The marquee runs over the text followed by the seven-character separator of two spaces, three
// dots and two spaces. That makes 12 + 7 = 19 start positions, and the view advances one position
// every third tick.
TEST(GuiDisplay, MarqueeStepsEveryThirdTickAndWraps)
{
    TestMaster m;
    auto *d = addObject<tcGuiDisplay>(m, "d");
    d->set_auto_scroll(true);
    d->prepare();
    d->show(true);
    d->set_text("ABCDEFGHIJKL"); // 12 characters: 19 positions with the separator
    EXPECT_EQ(d->shown(), "ABCDEFGH");
    std::vector<std::string> seen;
    for (int t = 1; t <= 3 * 19; ++t) {
        const std::string before = d->shown();
        // updates is cleared before each tick, so on a non-stepping tick an empty list proves no
        // repaint was requested.
        m.updates.clear();
        d->tick();
        // Ticks 3, 6, … 57 each step once, so there are 19 steps. For example, step 12 starts at
        // offset 12, just after L, which shows the separator followed by A.
        if (t % 3 != 0) {
            EXPECT_EQ(d->shown(), before) << "tick " << t;
            EXPECT_TRUE(m.updates.empty());
        } else {
            seen.push_back(d->shown());
        }
    }
    EXPECT_EQ(seen[0], "BCDEFGHI");
    EXPECT_EQ(seen[4], "FGHIJKL ");
    EXPECT_EQ(seen[11], "  ...  A");
    EXPECT_EQ(seen.back(), "ABCDEFGH"); // wrapped after 19 steps
    // Marquee off: no scrolling at all.
    d->set_auto_scroll(false);
    // Six ticks would be two steps with the marquee on. With it off, the view stays at the start.
    for (int i = 0; i < 6; ++i)
        d->tick();
    EXPECT_EQ(d->shown(), "ABCDEFGH");
}

// A 40×12 display is painted into a 50×20 image pre-filled with dark green. Pixel (1,1) lies
// inside the box and shows the status background; pixel (45,15) lies outside it.
TEST(GuiDisplay, LooksByStatusAndTransparentBackground)
{
    TestMaster m;
    auto *d = addObject<tcGuiDisplay>(m, "d");
    d->set_w(40);
    d->set_h(12);
    d->prepare();
    d->show(true);
    d->set_text("");
    QImage img(50, 20, QImage::Format_ARGB32);
    auto render = [&] {
        img.fill(Qt::darkGreen);
        QPainter p(&img);
        d->paint(p);
    };
    render();
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(img.pixelColor(45, 15), QColor(Qt::darkGreen)); // clipped to the box
    d->set_status(tcGuiDisplay::ERROR);
    render();
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black));
    // Setting m_bg_transparent[2] makes WARNING paint no background, so the dark green fill shows
    // through at (1,1).
    d->m_bg_transparent[2] = true;
    d->set_status(tcGuiDisplay::WARNING);
    render();
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::darkGreen));
}

// A display at (10,10), 80×16, inside a 200×100 widget. The widget's master is a TestMaster. The
// tag 5 given to bind is what the double-click callback reports.
struct EditRig
{
    tcZUZadWidget w;
    TestMaster *m = new TestMaster;
    tcGuiDisplay *d;
    Calls calls;
    EditRig()
    {
        w.resize(200, 100);
        w.set_master(m);
        d = addObject<tcGuiDisplay>(*m, "d");
        d->set_x(10);
        d->set_y(10);
        d->set_w(80);
        d->set_h(16);
        d->prepare();
        d->show(true);
        d->set_parent_widget(&w);
        d->bind(&calls, 5);
    }
};

// Types into the edit dialog once it is up and presses Ok or Cancel.
void answerDialog(const QString &text, bool ok)
{
    QTimer::singleShot(0, [text, ok] {
        auto *dlg = qobject_cast<tcDisplayEditDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->line_edit()->setText(text);
        ok ? dlg->accept() : dlg->reject();
    });
}

TEST(GuiDisplay, DoubleClickEditsAndReports)
{
    {
        // The point (20,15) is inside the display's box, which spans 10–90 by 10–26.
        EditRig r; // editable without a text callback: nothing happens
        r.d->m_editable = true;
        QTest::mouseDClick(&r.w, Qt::LeftButton, {}, QPoint(20, 15));
        EXPECT_TRUE(r.calls.texts.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    {
        EditRig r;
        r.d->m_editable = true;
        r.d->m_dclickable = true;
        r.d->m_text_entered = &Calls::text;
        r.d->m_dclick = &Calls::click;
        answerDialog(QStringLiteral("-3.5"), true);
        r.d->double_click(20, 15);
        EXPECT_EQ(r.calls.texts, std::vector<std::string>{"-3.5"});
        EXPECT_EQ(r.calls.clicks, std::vector<int>{5});
        // A cancelled edit records no text, but the double-click callback still fires, so the
        // clicks count goes to 2.
        answerDialog(QStringLiteral("1.0"), false); // cancelled: only the double-click callback
        r.d->double_click(20, 15);
        EXPECT_EQ(r.calls.texts.size(), 1u);
        EXPECT_EQ(r.calls.clicks.size(), 2u);
        // With the master locked, a double click reports nothing at all.
        r.m->locked = true;
        r.d->double_click(20, 15);
        EXPECT_EQ(r.calls.clicks.size(), 2u);
    }
}

// A combo at (10,10), 100 wide, holding the eight items a–h and bound with tag 8. up() and down()
// are the points the tests press as the upper and lower arrows at the right end of the box.
struct ComboRig
{
    tcZUZadWidget w;
    TestMaster *m = new TestMaster;
    tcGuiCombo *c;
    Calls calls;
    explicit ComboRig(int style)
    {
        w.resize(300, 200);
        w.set_master(m);
        c = addObject<tcGuiCombo>(*m, "c");
        c->m_style = style;
        c->m_image = makeStrip(*m, "arrows", 5, 16, 20);
        c->set_x(10);
        c->set_y(10);
        c->set_w(100);
        c->set_items({"a", "b", "c", "d", "e", "f", "g", "h"});
        c->prepare();
        c->show(true);
        c->set_parent_widget(&w);
        c->bind(&calls, 8);
        c->m_select = &Calls::change;
    }
    QPoint up() const { return {105, 12}; }
    QPoint down() const { return {105, 27}; }
};

TEST(GuiCombo, RollStepsOnRelease)
{
    ComboRig r(tcGuiCombo::ROLL);
    // In ROLL style, a click on the down arrow moves the selection from 0 to 1.
    QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.down());
    EXPECT_EQ(r.c->selection(), 1);
    QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.up());
    QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.up()); // clamped at the first item
    EXPECT_EQ(r.c->selection(), 0);
    // The second up click, made at item 0, neither moves the selection nor calls back, so only 1
    // and 0 are recorded.
    EXPECT_EQ(r.calls.just_values(), (std::vector<int>{1, 0}));
    // With m_reverse set, the up arrow moves forward: 0 becomes 1.
    r.c->m_reverse = true;
    QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.up());
    EXPECT_EQ(r.c->selection(), 1);
    // A press on the text area is consumed without capture.
    QTest::mousePress(&r.w, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(r.m->left_captured(), nullptr);
}

TEST(GuiCombo, AutoRepeatAccelerates)
{
    ComboRig r(tcGuiCombo::USER);
    r.c->set_auto_scroll(true);
    // A press on the down arrow shows frame 4 of the arrow strip.
    QTest::mousePress(&r.w, Qt::LeftButton, {}, r.down());
    EXPECT_EQ(r.c->frame(), 4);
    for (int t = 0; t < 30; ++t)
        r.m->tick_all();
    QTest::mouseRelease(&r.w, Qt::LeftButton, {}, r.down());
    std::vector<int> want;
    // The repeat begins on tick 5 and reports its step size each tick: 1 for ticks 5–14, 5 for
    // ticks 15–24 and 10 for ticks 25–30. That is 26 values in all.
    for (int t = 5; t <= 30; ++t)
        want.push_back(t < 15 ? 1 : t < 25 ? 5 : 10);
    EXPECT_EQ(r.calls.just_values(), want); // no extra step on release
}

TEST(GuiCombo, UserReportsStepsAndRepeatPausesOutsideTheArrows)
{
    ComboRig r(tcGuiCombo::USER);
    r.c->set_auto_scroll(true);
    // In USER style, the callback receives the step itself, -1 for up, not a selection index.
    QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.up());
    EXPECT_EQ(r.calls.just_values(), std::vector<int>{-1});
    QTest::mousePress(&r.w, Qt::LeftButton, {}, r.up());
    // One value from the click plus repeats on ticks 5 and 6 gives three values of -1.
    for (int t = 0; t < 6; ++t)
        r.m->tick_all();
    EXPECT_EQ(r.calls.just_values(), (std::vector<int>{-1, -1, -1}));
    r.c->drag(200, 150, 0); // away: paused
    for (int t = 0; t < 20; ++t)
        r.m->tick_all();
    EXPECT_EQ(r.calls.values.size(), 3u);
    // Coming back onto the arrow restarts the tick count. Ticks 1–4 report nothing, and the fifth
    // reports one step.
    r.c->drag(105, 12, 0); // back: counting restarts
    for (int t = 0; t < 4; ++t)
        r.m->tick_all();
    EXPECT_EQ(r.calls.values.size(), 3u);
    r.m->tick_all();
    EXPECT_EQ(r.calls.values.size(), 4u);
    QTest::mouseRelease(&r.w, Qt::LeftButton, {}, r.up());
    EXPECT_EQ(r.calls.values.size(), 5u); // only 5 ticks since coming back: one more step
    // The owner's text is what USER shows; it never calls back.
    r.c->set_user_text(QStringLiteral("12 dB"));
    EXPECT_EQ(r.calls.values.size(), 5u);
}

TEST(GuiCombo, DropOpensListAndSelectsRow)
{
    ComboRig r(tcGuiCombo::DROP);
    // The popup needs a real window, so the widget is shown and exposed before the click.
    r.c->m_rows = 4;
    r.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.w));
    QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.down());
    tcComboPopup *pop = r.c->popup();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->rows(), 4);
    EXPECT_EQ(pop->width(), 100);
    // A point one pixel into row 2 selects item c. The popup then closes asynchronously, hence the
    // wait of up to 1000 ms.
    QTest::mouseClick(pop, Qt::LeftButton, {}, QPoint(10, pop->row_height() * 2 + 1));
    EXPECT_EQ(r.c->selection(), 2);
    EXPECT_EQ(r.calls.just_values(), std::vector<int>{2});
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.c->popup() == nullptr; }, 1000));
    // Owner selection: clamped, notified only when asked.
    r.c->set_selection(99, false);
    EXPECT_EQ(r.c->selection(), 7);
    r.c->set_selection(3, true);
    EXPECT_EQ(r.calls.just_values(), (std::vector<int>{2, 3}));
}

// The list opens at the panel's scale: twice as wide and its rows twice as tall at 200 %,
// and a click lands on the row drawn there.
TEST(GuiCombo, DropListFollowsThePanelScale)
{
    int rowAt100 = 0;
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ComboRig r(tcGuiCombo::DROP);
        r.c->m_rows = 4;
        r.w.set_skin_scale(scale);
        // Both the widget and the click point are scaled. The combo's logical geometry is the same
        // at either scale.
        r.w.resize(int(300 * scale), int(200 * scale));
        r.w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.w));
        QTest::mouseClick(&r.w, Qt::LeftButton, {}, r.down() * scale);
        tcComboPopup *pop = r.c->popup();
        ASSERT_NE(pop, nullptr);
        EXPECT_EQ(pop->width(), qRound(100 * scale));
        if (scale == 1.0)
            rowAt100 = pop->row_height();
        else
            EXPECT_GE(pop->row_height(), 2 * rowAt100 - 2);
        QTest::mouseClick(pop, Qt::LeftButton, {}, QPoint(10, pop->row_height() * 3 + 1));
        EXPECT_EQ(r.c->selection(), 3);
    }
}

TEST(GuiListbox, RailScrollsAndDoubleClickSelects)
{
    tcZUZadWidget w;
    w.resize(200, 200);
    auto *m = new TestMaster;
    w.set_master(m);
    // Ten items, "0" to "9", in a 100×40 box. m_rows is the number of visible rows and m_row_h the
    // height of each row.
    auto *l = addObject<tcGuiListbox>(*m, "l");
    l->set_w(100);
    l->set_h(40);
    std::vector<QString> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(QString::number(i));
    l->set_items(items);
    l->prepare();
    l->show(true);
    Calls calls;
    l->bind(&calls, 2);
    l->m_change = &Calls::change;
    const int rows = l->m_rows, rh = l->m_row_h;
    ASSERT_GE(rows, 2);
    ASSERT_TRUE(l->scrolls());
    // Only the rail takes a press.
    EXPECT_FALSE(l->left_press(10, 5));
    // x=10 is in the item area and is refused, while x=95 is on the rail at the right edge and
    // accepted.
    ASSERT_TRUE(l->left_press(95, 2));
    // A drag 1000 pixels down clamps the thumb at its lowest position, (rows − 1) × row height,
    // and scrolls to the last full page. With 3 rows, for instance, that is top row 7.
    l->drag(95, 2 + 1000, 0);
    EXPECT_EQ(l->m_thumb, (rows - 1) * rh);
    EXPECT_EQ(l->top_row(), 10 - rows);
    l->release(95, 2);
    // y = rh/2 is in the first visible row, so the double click selects the current top row and
    // reports its index.
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(10, rh / 2));
    EXPECT_EQ(l->selected(), 10 - rows);
    EXPECT_EQ(calls.just_values(), std::vector<int>{10 - rows});
    l->m_mode = tcGuiListbox::MULTI;
    // In MULTI mode, two double clicks on the second visible row select it and then unselect it.
    // The first visible row keeps its selection.
    l->double_click(10, rh + 1);
    l->double_click(10, rh + 1);
    EXPECT_FALSE(l->items()[11 - rows].selected);
    EXPECT_TRUE(l->items()[10 - rows].selected);
}

TEST(GuiLabel, TakesImageSizeOnlyWhenUnset)
{
    TestMaster m;
    auto *l = addObject<tcGuiLabel>(m, "l");
    l->m_image = makeStrip(m, "bg", 1, 30, 12);
    l->set_w(0);
    l->prepare();
    // A width of 0 is replaced from the one-frame strip, giving a width of 30 and a height of 20.
    // The label then refuses left presses.
    EXPECT_EQ(l->m_w, 30);
    EXPECT_EQ(l->m_h, 20);
    EXPECT_FALSE(l->accepts_left());
}

} // namespace
