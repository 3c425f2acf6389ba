// Host widget and bench: hit order, capture, throttled moves, wheel steps,
// context menu, window dragging, partial repaints; skin coordinates and
// double-density pictures at every skin scale.
#include "gui_test_support.h"

#include "gui/tczuzadwidget.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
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
    bool left_press(int, int) override
    {
        ++presses;
        return m_capture;
    }
    bool right_press(int, int) override
    {
        ++right_presses;
        return m_capture;
    }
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

// The widget point in the middle of a skin pixel at the host's scale.
QPoint at(const tcZUZadWidget &w, int x, int y)
{
    const qreal s = w.skin_scale();
    return QPoint(int((x + 0.5) * s), int((y + 0.5) * s));
}

TEST(GuiHost, MouseAndRepaintsStayInSkinPixelsAtEveryScale)
{
    for (const qreal scale : {0.75, 1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        Host h;
        h.w.set_skin_size(QSize(300, 200));
        h.w.set_skin_scale(scale);
        EXPECT_EQ(h.w.size(), QSize(qCeil(300 * scale), qCeil(200 * scale)));

        // Just outside "a" (x 40 to 100), then on it: the press, the drag and
        // the wheel arrive in skin pixels.
        QTest::mousePress(&h.w, Qt::LeftButton, {}, at(h.w, 39, 50));
        QTest::mouseRelease(&h.w, Qt::LeftButton, {}, at(h.w, 39, 50));
        EXPECT_EQ(h.a->presses, 0);
        QTest::mousePress(&h.w, Qt::LeftButton, {}, at(h.w, 41, 41));
        EXPECT_EQ(h.a->presses, 1);
        h.move(at(h.w, 61, 41));
        // Below 100 % a widget pixel spans more than one skin pixel.
        ASSERT_EQ(h.a->drags.size(), 1u);
        EXPECT_NEAR(h.a->drags[0], 61, scale < 1.0 ? 1 : 0);
        QTest::mouseRelease(&h.w, Qt::LeftButton, {}, at(h.w, 61, 41));
        h.wheel(at(h.w, 129, 129), 120);
        EXPECT_EQ(h.b->wheels, std::vector<int>{1});
        EXPECT_TRUE(h.a->wheels.empty());

        // Painted where the skin says, at the widget's scale.
        const QImage shot = h.w.grab().toImage();
        EXPECT_EQ(shot.pixelColor(at(h.w, 50, 50)), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(at(h.w, 125, 125)), QColor(Qt::blue));
        EXPECT_NE(shot.pixelColor(at(h.w, 35, 50)), QColor(Qt::red));
        // A repaint request covers the widget pixels of the skin rectangle.
        EXPECT_TRUE(h.w.skin_to_widget(QRect(40, 40, 60, 60)).contains(QRect(at(h.w, 40, 40), at(h.w, 99, 99))));
    }
}

// A skin with one picture: 8 x 8 solid red, and beside it a @2x picture
// (`hi_size`, a one-pixel checkerboard of red and yellow) or none.
struct DensitySkin
{
    TempSkin skin{"<skin><image id=\"P\" file=\"pic.png\"><position x=\"2\" y=\"2\"/></image></skin>"};
    explicit DensitySkin(QSize hi_size)
    {
        QImage lo(8, 8, QImage::Format_RGB32);
        lo.fill(Qt::red);
        EXPECT_TRUE(lo.save(skin.folder + QStringLiteral("/pic.png")));
        if (hi_size.isEmpty())
            return;
        QImage hi(hi_size, QImage::Format_RGB32);
        for (int y = 0; y < hi.height(); ++y)
            for (int x = 0; x < hi.width(); ++x)
                hi.setPixelColor(x, y, (x + y) % 2 ? QColor(Qt::yellow) : QColor(Qt::red));
        EXPECT_TRUE(hi.save(skin.folder + QStringLiteral("/pic@2x.png")));
    }
};

TEST(GuiImage, TakesTheDoubleDensityPictureOnlyAboveRatioOneAndAtTwiceTheSize)
{
    struct Case
    {
        const char *name;
        QSize hi;
        qreal ratio;
        bool double_density;
    } const cases[] = {
        {"twice the size at ratio 2", {16, 16}, 2.0, true},
        {"twice the size at ratio 1.25", {16, 16}, 1.25, true},
        {"twice the size at ratio 1", {16, 16}, 1.0, false},
        {"wrong size", {12, 16}, 2.0, false},
        {"none", {}, 2.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DensitySkin s(c.hi);
        TestMaster m(s.skin.folder);
        m.set_pixel_ratio(c.ratio);
        ASSERT_EQ(m.load_skin(), 0) << m.all_reports();
        auto *img = static_cast<tcGuiImage *>(m.find_object("P", GUI_KIND_IMAGE));
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->is_double_density(), c.double_density);
        // Geometry is the 1x picture's whatever was taken.
        EXPECT_EQ(QSize(img->m_w, img->m_h), QSize(8, 8));

        // Drawn at its skin size on a double-density canvas: the detail of the
        // @2x picture, or the 1x picture scaled smoothly (still all red).
        QImage canvas(24, 24, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(2.0);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        img->paint(p);
        p.end();
        EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::red));
        EXPECT_EQ(canvas.pixelColor(5, 4), c.double_density ? QColor(Qt::yellow) : QColor(Qt::red));
        EXPECT_EQ(canvas.pixelColor(19, 19), c.double_density ? QColor(Qt::red) : QColor(Qt::red));
        EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::white));
    }
}

TEST(GuiImage, FollowsTheRatioAfterTheSkinFolderIsGone)
{
    // An archive's unpacked folder is removed right after the load; a later
    // change of scale must still find both pictures.
    auto s = std::make_unique<DensitySkin>(QSize(16, 16));
    TestMaster m(s->skin.folder);
    ASSERT_EQ(m.load_skin(), 0) << m.all_reports();
    auto *img = static_cast<tcGuiImage *>(m.find_object("P", GUI_KIND_IMAGE));
    ASSERT_NE(img, nullptr);
    s.reset();
    EXPECT_FALSE(img->is_double_density());
    m.set_pixel_ratio(2.0);
    EXPECT_TRUE(img->is_double_density());
    m.set_pixel_ratio(1.0);
    EXPECT_FALSE(img->is_double_density());
    EXPECT_TRUE(img->has_pixmap());
}

} // namespace
