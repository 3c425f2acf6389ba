// Graphs: axis mapping, dynamics curves per type and mode, the spectrum
// graph's title, placements, level tables, trace and dragger routing.
#include "gfx_fixture.h"

#include "gui/gui_apgraph.h"
#include "gui/gui_dyngraph.h"
#include "gui/tczuzadwidget.h"

#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

namespace {

const char *kSkin = R"(<skin>
  <color id="GREEN" rgb="00ff00"/>
  <dyngraph id="dyn">
    <position x="10" y="20"/>
    <color plot_bg="000010" curve_1="ff0000" curve_2="GREEN"/>
  </dyngraph>
  <ap_graph id="ap">
    <position1 x="0" y="200" w="560" h="250"/>
    <position2 x="20" y="210" w="330" h="135"/>
    <position3 x="400"/>
    <color audio="00ffff" plot_bg="000020"/>
  </ap_graph>
</skin>
)";

class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(write_text(m_tmp.filePath("skin.xml"), kSkin));
        m_master = std::make_unique<RecordingMaster>(m_tmp.path());
        ASSERT_EQ(m_master->load_skin(), 0);
        m_dyn = static_cast<tcGuiDynGraph *>(m_master->find_object("dyn", GUI_KIND_DYNGRAPH));
        m_ap = static_cast<tcGuiApGraph *>(m_master->find_object("ap", GUI_KIND_APGRAPH));
        ASSERT_TRUE(m_dyn && m_ap);
    }
    QTemporaryDir m_tmp;
    std::unique_ptr<RecordingMaster> m_master;
    tcGuiDynGraph *m_dyn = nullptr;
    tcGuiApGraph *m_ap = nullptr;
};

// Records every call and answers with a preset result.
class SpyDragger : public tcGuiGraphDragger
{
public:
    using tcGuiGraphDragger::tcGuiGraphDragger;
    void set_plot_size(int w, int h) override
    {
        tcGuiGraphDragger::set_plot_size(w, h);
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    int left_press(int x, int y) override { return note("press", x, y); }
    int left_release(int x, int y) override { return note("release", x, y); }
    int right_press(int x, int y) override { return note("rpress", x, y); }
    int right_release(int x, int y) override { return note("rrelease", x, y); }
    int double_click(int x, int y) override { return note("dclick", x, y); }
    int hover(int x, int y) override { return note("hover", x, y); }
    int drag(int dx, int dy) override { return note("drag", dx, dy); }
    int wheel(int steps) override { return note("wheel", steps, 0); }
    void draw_below_grid(QPainter &) override { ++draws; }
    int note(const char *what, int a, int b)
    {
        log.push_back(std::string(what) + " " + std::to_string(a) + "," + std::to_string(b));
        return result;
    }
    std::vector<std::string> log;
    int result = 0;
    int draws = 0;
};

} // namespace

TEST(GraphAxis, MapsBothWays)
{
    tcGraphAxis v; // vertical, linear: maximum at pixel 0
    v.length = 100;
    v.min = -80;
    v.max = 20;
    EXPECT_EQ(v.to_pixel(20), 0);
    EXPECT_EQ(v.to_pixel(-80), 100);
    EXPECT_EQ(v.to_pixel(-30), 50);
    EXPECT_DOUBLE_EQ(v.to_value(50), -30);
    tcGraphAxis h = v; // horizontal: minimum at the left
    h.horizontal = true;
    EXPECT_EQ(h.to_pixel(-80), 0);
    EXPECT_EQ(h.to_pixel(20), 100);
    EXPECT_DOUBLE_EQ(h.to_value(25), -55);
    tcGraphAxis f;
    f.kind = tcGraphAxis::LOG;
    f.horizontal = true;
    f.length = 300;
    f.min = 20;
    f.max = 20000;
    EXPECT_EQ(f.to_pixel(20), 0);
    EXPECT_EQ(f.to_pixel(200), 100);
    EXPECT_EQ(f.to_pixel(20000), 300);
    EXPECT_NEAR(f.to_value(200), 2000, 1e-6);
    // Far-off and degenerate values stay finite.
    EXPECT_EQ(h.to_pixel(std::nan("")), 0);
    EXPECT_GT(h.to_pixel(1e300), 0);
}

TEST(DynGraphCurves, BreakpointsPerCurveType)
{
    // lo -80, hi 0; T -20, R 3, G 2, M -5, L -40, D 10, E 2.
    const tcDynCurveParams c{-20, 3, 2, -5, -40, 10, 2};
    using P = std::vector<std::pair<double, double>>;
    struct Row
    {
        int type;
        tcDynCurveParams c;
        P pts;
    };
    const Row rows[] = {
        {0, c, {{-85, -88}, {-45, -48}, {-20, -18}, {-5, -3}, {0, 2}}},
        {1, c, {{-80, -88}, {-40, -48}, {-20, -18}, {-5, -3}, {0, 2}}},
        {2, c, {{-80, -80}, {-5, -5}, {0, -5}}},
        {3, c, {{-80, -78}, {-20, -18}, {34, 0}}},
        {3, {-20, 3, 25, -5, -40, 10, 2}, {{-80, -55}, {-20, 5}}}, // T + G above hi: two points
        {4, c, {{-80, -78}, {-20, -18}, {19, -5}}},                // third point beyond hi: three
        {4, {-20, 0.5f, 2, -5, -40, 10, 2}, {{-80, -78}, {-20, -18}, {-13.5, -5}, {0, -5}}},
        {4, {-2, 3, 5, -5, -40, 10, 2}, {{-80, -75}, {-10, -5}, {-10, -5}, {0, -5}}}, // T + G above M
        {5, c, {{-120, -128}, {-40, -48}, {-40, -38}, {-20, -18}, {40, 2}}},
        {5, {5, 3, 0, -5, -40, 10, 2}, {{-120, -130}, {-40, -50}, {-40, -40}, {5, 5}}}, // T above hi
        {6, c, {{-125, -128}, {-45, -48}, {-40, -38}, {-20, -18}, {40, 2}}},
        {1, {-20, 3, 0, -5, -10, 10, 2}, {{-80, -90}, {-20, -30}, {-20, -20}, {-5, -5}, {0, 0}}}, // L above T
        {7, c, {{-80, -80}, {-40, -40}, {-20, -20}, {-5, -5}, {0, 0}}}, // unknown type: identity, no gain
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        const tcDynBreakpoints b = tcGuiDynGraph::breakpoints(r.type, r.c, -80, 0);
        P got;
        for (int i = 0; i < b.count; ++i)
            got.emplace_back(b.pts[i].in, b.pts[i].out);
        EXPECT_EQ(got, r.pts);
    }
}

TEST_F(GraphTest, DynGraphModesAndPolyline)
{
    EXPECT_EQ(m_dyn->m_curve_color[0], 0xFFFF0000u);
    EXPECT_EQ(m_dyn->m_curve_color[1], 0xFF00FF00u);
    EXPECT_EQ(m_dyn->m_plot_bg, 0xFF000010u);
    EXPECT_EQ(m_dyn->input_min(), -200); // no mode yet
    // 180 x 170 with gutters 30 / 30 / 15 / 25: plot 120 x 130 at (40, 35).
    EXPECT_EQ(m_dyn->plot_rect(), QRect(40, 35, 120, 130));

    m_dyn->show(true);
    m_master->updates.clear();
    m_dyn->set_mode(1, tcGuiDynGraph::MODE_60_20, 2);
    EXPECT_EQ(m_dyn->input_min(), -60);
    EXPECT_EQ(m_dyn->input_max(), 20);
    EXPECT_EQ(m_dyn->axis(tcGuiGraph::AXIS_LEFT).title, "dBFS");
    EXPECT_EQ(m_dyn->axis(tcGuiGraph::AXIS_BOTTOM).title, "dB");
    EXPECT_FALSE(m_master->updates.empty());
    EXPECT_TRUE(m_dyn->is_dirty());

    m_dyn->set_curve(0, -20, 3, 2, -5, -40, 10, 2);
    ASSERT_EQ(m_dyn->polyline_count(0), 5);
    // Type 1 point 1 is (-40, -48): x = trunc(20 / 80 * 120 + .5), y = 130 - trunc(12 / 80 * 130 + .5).
    EXPECT_EQ(m_dyn->polyline(0)[1], QPoint(40 + 30, 35 + 130 - 20));
    // Curves outside the number in use are ignored.
    m_dyn->set_curve(2, -1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(m_dyn->params(2).threshold, 0.0f);

    // The same type, mode and number again changes nothing (no reset).
    m_master->updates.clear();
    m_dyn->set_mode(1, tcGuiDynGraph::MODE_60_20, 2);
    EXPECT_EQ(m_dyn->params(0).threshold, -20.0f);
    EXPECT_TRUE(m_master->updates.empty());
    // Another mode resets every curve's parameters.
    m_dyn->set_mode(1, tcGuiDynGraph::MODE_80_0, 2);
    EXPECT_EQ(m_dyn->input_min(), -80);
    EXPECT_EQ(m_dyn->params(0).threshold, 0.0f);
    EXPECT_EQ(m_dyn->params(0).ratio, 3.0f);
    EXPECT_EQ(m_dyn->params(0).lower_ratio, 1.0f);

    // Rendered: the curve in its colour, the plot in plot_bg.
    m_dyn->set_curve(0, -20, 1, 0, 0, -80, 0, 1); // the identity line
    m_dyn->set_curve(1, -20, 1, 0, 0, -80, 0, 1);
    m_dyn->set_curve_visible(1, false); // would cover curve 1
    const QImage img = render(*m_master, QSize(600, 500));
    const QPoint mid = m_dyn->polyline(0)[2]; // (T, T)
    EXPECT_EQ(img.pixel(mid), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(m_dyn->plot_rect().topLeft() + QPoint(100, 120)), 0xFF000010u);
}

#ifndef QT_NO_DEBUG
TEST_F(GraphTest, DynGraphRefusesSixCurves)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(m_dyn->set_mode(0, 0, 6), "max_curves > 0 && max_curves <= MAX_DYNGRAPH_CURVES");
}
#endif

TEST_F(GraphTest, SpectrumTitle)
{
    struct Row
    {
        int flags;
        int channel;
        bool stereo;
        const char *extra;
        const char *title;
    };
    const Row rows[] = {
        {0, 0, false, "", ""},
        {tcGuiApGraph::SHOW_AUDIO, 0, false, "", "Channel 1 Audio"},
        {tcGuiApGraph::SHOW_AUDIO | tcGuiApGraph::SHOW_GAIN_REDUCTION, 0, true, "", "Left Audio & Left Gain Reduction"},
        {tcGuiApGraph::SHOW_GAIN_REDUCTION, 1, false, "", "Channel 2 Gain Reduction"},
        {tcGuiApGraph::SHOW_EDITOR, 1, true, "Filter", "Filter"},
        {tcGuiApGraph::SHOW_EDITOR | tcGuiApGraph::SHOW_AUDIO, 1, true, "EQ", "Right Audio & EQ"},
        {tcGuiApGraph::SHOW_AUDIO, 1, true, "EQ", "Right Audio"}, // extra title needs the editor bit
    };
    for (const Row &r : rows) {
        m_ap->set_channel(r.channel, r.stereo);
        m_ap->set_extra_title(QString::fromLatin1(r.extra));
        m_ap->set_display(r.flags);
        EXPECT_EQ(m_ap->title(), QString::fromLatin1(r.title));
    }
    EXPECT_EQ(m_ap->axis(tcGuiGraph::AXIS_LEFT).title, "Audio Spectrum dBFS");
    QStringList labels;
    for (const tcGraphTick &t : m_ap->axis(tcGuiGraph::AXIS_BOTTOM).ticks)
        if (t.flags & tcGraphTick::LABELLED)
            labels << t.label;
    EXPECT_EQ(labels, QStringList({"20", "50", "100", "200", "500", "1K", "2K", "5K", "10K", "20K"}));
    labels.clear();
    for (const tcGraphTick &t : m_ap->axis(tcGuiGraph::AXIS_LEFT).ticks)
        labels << t.label;
    for (const char *l : {"-33", "-36", "-39", "-42", "-45", "-48", "-51"})
        EXPECT_TRUE(labels.contains(QLatin1String(l))) << l;
}

TEST_F(GraphTest, SpectrumPlacementsAndLevelTables)
{
    SpyDragger editor(m_ap);
    m_ap->set_dragger(&editor);
    ASSERT_EQ(editor.log, std::vector<std::string>{"size 500x215"});
    EXPECT_EQ(m_ap->plot_rect(), QRect(30, 215, 500, 215));
    // Level tables: byte 255 is 0 dB + 3 dB per table; byte 0 just below.
    EXPECT_EQ(m_ap->level_y(0, 255), 215);
    EXPECT_EQ(m_ap->level_y(0, 0), 215 + 215 + 1);
    EXPECT_LT(m_ap->level_y(1, 255), 215); // +3 dB is above the plot
    EXPECT_EQ(m_ap->level_y(7, 1), 215 + m_ap->axis(tcGuiGraph::AXIS_LEFT).to_pixel((1 / 255.0 - 1) * 50 + 21));

    const QRect old_box = m_ap->update_rect();
    m_master->updates.clear();
    editor.log.clear();
    m_ap->select_layout(1);
    EXPECT_EQ(QRect(m_ap->m_x, m_ap->m_y, m_ap->m_w, m_ap->m_h), QRect(20, 210, 330, 135));
    EXPECT_EQ(m_ap->plot_rect(), QRect(50, 225, 270, 100));
    EXPECT_EQ(m_ap->axis(tcGuiGraph::AXIS_BOTTOM).length, 270);
    EXPECT_EQ(m_ap->level_y(0, 255), 225);
    EXPECT_EQ(editor.log, std::vector<std::string>{"size 270x100"});
    ASSERT_EQ(m_master->updates.size(), 1u);
    EXPECT_EQ(m_master->updates[0], old_box.united(m_ap->update_rect()));
    EXPECT_TRUE(m_ap->is_dirty());

    // The current placement, or one above 8, does nothing.
    m_master->updates.clear();
    m_ap->select_layout(1);
    m_ap->select_layout(9);
    EXPECT_TRUE(m_master->updates.empty());
    EXPECT_EQ(m_ap->layout(), 1);
    // A placement given only in part keeps the rest of the object's box.
    m_ap->select_layout(2);
    EXPECT_EQ(QRect(m_ap->m_x, m_ap->m_y, m_ap->m_w, m_ap->m_h), QRect(400, 200, 560, 250));
    m_ap->select_layout(0);
    EXPECT_EQ(QRect(m_ap->m_x, m_ap->m_y, m_ap->m_w, m_ap->m_h), QRect(0, 200, 560, 250));
    m_ap->set_dragger(nullptr);
}

TEST_F(GraphTest, SpectrumTraceAndOscilloscope)
{
    m_ap->show(true);
    m_ap->set_display(tcGuiApGraph::SHOW_AUDIO);
    std::array<uint8_t, 500> data;
    data.fill(255); // spectrum, whatever bit 0 of the first byte says
    data[10] = 0;   // silent column: below the plot
    m_master->updates.clear();
    m_ap->set_data(data);
    ASSERT_EQ(m_master->updates.size(), 1u);
    EXPECT_EQ(m_master->updates[0], m_ap->plot_rect()); // only the plot
    std::array<QPoint, 500> pts;
    m_ap->trace(pts);
    EXPECT_EQ(pts[0], QPoint(30, m_ap->level_y(0, 255)));
    EXPECT_EQ(pts[499].x(), 30 + 499);
    EXPECT_EQ(pts[10].y(), m_ap->plot_rect().bottom() + 2);

    // Rendered in the audio colour.
    QImage img = render(*m_master, QSize(600, 500));
    EXPECT_EQ(img.pixel(pts[100]), 0xFF00FFFFu);

    // Oscilloscope (its option on): signed samples around the plot's middle.
    m_master->updates.clear();
    m_ap->set_scope(true);
    EXPECT_EQ(m_master->updates.size(), 1u) << "the option repaints";
    data.fill(0x01);
    data[1] = 0x80; // -128: the bottom edge, drawn below the plot
    data[2] = 0x40; // +64: a quarter down
    m_ap->set_data(data);
    m_ap->trace(pts);
    const int top = m_ap->plot_rect().y(), h = m_ap->plot_height();
    EXPECT_EQ(pts[0].y(), int((1 - 1 / 128.0) * (h * 0.5) + 0.5) + top);
    EXPECT_EQ(pts[1].y(), m_ap->plot_rect().bottom() + 2);
    EXPECT_EQ(pts[2].y(), int(0.5 * (h * 0.5) + 0.5) + top);

    m_ap->set_scope(false);
    m_ap->trace(pts);
    EXPECT_EQ(pts[0].y(), m_ap->level_y(0, 0x01)) << "option off: a spectrum again";

    // A narrower placement spreads the 500 columns over its width.
    m_ap->select_layout(1);
    m_ap->trace(pts);
    EXPECT_EQ(pts[0].x(), 50);
    EXPECT_EQ(pts[499].x(), 50 + 269);

    // Clearing always repaints; data with no trace shown does not.
    m_ap->set_display(0);
    m_master->updates.clear();
    m_ap->set_data(data);
    EXPECT_TRUE(m_master->updates.empty());
    m_ap->clear_data();
    EXPECT_EQ(m_master->updates.size(), 1u);
    EXPECT_EQ(m_ap->data()[1], 0);
}

TEST_F(GraphTest, SpectrumInputGoesToTheRightDragger)
{
    SpyDragger editor(m_ap);
    m_ap->set_dragger(&editor);
    editor.log.clear();
    m_ap->show(true);
    // Without the editor bit the spectrum dragger takes everything.
    EXPECT_EQ(m_ap->active_dragger(), m_ap->spectrum_dragger());
    EXPECT_TRUE(m_ap->left_press(100, 300));
    m_ap->release(100, 300);
    EXPECT_TRUE(editor.log.empty());

    m_ap->set_display(tcGuiApGraph::SHOW_EDITOR);
    // Plot origin is (30, 215): positions arrive relative to it.
    tcZUZadWidget host;
    host.resize(600, 500);
    auto *master = m_master.release();
    host.set_master(master);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, QPoint(130, 315));
    QMouseEvent move(QEvent::MouseMove, QPointF(132, 316), QPointF(132, 316),
                     QPointF(host.mapToGlobal(QPoint(132, 316))), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&host, &move);
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, QPoint(132, 316));
    QWheelEvent wheel(QPointF(200, 300), QPointF(host.mapToGlobal(QPoint(200, 300))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&host, &wheel);
    m_ap->wheel(-1, 0);
    EXPECT_EQ(editor.log,
              (std::vector<std::string>{"press 100,100", "drag 10,5", "release 102,101", "wheel 10,0", "wheel -3,0"}));

    // A press left of the plot goes to the spectrum dragger, with its release.
    editor.log.clear();
    EXPECT_TRUE(m_ap->left_press(10, 300));
    m_ap->drag(12, 300, 0);
    m_ap->release(12, 300);
    EXPECT_TRUE(editor.log.empty());
    // A right press goes to the editor; its release takes the left path.
    EXPECT_TRUE(m_ap->right_press(40, 220));
    m_ap->release(40, 220);
    m_ap->double_click(50, 230);
    m_ap->hover(60, 240, 0);
    m_ap->hover(5, 5, 0); // outside the graph: not passed on
    EXPECT_EQ(editor.log, (std::vector<std::string>{"rpress 10,5", "release 10,5", "dclick 20,15", "hover 30,25"}));

    // Result bits: 2 rebuilds the plot at the next paint without a repaint
    // now; 1 repaints now.
    QImage img(600, 500, QImage::Format_ARGB32);
    {
        QPainter p(&img);
        master->paint(p, img.rect());
    }
    const int builds = m_ap->plot_builds();
    const int draws = editor.draws;
    master->updates.clear();
    editor.result = DRAG_DIRTY;
    m_ap->double_click(50, 230);
    EXPECT_TRUE(master->updates.empty());
    {
        QPainter p(&img);
        master->paint(p, img.rect());
    }
    EXPECT_EQ(m_ap->plot_builds(), builds + 1);
    EXPECT_EQ(editor.draws, draws + 1);
    editor.result = DRAG_REPAINT;
    m_ap->double_click(50, 230);
    EXPECT_EQ(master->updates.size(), 1u);
    EXPECT_FALSE(m_ap->is_dirty());
    m_ap->set_dragger(nullptr);
}
