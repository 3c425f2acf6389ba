// The default skin: loads cleanly, covers every bound id with the right kind,
// cuts its images into the frames its objects draw, keeps each block inside
// the shared panel, matches its packed archive and its reference picture.
// Also the skin checker on skins that are broken on purpose.
#include "model/bindings.h"
#include "gui/gui_apgraph.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_image.h"
#include "gui/gui_knob.h"
#include "gui/gui_meter.h"
#include "gui/gui_radio.h"
#include "gui/archive/skinarchive.h"
#include "model/gui/skincheck.h"
#include "model/gui/skinrender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Tests share one skin bench, loaded once per suite from the source tree's default skin folder;
// each fixture test asserts in SetUp that the load worked, then reads objects and offsets from
// that shared bench. The layout test moves the analyser graph through every group's layout and
// puts it back to layout 0, because the bench outlives each test. The picture tests render the
// skin on their own and count the share of pixels that differ from a reference, with a per-channel
// tolerance. The checker tests write broken skins into temporary folders and look at the checker's
// status and report text.
const QString kSkin = QStringLiteral(RN38_SOURCE_DIR "/skins/default");
const QString kArchive = QStringLiteral(RN38_SOURCE_DIR "/skins/default.skin");
const QString kReference = QStringLiteral(RN38_TEST_DATA "/skin/default.png");
// The block shown in the reference picture.
const QString kReferenceBlock = QStringLiteral("compressor");

class DefaultSkin : public ::testing::Test
{
protected:
    // The load runs once for all fixture tests, and a return of 0 counts as success. A failed load
    // is only recorded here; each test's SetUp asserts on it, so every fixture test fails with the
    // same clear message.
    static void SetUpTestSuite()
    {
        s_bench = new tcSkinCheckBench(kSkin);
        s_loaded = s_bench->load_skin() == 0;
    }
    static void TearDownTestSuite() { delete s_bench; }
    void SetUp() override { ASSERT_TRUE(s_loaded) << "the default skin does not load"; }

    // Returns null for an id the skin lacks, so callers assert before they dereference the result.
    static tcGuiObject *object(const char *id) { return s_bench->find_object(id); }
    // A missing offset records a non-fatal failure that names it and yields 0, so a rectangle can
    // still be built and the test goes on.
    static int offset(const char *name)
    {
        const tcSkinOffset *o = s_bench->find_offset(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->value : 0;
    }

    // These are shared by every fixture test, so state changed on the bench, such as the graph
    // layout, carries over to the next test unless it is restored.
    static inline tcSkinCheckBench *s_bench = nullptr;
    static inline bool s_loaded = false;
};

TEST_F(DefaultSkin, LoadsWithoutErrorsOrWarnings)
{
    // Only reports that isProblem flags fail the test, each printed as file:line: text.
    for (const tcSkinReport &r : s_bench->reports())
        EXPECT_FALSE(r.isProblem()) << r.file.toStdString() << ":" << r.line << ": " << r.text.toStdString();
    // The background must be exactly 1280x800, the same window size the layout tests use.
    const auto *bk = dynamic_cast<tcGuiImage *>(object("BKGRND"));
    ASSERT_NE(bk, nullptr);
    EXPECT_EQ(bk->pixmap().size(), QSize(1280, 800));
}

TEST_F(DefaultSkin, EveryBoundIdHasTheKindItsGroupExpects)
{
    for (const tcGroupBindings &g : allGroupBindings())
        for (const tcBinding &b : g.bindings) {
            // The assert stops at the first missing id, because the kind check needs the object.
            // This compares the object's kind directly with the binding's kind, so the two must
            // use the same numbering.
            const tcGuiObject *o = object(b.objectId);
            ASSERT_NE(o, nullptr) << g.name << ": " << b.objectId;
            EXPECT_EQ(o->kind(), b.kind) << g.name << ": " << b.objectId;
        }
}

TEST_F(DefaultSkin, ImagesHoldTheFramesTheirObjectsDraw)
{
    // Comparing the joined list with the empty string prints every problem, one per line, when it
    // fails.
    EXPECT_EQ(skinObjectProblems(*s_bench).join('\n').toStdString(), "");
    // Beyond what the checker demands: the exact strips this skin is built on.
    for (const auto &ptr : s_bench->objects()) {
        const tcGuiObject &o = *ptr;
        const std::string id = o.id().c_str();
        // Each static_cast relies on kind() matching the object's class. Knobs need 26 frames at
        // 52x52, meters 6 bar and 6 lamp frames, buttons 12, and checkboxes and radio items 6.
        switch (o.kind()) {
        case GUI_KIND_KNOB: {
            const auto &k = static_cast<const tcGuiKnob &>(o);
            EXPECT_NE(k.m_style, int(tcGuiKnob::SIMPLE)) << id << ": every knob has an LED ring";
            // This is an assert because the image is dereferenced on the next line.
            ASSERT_NE(k.m_image, nullptr) << id;
            EXPECT_EQ(k.m_image->sections(), 26) << id;
            EXPECT_EQ(QSize(k.m_w, k.m_h), QSize(52, 52)) << id;
            break;
        }
        case GUI_KIND_METER: {
            const auto &m = static_cast<const tcGuiMeter &>(o);
            // Both images are dereferenced below, so both must exist.
            ASSERT_TRUE(m.m_bar_image && m.m_lamp_image) << id;
            EXPECT_EQ(m.m_bar_image->sections(), 6) << id;
            EXPECT_EQ(m.m_lamp_image->sections(), 6) << id;
            break;
        }
        case GUI_KIND_BUTTON: EXPECT_EQ(static_cast<const tcGuiButton &>(o).m_image->sections(), 12) << id; break;
        case GUI_KIND_CHECKBOX: EXPECT_EQ(static_cast<const tcGuiCheckBox &>(o).m_image->sections(), 6) << id; break;
        case GUI_KIND_RADIOITEM: EXPECT_EQ(static_cast<const tcGuiRadioItem &>(o).m_image->sections(), 6) << id; break;
        default: break;
        }
    }
}

// Objects the program never shows at the same time may share a place.
bool alternatives(const std::string &a, const std::string &b)
{
    // Returns true only when both ids sit in the same set. For example, CHAN_AB with CHAN_LR is
    // true, but GRAPH_COMP with FLOW_COMP_PRE is false because they sit in different sets, so that
    // pair must not overlap.
    static const std::vector<std::set<std::string>> sets = {
        {"CHAN_AB", "CHAN_LR"},
        {"GRAPH_COMP", "GRAPH_MBLIM"},
        {"FLOW_PEQ_PRE", "FLOW_COMP_PRE", "FLOW_MBLIM_PRE"},
        {"FLOW_COMP_POST", "FLOW_MBLIM_POST", "FLOW_PEQ_POST"},
        {"INPUT_LINE_GAIN_KNOB", "INPUT_AES_GAIN_KNOB"},
        {"INPUT_LINE_GAIN_DSPY", "INPUT_AES_GAIN_DSPY"},
    };
    for (const auto &s : sets)
        if (s.count(a) && s.count(b))
            return true;
    return false;
}

TEST_F(DefaultSkin, BlocksShareThePanelAndControlsDoNotOverlap)
{
    const QRect window(0, 0, 1280, 800);
    // A missing offset makes its field 0 and fails in offset(), but the test keeps running.
    const QRect panel(offset("PNL_X"), offset("PNL_Y"), offset("PNL_W"), offset("PNL_H"));
    // Images, labels and radio groups are left out because they may lie under or around controls.
    // A binding whose object is missing is skipped here, since another test reports it.
    auto controls = [](const tcGroupBindings &g) {
        std::vector<const tcGuiObject *> out;
        for (const tcBinding &b : g.bindings)
            if (b.kind != BK_IMAGE && b.kind != BK_LABEL && b.kind != BK_RADIOGROUP)
                if (const tcGuiObject *o = object(b.objectId))
                    out.push_back(o);
        return out;
    };
    // The main group's controls are always on screen, so each must stay inside the window and
    // outside the block panel.
    const auto main = controls(groupBindings(tcGroupId::Main));
    for (const tcGuiObject *o : main) {
        EXPECT_TRUE(window.contains(o->m_box)) << o->id().c_str();
        EXPECT_FALSE(panel.intersects(o->m_box)) << o->id().c_str() << " covers the block panel";
    }
    // dynamic_cast makes a GRAPH of another class fail the assert instead of being misused.
    auto *graph = dynamic_cast<tcGuiApGraph *>(object("GRAPH"));
    ASSERT_NE(graph, nullptr);
    for (const tcGroupBindings &g : allGroupBindings()) {
        if (g.group == tcGroupId::Main)
            continue;
        // The analyser takes the placement of the block on the panel.
        graph->select_layout(g.blockNumber);
        // After select_layout the graph's box reflects that block's placement, so both window and
        // panel are checked anew for each group.
        EXPECT_TRUE(window.contains(graph->m_box)) << "GRAPH with " << g.name;
        EXPECT_FALSE(panel.intersects(graph->m_box)) << "GRAPH with " << g.name << " covers the block panel";
        // Every bound object of the block, including its images and labels, must lie inside the
        // panel.
        for (const tcBinding &b : g.bindings)
            if (const tcGuiObject *o = object(b.objectId))
                EXPECT_TRUE(panel.contains(o->m_box)) << g.name << ": " << b.objectId << " leaves the panel";
        // What is on screen together: the main block and this block.
        auto shown = controls(g);
        shown.insert(shown.end(), main.begin(), main.end());
        // Each pair is checked once (i < j). For example, 40 shown controls give 40*39/2 = 780
        // pairs.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const std::string a = shown[i]->id().c_str(), b = shown[j]->id().c_str();
                if (!alternatives(a, b))
                    EXPECT_FALSE(shown[i]->m_box.intersects(shown[j]->m_box)) << a << " overlaps " << b;
            }
    }
    // The bench is shared across tests, so the graph is put back to layout 0 for the tests that
    // follow.
    graph->select_layout(0);
}

TEST_F(DefaultSkin, ArchiveHoldsExactlyTheSkinFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const tcSkinUnpackResult r = unpack_skin_archive(kArchive, dir.path());
    ASSERT_TRUE(r.ok()) << "skins/default.skin is missing or broken; repack it (skins/README.md)";
    // Only plain file names are listed, sorted by name, so the two lists compare in order;
    // subfolders are not compared.
    const QStringList packed = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    const QStringList folder = QDir(kSkin).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(packed, folder) << "skins/default.skin is stale; repack it (skins/README.md)";
    // The loop runs over the folder's files, so a file that exists only in the archive shows up
    // only in the list comparison above.
    for (const QString &name : folder) {
        QFile a(QDir(kSkin).filePath(name)), b(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString() << " differs from the archive's copy";
    }
}

// Share of pixels whose colour differs by more than `tolerance` in a channel.
double differingShare(const QImage &a, const QImage &b, int tolerance)
{
    // Alpha is ignored. b is read at a's coordinates, so b must be at least as large as a. For
    // example, at 1280x800 there are 1,024,000 pixels, so a limit of 0.0005 allows 512 differing
    // pixels.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

TEST(DefaultSkinPicture, MatchesTheReference)
{
    QString error;
    // The reference block is placed on the panel, and error receives the reason when the result is
    // null.
    const QImage actual = renderSkin(kSkin, kReferenceBlock, &error);
    ASSERT_FALSE(actual.isNull()) << error.toStdString();
    const QImage reference(kReference);
    ASSERT_FALSE(reference.isNull()) << "no reference picture " << kReference.toStdString();
    const QString saved = QStringLiteral(RN38_BIN_DIR "/skin-default-actual.png");
    // gtest evaluates the streamed message only when an assertion fails, so the actual picture is
    // saved only on failure.
    const auto hint = [&] {
        actual.save(saved);
        return "actual picture saved as " + saved.toStdString()
               + "; after an intended change of the look run scripts/skin-shot --reference";
    };
    // The pixel comparison reads both images at the same coordinates, so the sizes must match
    // first.
    ASSERT_EQ(actual.size(), reference.size()) << hint();
    // Small differences come from font rasterising; a moved or missing
    // control changes far more than this.
    EXPECT_LT(differingShare(actual.convertToFormat(QImage::Format_RGB32),
                             reference.convertToFormat(QImage::Format_RGB32), 16),
              0.0005)
        << hint();
}

TEST(DefaultSkinPicture, TwiceTheDensityHasDetailOfItsOwn)
{
    // The same skin without its @2x pictures still draws at 2x, magnified.
    QTemporaryDir plain;
    // The temporary copy is removed when plain goes out of scope.
    ASSERT_TRUE(plain.isValid());
    // Every file whose name lacks "@2x" is copied, so this folder has to magnify its 1x pictures
    // when drawn at 2x.
    for (const QFileInfo &f : QDir(kSkin).entryInfoList(QDir::Files))
        if (!f.fileName().contains(QLatin1String("@2x")))
            ASSERT_TRUE(QFile::copy(f.filePath(), QDir(plain.path()).filePath(f.fileName())));

    QString error;
    const QImage one = renderSkin(kSkin, kReferenceBlock, &error, 1.0);
    const QImage two = renderSkin(kSkin, kReferenceBlock, &error, 2.0);
    const QImage magnified = renderSkin(plain.path(), kReferenceBlock, &error, 2.0);
    ASSERT_FALSE(one.isNull() || two.isNull() || magnified.isNull()) << error.toStdString();
    // The 2x render must be exactly twice as wide and twice as high.
    ASSERT_EQ(two.size(), 2 * one.size());
    ASSERT_EQ(magnified.size(), two.size());

    // Against the 1x picture blown up: the 2x picture has edges of its own
    // (the @2x pictures, text and lines at device pixels); the skin without
    // @2x pictures shows only its text and lines sharper.
    const QImage up =
        one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    // A tolerance of 32 ignores small resampling noise and counts only pixels that depart clearly
    // from the upscaled 1x picture.
    const double sharp = differingShare(two.convertToFormat(QImage::Format_RGB32), up, 32);
    const double plainShare = differingShare(magnified.convertToFormat(QImage::Format_RGB32), up, 32);
    // With the plain share at 0.036, the sharp share must exceed 0.0468. The absolute floor below
    // stops both shares from passing together near zero.
    EXPECT_GT(sharp, 1.3 * plainShare) << sharp << " vs " << plainShare; // 0.057 vs 0.036 today
    EXPECT_GT(sharp, 0.02) << sharp;
    // Both are the same panel: scaled back down they look like the 1x one.
    for (const QImage *img : {&two, &magnified}) {
        // Smooth downscaling with a tolerance of 48 must leave under 5% of pixels differing.
        const QImage down = img->scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(
            differingShare(down.convertToFormat(QImage::Format_RGB32), one.convertToFormat(QImage::Format_RGB32), 48),
            0.05);
    }
}

// --- The checker on broken skins ------------------------------------------

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The checker's report is captured into a string, and its exit code is passed back through status.
QString check(const QString &folder, int *status)
{
    QString text;
    QTextStream out(&text);
    *status = rn38CheckSkin(folder, out);
    return text;
}

TEST(SkinChecker, NamesEachFaultWithItsFileAndLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The strip is 20x40, which makes five frames 4 pixels wide. The @2x copy is also 20x40
    // instead of 40x80, which triggers the size message checked below.
    QImage strip(5 * 4, 40, QImage::Format_ARGB32);
    strip.fill(Qt::green);
    ASSERT_TRUE(strip.save(dir.filePath("bar5.png")));
    ASSERT_TRUE(strip.save(dir.filePath("bar5@2x.png"))); // the 1x size, not twice it
    // part.xml is pulled in as an external entity, so the expected part.xml:2 line shows that
    // faults keep their own file and line.
    writeFile(dir.filePath("skin.xml"),
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE skin [ <!ENTITY part SYSTEM \"part.xml\"> ]>\n"
              "<skin>\n"
              "  <image id=\"BKGRND\" file=\"nowhere.png\"/>\n" // 4: no picture
              "  <offset id=\"A\" value=\"10\"/>\n"
              "  <checkbox id=\"COMP_DRV_KNOB\">\n"      // wrong kind
              "    <position x=\"A + NOPE\" y=\"0\"/>\n" // 7: undefined offset
              "  </checkbox>\n"
              "  <knob id=\"EXP_THR_KNOB\" type=\"RING_BAR\"/>\n" // no image
              "  &part;\n"
              "  <meter id=\"METER_IN\"><bitmap bar=\"BAR5\" ovr=\"BAR5\"/></meter>\n"
              "  <image id=\"BAR5\" file=\"bar5.png\" sections=\"5\"/>\n" // 5 frames, not 6
              "</skin>\n");
    writeFile(dir.filePath("part.xml"),
              "<knob id=\"EXP_RAT_KNOB\" type=\"RING_BAR\">\n"
              "  <position x=\"MISSING\"/>\n" // part.xml:2
              "</knob>\n");
    int status = -1;
    const std::string out = check(dir.path(), &status).toStdString();
    // Status 2 means the skin loaded but has problems; the tests below expect 1 when it does not
    // load and 0 when it is clean.
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("skin.xml:7: ERROR: Could not find a definition for offset \"NOPE\""), std::string::npos) << out;
    EXPECT_NE(out.find("part.xml:2: ERROR: Could not find a definition for offset \"MISSING\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("WARNING: Meter bar image does not have 6 sections."), std::string::npos) << out;
    EXPECT_NE(out.find("\"COMP_DRV_KNOB\" is a checkbox, expected a knob"), std::string::npos) << out;
    // An expected id that is absent from the skin is reported even though the XML never mentions
    // it.
    EXPECT_NE(out.find("no object \"SYS_ABOUT\""), std::string::npos) << out;
    EXPECT_NE(out.find("knob EXP_THR_KNOB has no knob image"), std::string::npos) << out;
    EXPECT_NE(out.find("\"BKGRND\": no picture"), std::string::npos) << out;
    // The message gives the @2x size and the 1x size, both 20x40 here.
    EXPECT_NE(out.find("\"BAR5\": \"bar5@2x.png\" is 20x40 pixels, not twice the 20x40 of \"bar5.png\""),
              std::string::npos)
        << out;
}

TEST(SkinChecker, FailsWhenTheSkinDoesNotLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int status = -1;
    // A folder that does not exist gives status 1.
    check(dir.filePath("absent"), &status);
    EXPECT_EQ(status, 1);

    writeFile(dir.filePath("skin.xml"), "<skin>\n  <knob id=\"K\">\n</skin>\n");
    const std::string out = check(dir.path(), &status).toStdString();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("skin.xml:3: Parse error at line 3"), std::string::npos) << out;
}

TEST(SkinChecker, PassesTheDefaultSkin)
{
    int status = -1;
    const QString out = check(kSkin, &status);
    // On failure the checker's full output is printed.
    EXPECT_EQ(status, 0) << out.toStdString();
}

} // namespace
