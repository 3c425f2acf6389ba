// Host widget and bench: hit order, capture, throttled moves, wheel steps,
// context menu, window dragging, partial repaints.
#include "gui_test_support.h"

#include "gui/tczuzadwidget.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// An object that records what reached it and paints a solid colour.
class Probe : public tcGuiObject
{
public:
    Probe(tcBenchMaster *m, const char *id, QRect r, QColor c, bool capture = true)
        : tcGuiObject(m, id, GUI_KIND_LABEL, m->next_index()), m_colour(c), m_capture(capture)
    {
        m_x = r.x();
        m_y = r.y();
        m_w = r.width();
        m_h = r.height();
        m_box = guiBox(m_x, m_y, m_w, m_h);
        m_text_box = m_box;
        m_visible = true;
        m_ready = true;
    }
    bool left_press(int, int) override { ++presses; return m_capture; }
    bool right_press(int, int) override { ++right_presses; return m_capture; }
    void release(int, int) override { ++releases; }
    void drag(int x, int, int) override { drags.push_back(x); }
    void hover(int x, int, int) override { hovers.push_back(x); }
    void wheel(int steps, int mods) override { wheels.push_back(steps); }
    bool accepts_right() const override { return right; }
    bool accepts_wheel() const override { return true; }
    bool accepts_hover() const override { return true; }
    void paint(QPainter &p) override { p.fillRect(m_x, m_y, m_w, m_h, m_colour); }

    QColor m_colour;
    bool m_capture;
    bool right = false;
    int presses = 0, right_presses = 0, releases = 0;
    std::vector<int> drags, hovers, wheels;
};

class MenuHost : public tcZUZadWidget
{
public:
    void show_context_menu(int gx, int gy) override { ++menus; }
    int menus = 0;
};

struct Host
{
    MenuHost w;
    TestMaster *m = new TestMaster;
    Probe *a, *b;
    Host()
    {
        w.resize(300, 200);
        w.set_master(m);
        m->widget = &w;
        a = add(new Probe(m, "a", QRect(40, 40, 60, 60), Qt::red));
        b = add(new Probe(m, "b", QRect(70, 70, 60, 60), Qt::blue));
    }
    Probe *add(Probe *p) { return static_cast<Probe *>(m->append(std::unique_ptr<tcGuiObject>(p))); }
    void move(QPoint pt, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(QEvent::MouseMove, pt, w.mapToGlobal(pt), Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&w, &e);
    }
    void wheel(QPoint pt, int delta, Qt::MouseButtons buttons = {})
    {
        QWheelEvent e(pt, w.mapToGlobal(pt), QPoint(), QPoint(0, delta), buttons, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w, &e);
    }
};

TEST(GuiHost, EarliestObjectTakesThePressLatestIsDrawnOnTop)
{
    Host h;
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(h.a->presses, 1);
    EXPECT_EQ(h.b->presses, 0);
    EXPECT_EQ(h.m->left_captured(), h.a);
    QTest::mouseRelease(&h.w, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(h.a->releases, 1);
    EXPECT_EQ(h.m->left_captured(), nullptr);

    QImage img(300, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    h.m->paint(p, img.rect());
    p.end();
    EXPECT_EQ(img.pixelColor(80, 80), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::red));
    // Only objects meeting the rectangle are painted.
    img.fill(Qt::white);
    QPainter p2(&img);
    h.m->paint(p2, QRect(0, 0, 45, 45));
    p2.end();
    EXPECT_EQ(img.pixelColor(120, 120), QColor(Qt::white));
}

TEST(GuiHost, RefusedPressIsConsumedWithoutCapture)
{
    Host h;
    h.a->m_capture = false;
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(h.a->presses, 1);
    EXPECT_EQ(h.m->left_captured(), nullptr);
    EXPECT_FALSE(h.w.window_drag_active());
    h.move(QPoint(55, 50));
    EXPECT_TRUE(h.a->drags.empty());
    EXPECT_EQ(h.a->hovers, std::vector<int>{55});
    EXPECT_EQ(h.b->hovers, std::vector<int>{55});
    QTest::mouseRelease(&h.w, Qt::LeftButton, {}, QPoint(55, 50));
    EXPECT_EQ(h.a->releases, 0);
}

TEST(GuiHost, MovesAreThrottledAndCapturedDragsGoToTheCapturer)
{
    Host h;
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(50, 50));
    h.move(QPoint(51, 50));
    EXPECT_TRUE(h.w.move_throttle().isActive());
    EXPECT_EQ(h.w.move_throttle().interval(), 100);
    for (int i = 0; i < 9; ++i) // ten moves 10 ms apart fall in one interval
        h.move(QPoint(52 + i, 50));
    EXPECT_EQ(h.a->drags, std::vector<int>{51});
    h.w.move_throttle().stop(); // the interval has passed
    h.move(QPoint(70, 50));
    EXPECT_EQ(h.a->drags, (std::vector<int>{51, 70}));
    EXPECT_TRUE(h.b->hovers.empty());
    // The timer runs out on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.w.move_throttle().isActive(); }, 1000));
}

TEST(GuiHost, WheelIsReducedToOneStepAndIgnoredWhileLeftIsDown)
{
    Host h;
    h.wheel(QPoint(50, 50), 240);
    h.wheel(QPoint(50, 50), -120);
    h.wheel(QPoint(50, 50), 1);
    h.wheel(QPoint(80, 80), 120); // overlap: the earliest object
    EXPECT_EQ(h.a->wheels, (std::vector<int>{1, -1, 1}));
    EXPECT_TRUE(h.b->wheels.empty());
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(200, 150));
    h.wheel(QPoint(50, 50), 120, Qt::LeftButton);
    EXPECT_EQ(h.a->wheels.size(), 3u);
}

TEST(GuiHost, RightPressOnEmptySkinOpensContextMenu)
{
    Host h;
    h.b->right = true;
    QTest::mousePress(&h.w, Qt::RightButton, {}, QPoint(250, 150));
    EXPECT_EQ(h.w.menus, 1);
    QTest::mouseRelease(&h.w, Qt::RightButton, {}, QPoint(250, 150));
    // a does not take right presses: b, the first one that does, gets it.
    QTest::mousePress(&h.w, Qt::RightButton, {}, QPoint(80, 80));
    EXPECT_EQ(h.w.menus, 1);
    EXPECT_EQ(h.b->right_presses, 1);
    EXPECT_EQ(h.m->right_captured(), h.b);
    QTest::mouseRelease(&h.w, Qt::RightButton, {}, QPoint(80, 80));
    EXPECT_EQ(h.b->releases, 1);
    EXPECT_EQ(h.m->right_captured(), nullptr);
}

TEST(GuiHost, PressInTopBandDragsTheWindow)
{
    Host h;
    h.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.w));
    const QPoint start = h.w.pos();
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_TRUE(h.w.window_drag_active());
    h.move(QPoint(230, 25));
    EXPECT_EQ(h.w.pos(), start + QPoint(30, 15));
    QTest::mouseRelease(&h.w, Qt::LeftButton, {}, QPoint(230, 25));
    EXPECT_FALSE(h.w.window_drag_active());
    // Below the band, or with dragging disallowed, nothing moves.
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_FALSE(h.w.window_drag_active());
    QTest::mouseRelease(&h.w, Qt::LeftButton, {}, QPoint(200, 30));
    h.w.set_window_drag_allowed(false);
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_FALSE(h.w.window_drag_active());
}

TEST(GuiHost, SetTextRepaintsOnlyTheOldAndNewTextBoxes)
{
    Host h;
    h.a->set_text("Hello");
    ASSERT_EQ(h.m->updates.size(), 2u);
    const QRect first = h.m->updates[1];
    EXPECT_TRUE(first.contains(h.a->m_box));
    EXPECT_LT(first.width(), 300);
    h.m->updates.clear();
    h.a->set_text("Hello");
    EXPECT_TRUE(h.m->updates.empty());
    h.a->set_text("A much longer caption");
    ASSERT_EQ(h.m->updates.size(), 2u);
    EXPECT_EQ(h.m->updates[0], first);
    EXPECT_GT(h.m->updates[1].width(), first.width() - 1);
    // Hidden objects ask for nothing.
    h.a->hide();
    h.m->updates.clear();
    h.a->set_text("x");
    EXPECT_TRUE(h.m->updates.empty());
}

TEST(GuiHost, HiddenObjectsAreNeitherHitNorPainted)
{
    Host h;
    h.a->hide();
    QTest::mousePress(&h.w, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(h.a->presses, 0);
    EXPECT_EQ(h.b->presses, 1);
    EXPECT_FALSE(h.a->intersects(QRect(0, 0, 300, 200)));
}

} // namespace
