// Meters: skin elements, level tables, rendering of lit and unlit parts,
// peak marker, lamps, labels, and the areas a level update repaints.
#include "gfx_fixture.h"

#include "gui/gui_meter.h"

#include <QTest>

namespace {

constexpr QRgb kLitVU = 0xFFFF0000, kUnlitVU = 0xFF400000;
constexpr QRgb kLit60 = 0xFF00FF00, kUnlit60 = 0xFF004000;
constexpr QRgb kLitGR = 0xFF0000FF, kUnlitGR = 0xFF000040;
constexpr QRgb kLampOnVU = 0xFFFFFF00, kLampOffVU = 0xFF404000;
constexpr QRgb kBg = 0xFF808080;

const char *kSkin = R"(<skin>
  <offset id="MX" value="100"/>
  <image id="mbar" file="bar.png" sections="6"/>
  <image id="movr" file="ovr.png" sections="6"/>
  <image id="mbg" file="bg.png"/>
  <image id="mbar5" file="bar5.png" sections="5"/>
  <image id="hbar" file="hbar.png" sections="6"/>
  <meter id="vu">
    <position x="MX" y="50" barlx="5" barrx="20" barly="1" barry="2" bary="20" ovrlx="5" ovrrx="20" ovry="5"/>
    <bitmap bg="mbg" bar="mbar" ovr="movr"/>
    <type style="VUFS30" clip="1" channels="2" vertical="1"/>
  </meter>
  <meter id="labelled">
    <position x="300" y="50" barlx="5" bary="20" ovrlx="5" ovry="5"/>
    <bitmap bg="mbg" bar="mbar5" ovr="movr"/>
    <text x="-12" color="ffffff"/>
    <type style="GR20" channels="1"/>
  </meter>
  <meter id="horiz">
    <position x="100" y="400" barlx="0" barrx="0" barly="0" barry="15" ovrlx="105" ovrrx="105" ovrly="0" ovrry="15"/>
    <bitmap bar="hbar" ovr="movr"/>
    <type style="VU60" vertical="0" channels="3" clip="0"/>
  </meter>
</skin>
)";

class MeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        const QString dir = m_tmp.filePath("skins/meter");
        ASSERT_TRUE(QDir().mkpath(dir));
        const std::vector<QRgb> bar{kLitVU, kUnlitVU, kLit60, kUnlit60, kLitGR, kUnlitGR};
        ASSERT_TRUE(write_strip(dir + "/bar.png", 10, 101, bar));
        ASSERT_TRUE(write_strip(dir + "/bar5.png", 10, 101, {kLitVU, kUnlitVU, kLit60, kUnlit60, kLitGR}));
        ASSERT_TRUE(write_strip(dir + "/hbar.png", 101, 10, bar));
        ASSERT_TRUE(write_strip(dir + "/ovr.png", 8, 8,
                                {kLampOnVU, kLampOffVU, 0xFF00FFFF, 0xFF004040, 0xFFFF00FF, 0xFF400040}));
        ASSERT_TRUE(write_strip(dir + "/bg.png", 40, 130, {kBg}));
        ASSERT_TRUE(write_text(dir + "/skin.xml", kSkin));
        m_master = std::make_unique<RecordingMaster>(dir);
        ASSERT_EQ(m_master->load_skin(), 0);
        m_vu = meter("vu");
        m_labelled = meter("labelled");
        m_horiz = meter("horiz");
        ASSERT_TRUE(m_vu && m_labelled && m_horiz);
    }
    tcGuiMeter *meter(const char *id) { return static_cast<tcGuiMeter *>(m_master->find_object(id, GUI_KIND_METER)); }
    void levels(tcGuiMeter *m, uint8_t l0, uint8_t l1, uint8_t p0 = 255, uint8_t p1 = 255, bool o0 = false,
                bool o1 = false)
    {
        const uint8_t l[2] = {l0, l1};
        const uint8_t p[2] = {p0, p1};
        const bool o[2] = {o0, o1};
        m->set_levels(l, p, o);
    }
    QImage draw() { return render(*m_master, QSize(800, 700)); }

    QTemporaryDir m_tmp;
    std::unique_ptr<RecordingMaster> m_master;
    tcGuiMeter *m_vu = nullptr;
    tcGuiMeter *m_labelled = nullptr;
    tcGuiMeter *m_horiz = nullptr;
};

} // namespace

TEST_F(MeterTest, SkinElementsAndPrepare)
{
    EXPECT_EQ(m_vu->m_x, 100);
    EXPECT_EQ(m_vu->m_bar_x, (std::array<int, 2>{5, 20}));
    EXPECT_EQ(m_vu->m_bar_y, (std::array<int, 2>{20, 20})); // bary after barly / barry
    EXPECT_EQ(m_vu->m_lamp_y, (std::array<int, 2>{5, 5}));
    EXPECT_EQ(m_vu->m_style, tcGuiMeter::METER_VUFS30);
    EXPECT_TRUE(m_vu->m_clip);
    EXPECT_EQ(m_vu->m_channels, 2);
    // Sizes come from the images: background 40 x 130, bar frame 10 x 101.
    EXPECT_EQ(QSize(m_vu->m_w, m_vu->m_h), QSize(40, 130));
    EXPECT_EQ(m_vu->bar_rect(1), QRect(120, 70, 10, 101));
    EXPECT_EQ(m_vu->lamp_rect(0), QRect(105, 55, 8, 8));
    EXPECT_EQ(m_horiz->m_channels, 2); // 3 channels become 2
    EXPECT_FALSE(m_horiz->m_vertical);
    EXPECT_EQ(m_horiz->m_style, tcGuiMeter::METER_VU60);
    EXPECT_EQ(m_labelled->m_channels, 1);
    // The 5-section bar warns once, and the meter still draws.
    EXPECT_EQ(m_master->count_reports("WARNING: Meter bar image does not have 6 sections."), 1);
    EXPECT_EQ(m_master->count_reports("WARNING: Meter ovr image"), 0);
    EXPECT_TRUE(m_labelled->is_ready());
}

TEST_F(MeterTest, TablePositionsPerStyle)
{
    struct Row
    {
        int style;
        int span;
    };
    const Row rows[] = {{0, 30}, {1, 40}, {2, 60}, {3, 30}, {4, 40}, {5, 60}, {6, 20}, {7, 30}};
    for (const Row &r : rows) {
        SCOPED_TRACE(tcGuiMeter::label(r.style, 0));
        m_vu->set_style(r.style, true, 2);
        m_horiz->set_style(r.style, false, 2);
        const int s = r.span;
        // Vertical, 101 pixels: unlit pixels from the top.
        EXPECT_EQ(m_vu->table_pos(255), 0);
        EXPECT_EQ(m_vu->table_pos(uint8_t(255 - 2 * s)), 50);
        EXPECT_EQ(m_vu->table_pos(uint8_t(255 - 4 * s)), 100); // one pixel lit
        // Half a dB lower lights nothing (a step is below one pixel here).
        EXPECT_GE(m_vu->table_pos(uint8_t(255 - 4 * s - 2)), 101);
        // Horizontal, 101 pixels: lit pixels from the left.
        EXPECT_EQ(m_horiz->table_pos(255), 101);
        EXPECT_EQ(m_horiz->table_pos(uint8_t(255 - 2 * s)), 51);
        EXPECT_EQ(m_horiz->table_pos(uint8_t(255 - 4 * s)), 1);
        EXPECT_LE(m_horiz->table_pos(uint8_t(255 - 4 * s - 2)), 0);
    }
    // Eleven labels evenly along the bar: top to bottom, right to left.
    for (int n = 0; n < tcGuiMeter::LABELS; ++n) {
        EXPECT_EQ(m_vu->label_pos(n), QPoint(0, 10 * n));
        EXPECT_EQ(m_horiz->label_pos(n), QPoint(101 - 10 * n, 0));
    }
    EXPECT_STREQ(tcGuiMeter::label(tcGuiMeter::METER_VU40, 5), "0");
    EXPECT_STREQ(tcGuiMeter::label(tcGuiMeter::METER_VU60, 10), "-40");
    EXPECT_EQ(tcGuiMeter::style_from_word("GR30"), tcGuiMeter::METER_GR30);
    EXPECT_EQ(tcGuiMeter::style_from_word("vu30"), -1);
}

TEST_F(MeterTest, RendersLitUnlitSplitPeakAndLamps)
{
    m_vu->show(true);
    // Channel 0: -15 dB lights the lower half (rows 50..100), peak at -6 dB
    // draws rows 20..24 lit; channel 1 silent, peak byte 255 draws no marker.
    levels(m_vu, 195, 0, 231, 255, true, false);
    QImage img = draw();
    const int x0 = 105 + 4, x1 = 120 + 4, top = 70;
    EXPECT_EQ(img.pixel(x0, top + 0), kUnlitVU);
    EXPECT_EQ(img.pixel(x0, top + 19), kUnlitVU);
    EXPECT_EQ(img.pixel(x0, top + 20), kLitVU); // peak marker
    EXPECT_EQ(img.pixel(x0, top + 24), kLitVU);
    EXPECT_EQ(img.pixel(x0, top + 25), kUnlitVU);
    EXPECT_EQ(img.pixel(x0, top + 49), kUnlitVU);
    EXPECT_EQ(img.pixel(x0, top + 50), kLitVU); // the split
    EXPECT_EQ(img.pixel(x0, top + 100), kLitVU);
    for (int y = 0; y <= 100; y += 5)
        ASSERT_EQ(img.pixel(x1, top + y), kUnlitVU) << y;
    EXPECT_EQ(img.pixel(105 + 3, 55 + 3), kLampOnVU);
    EXPECT_EQ(img.pixel(120 + 3, 55 + 3), kLampOffVU);
    EXPECT_EQ(img.pixel(100 + 1, 50 + 1), kBg);

    // Full scale lights every row.
    levels(m_vu, 255, 255, 255, 255);
    img = draw();
    EXPECT_EQ(img.pixel(x0, top), kLitVU);
    EXPECT_EQ(img.pixel(x1, top + 100), kLitVU);

    // An inactive channel shows its bar unlit and its lamp off.
    levels(m_vu, 255, 255, 255, 255, true, true);
    m_vu->set_active(0, false);
    img = draw();
    EXPECT_EQ(img.pixel(x0, top + 100), kUnlitVU);
    EXPECT_EQ(img.pixel(105 + 3, 55 + 3), kLampOffVU);
    EXPECT_EQ(img.pixel(120 + 3, 55 + 3), kLampOnVU);
    m_vu->set_active(0, true);

    // Gain-reduction frames, and no peak marker.
    m_vu->set_style(tcGuiMeter::METER_GR30, true, 2);
    levels(m_vu, 195, 0, 231, 255);
    img = draw();
    EXPECT_EQ(img.pixel(x0, top + 22), kUnlitGR);
    EXPECT_EQ(img.pixel(x0, top + 50), kLitGR);
    // An inactive gain-reduction channel (the channel not edited in dual mono) shows
    // dark, as no reduction, whatever its byte: its unlit frame is the bright bar.
    m_vu->set_active(1, false);
    img = draw();
    for (int y = 0; y <= 100; y += 5)
        ASSERT_EQ(img.pixel(x1, top + y), kLitGR) << y;
    m_vu->set_active(1, true);

    // Horizontal: lit from the left. VU60 at -30 dB lights 51 columns.
    m_vu->hide();
    m_horiz->show(true);
    levels(m_horiz, 135, 255, 255, 255);
    img = draw();
    EXPECT_EQ(img.pixel(100 + 0, 400 + 5), kLit60);
    EXPECT_EQ(img.pixel(100 + 50, 400 + 5), kLit60);
    EXPECT_EQ(img.pixel(100 + 51, 400 + 5), kUnlit60);
    EXPECT_EQ(img.pixel(100 + 100, 415 + 5), kLit60);
}

TEST_F(MeterTest, LabelsOnlyWithCaptionPosition)
{
    auto white_pixels = [](const QImage &img, const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qRed(img.pixel(x, y)) > 0xC0 && qGreen(img.pixel(x, y)) > 0xC0;
        return n;
    };
    m_vu->show(true);
    QImage img = draw();
    EXPECT_EQ(white_pixels(img, QRect(60, 40, 40, 150)), 0);

    m_vu->hide();
    m_labelled->show(true);
    img = draw();
    // Labels centred 12 pixels left of the meter's corner, down its bar.
    EXPECT_GT(white_pixels(img, QRect(270, 40, 30, 120)), 20);
    // The text box covers them, so an update of that area repaints the meter.
    EXPECT_TRUE(m_labelled->intersects(QRect(280, 50, 2, 2)));
}

TEST_F(MeterTest, LevelUpdatesRepaintOnlyChangedBarsAndLamps)
{
    PaintSpy host;
    m_vu->set_parent_widget(&host);
    m_horiz->set_parent_widget(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    m_vu->show(true);
    m_horiz->show(true);
    levels(m_vu, 200, 200);
    levels(m_horiz, 200, 200);
    host.settle();
    // What the window shows: the whole picture once, then only what each update asks
    // to repaint, painted over it. After every step it must equal a whole repaint.
    QImage screen = draw();

    struct Step
    {
        const char *what;
        tcGuiMeter *meter;
        uint8_t l0, l1, p0, p1;
        bool o0, o1;
        // Repainted: nothing, a part of one bar, or exactly one lamp.
        enum { None, BarPart, Lamp } expect;
        int channel;
        bool small = false; // a move of a few pixels: a few rows, not the bar
    };
    const Step steps[] = {
        {"right level up a little", m_vu, 200, 212, 255, 255, false, false, Step::BarPart, 1, true},
        {"nothing changed", m_vu, 200, 212, 255, 255, false, false, Step::None, 0},
        {"left peak appears", m_vu, 200, 212, 240, 255, false, false, Step::BarPart, 0},
        {"left peak moves", m_vu, 200, 212, 230, 255, false, false, Step::BarPart, 0},
        {"left level up to its peak", m_vu, 230, 212, 230, 255, false, false, Step::BarPart, 0},
        {"left over only, clip on", m_vu, 230, 212, 230, 255, true, false, Step::Lamp, 0},
        {"left peak goes, level falls", m_vu, 150, 212, 255, 255, true, false, Step::BarPart, 0},
        {"right to full scale", m_vu, 150, 255, 255, 255, true, false, Step::BarPart, 1},
        {"right to nothing", m_vu, 150, 0, 255, 255, true, false, Step::BarPart, 1},
        {"horizontal level up", m_horiz, 240, 200, 255, 255, false, false, Step::BarPart, 0},
        {"horizontal peak and level down", m_horiz, 240, 150, 255, 220, false, false, Step::BarPart, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        levels(s.meter, s.l0, s.l1, s.p0, s.p1, s.o0, s.o1);
        QRegion all;
        for (const QRegion &r : host.settle())
            all += r;
        switch (s.expect) {
        case Step::None: EXPECT_TRUE(all.isEmpty()); break;
        case Step::Lamp: EXPECT_EQ(all, QRegion(s.meter->lamp_rect(s.channel))); break;
        case Step::BarPart: {
            const QRect bar = s.meter->bar_rect(s.channel);
            EXPECT_FALSE(all.isEmpty());
            EXPECT_TRUE(QRegion(bar).contains(all.boundingRect()));
            // Never the whole window, and a small move not even the whole bar.
            if (s.small)
                EXPECT_LT(all.boundingRect().height(), bar.height() / 4);
            break;
        }
        }
        {
            QPainter p(&screen);
            for (const QRect &r : all) {
                p.save();
                p.setClipRect(r);
                m_master->paint(p, r);
                p.restore();
            }
        }
        EXPECT_EQ(screen, draw()) << "a repaint left stale pixels";
    }
    m_horiz->set_parent_widget(nullptr);

    // With clip off a lamp change alone repaints nothing.
    m_vu->set_style(tcGuiMeter::METER_VUFS30, false, 2);
    host.settle();
    levels(m_vu, 150, 0, 255, 255, true, true);
    EXPECT_TRUE(host.settle().empty());

    // A hidden meter asks for nothing but keeps the values it was given.
    m_vu->hide();
    levels(m_vu, 255, 0, 255, 255);
    EXPECT_TRUE(host.settle().empty());
    m_vu->show(true);
    const QImage img = draw();
    EXPECT_EQ(img.pixel(105 + 4, 70), kLitVU);
    EXPECT_EQ(img.pixel(120 + 4, 170), kUnlitVU);
    m_vu->set_parent_widget(nullptr);
}
