// Skin loader: value grammars, definitions, limits, includes, reports.
#include "gui_test_support.h"

#include "gui/gui_image.h"
#include "gui/gui_knob.h"
#include "gui/gui_radio.h"
#include "gui/gui_display.h"
#include "gui/gui_combo.h"

#include <gtest/gtest.h>

namespace {

std::string wrap(const std::string &body) { return "<?xml version=\"1.0\"?>\n<skin>\n" + body + "</skin>\n"; }

// Integer values are sums of terms: names of offsets and signed numbers, with whitespace alone
// also adding, so "B 3" is 15 + 3 = 18.
TEST(SkinGrammar, IntegerExpressions)
{
    // B is defined through A, so a name can use an offset defined before it: B = 10 + 5 = 15.
    TempSkin s(wrap("<offset id=\"A\" value=\"10\"/>\n<offset id=\"B\" value=\"A+5\"/>\n"
                    "<offset id=\"BASE_X\" value=\"100\"/>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0) << m.all_reports();
    struct Case
    {
        const char *expr;
        int want;
    } cases[] = {
        {"", 0},
        {"B", 15},
        {"B - 3", 12},
        {"B 3", 18},
        {"10 20", 30},
        {"BASE_X + 12", 112},
        {"A-B", -5},
        {"-5", -5},
        {"A+B+1", 26},
        {"7\t-\t2", 5},
        {"2147483647", 2147483647},
        {"99999999999999999", 2147483647},
    };
    // The empty expression gives 0, and a literal beyond int range clamps to 2147483647 instead of
    // wrapping.
    for (const Case &c : cases)
        EXPECT_EQ(m.eval_int(c.expr), c.want) << c.expr;
    // None of the valid cases may log a missing definition; the NOPE cases below then expect
    // exactly two.
    EXPECT_EQ(m.count_reports("Could not find"), 0);
    // An undefined name counts 0 and is reported once per use.
    EXPECT_EQ(m.eval_int("NOPE+4"), 4);
    // 10 - 0 = 10: the unknown name subtracts nothing, and this second use adds a second report.
    EXPECT_EQ(m.eval_int("A - NOPE"), 10);
    EXPECT_EQ(m.count_reports("ERROR: Could not find a definition for offset \"NOPE\""), 2);
}

// A colour is hex with optional 0x, or the id of another colour, even one that is itself an alias;
// alpha is always forced to FF.
TEST(SkinGrammar, ColoursAndAlignment)
{
    TempSkin s(wrap("<color id=\"PANEL\" rgb=\"123456\"/>\n<color id=\"ALIAS\" rgb=\"PANEL\"/>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    struct Case
    {
        const char *v;
        uint32_t want;
    } cases[] = {
        {"", 0xFF000000u},      {"ff00ff", 0xFFFF00FFu}, {"0xff8000", 0xFFFF8000u}, {"12345678", 0xFF345678u},
        {"PANEL", 0xFF123456u}, {"ALIAS", 0xFF123456u},  {"zz", 0xFF000000u},
    };
    // "12345678" keeps only its low six digits under the forced FF alpha; text that is neither hex
    // nor a known id, and the empty string, give opaque black.
    for (const Case &c : cases)
        EXPECT_EQ(m.eval_color(c.v), c.want) << c.v;
    struct A
    {
        const char *v;
        int want;
    } aligns[] = {
        {"", 0x21}, {"tl", 0x21}, {"cc", 0x84}, {"br", 0x42}, {"bc", 0x44}, {"xr", 0x22}, {"c", 0x81},
    };
    // eval_align is static, so it needs no loaded skin; an empty value gives the same result as
    // "tl".
    for (const A &a : aligns)
        EXPECT_EQ(tcBenchMaster::eval_align(a.v), a.want) << a.v;
}

TEST(SkinLoader, EmptySkinHasBuiltinFontsAndNoObjects)
{
    // Even an empty body loads without error, since both built-in fonts exist before any skin
    // element is read.
    TempSkin s(wrap(""));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    EXPECT_TRUE(m.objects().empty());
    ASSERT_NE(m.find_font("ZUZAD_HFONT"), nullptr);
    ASSERT_NE(m.find_font("ZUZAD_MONOFONT"), nullptr);
    EXPECT_EQ(m.find_font("ZUZAD_HFONT")->font.pixelSize(), 11);
    EXPECT_EQ(m.find_font("ZUZAD_MONOFONT")->space, 11);
    EXPECT_EQ(m.find_font(""), nullptr);
    // The first report is always the opening message, whatever follows.
    EXPECT_EQ(m.reports.front(), "Opening skin file");
}

TEST(SkinLoader, FixtureSkinBuildsObjects)
{
    // Fixture skin on disk, so the expected coordinates, colours and sizes below come from that
    // file.
    TestMaster m(testData("skins/basic"));
    ASSERT_EQ(m.load_skin(), 0) << m.all_reports();
    auto *k = static_cast<tcGuiKnob *>(m.find_object("k1", GUI_KIND_KNOB));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->m_x, 12);
    EXPECT_EQ(k->m_y, 18);
    EXPECT_EQ(k->m_style, tcGuiKnob::RING_BAR);
    EXPECT_EQ(k->m_text_color, 0xFFFF8000u);
    // Compared with a raw value from eval_align, the same encoding the alignment cases above
    // check.
    EXPECT_EQ(k->m_text_flags, 0x84);
    ASSERT_NE(k->m_font_rec, nullptr);
    EXPECT_EQ(k->m_font_rec->font.pixelSize(), 17);
    EXPECT_TRUE(k->is_ready());
    // The image named before its own element is the object that element filled in.
    auto *early = static_cast<tcGuiImage *>(m.find_object("early", GUI_KIND_IMAGE));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(k->m_image, early);
    EXPECT_EQ(early->sections(), 3);
    // The referenced image is 120 pixels wide in three sections, so the knob takes one section:
    // 40.
    EXPECT_EQ(k->m_w, 40); // 120 / 3
    EXPECT_LT(early->m_index, k->m_index + 2);

    auto *d = static_cast<tcGuiDisplay *>(m.find_object("d1", GUI_KIND_DISPLAY));
    ASSERT_NE(d, nullptr);
    // Editable is set by the attribute being present, so a value of "0" still turns it on.
    EXPECT_TRUE(d->m_editable); // presence flag, even "0"
    EXPECT_TRUE(d->m_bg_transparent[0]);
    EXPECT_TRUE(d->m_auto_scroll);
    auto *c = static_cast<tcGuiCombo *>(m.find_object("c1", GUI_KIND_COMBO));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->m_editable);
    EXPECT_FALSE(c->m_reverse);
    EXPECT_EQ(c->m_style, tcGuiCombo::ROLL);
    EXPECT_EQ(c->m_rows, 5);

    // Creation index counts from 10001 in document order.
    EXPECT_EQ(m.objects().front()->m_index, 10001);
    EXPECT_EQ(m.find_object("k1", GUI_KIND_IMAGE), nullptr);
}

TEST(SkinLoader, ImageFilesResolveInSkinOrSharedFolder)
{
    TestMaster m(testData("skins/basic"));
    ASSERT_EQ(m.load_skin(), 0);
    auto *shared = static_cast<tcGuiImage *>(m.find_object("shared", GUI_KIND_IMAGE));
    ASSERT_NE(shared, nullptr);
    // A file missing from the skin folder is looked up in the shared gui/skin_images folder.
    EXPECT_TRUE(shared->m_file.endsWith("gui/skin_images/shared.png")) << shared->m_file.toStdString();
    EXPECT_TRUE(shared->has_pixmap());
    EXPECT_EQ(shared->m_w, 8);
    auto *missing = static_cast<tcGuiImage *>(m.find_object("missing", GUI_KIND_IMAGE));
    ASSERT_NE(missing, nullptr);
    // An unresolved picture keeps the path inside the skin folder but loads no pixmap.
    EXPECT_TRUE(missing->m_file.endsWith("skins/basic/nothere.png"));
    EXPECT_FALSE(missing->has_pixmap());
    EXPECT_EQ(missing->m_w, 20);
    EXPECT_EQ(missing->m_h, 20);
}

TEST(SkinLoader, FilesOutsideTheSkinAreRefused)
{
    // A parent-relative path, an absolute path and a backslash path that climbs out are each
    // refused, and the image's file stays empty.
    TempSkin s(wrap("<image id=\"a\" file=\"../../../etc/passwd\"/>\n<image id=\"b\" file=\"/etc/hostname\"/>\n"
                    "<image id=\"c\" file=\"sub\\..\\..\\x.png\"/>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    EXPECT_EQ(m.count_reports("is outside the skin folder"), 3) << m.all_reports();
    EXPECT_NE(m.all_reports().find("\"../../../etc/passwd\" on line 3"), std::string::npos) << m.all_reports();
    for (const char *id : {"a", "b", "c"})
        EXPECT_TRUE(static_cast<tcGuiImage *>(m.find_object(id))->m_file.isEmpty()) << id;

    // A link inside the folder that leads out of it is refused too.
    TempSkin l(wrap("<image id=\"link\" file=\"link.png\"/>\n"));
    s.write("outside.png", "x");
    // The symlink sits inside the second skin's folder but points at a file in the first one, so
    // only resolving the link shows it leads out.
    ASSERT_TRUE(QFile::link(s.folder + "/outside.png", l.folder + "/link.png"));
    TestMaster ml(l.folder);
    ASSERT_EQ(ml.load_skin(), 0);
    EXPECT_EQ(ml.count_reports("\"link.png\" on line 3 of the skin file is outside the skin folder"), 1)
        << ml.all_reports();
    EXPECT_TRUE(static_cast<tcGuiImage *>(ml.find_object("link"))->m_file.isEmpty());
}

TEST(SkinLoader, RedefinitionByIdChangesOnlyWhatItMentions)
{
    // The second knob gives only x, so y and the style from the first definition survive.
    TempSkin s(wrap("<knob id=\"k\" type=\"RING_DOT\"><position x=\"5\" y=\"6\"/></knob>\n"
                    "<knob id=\"k\"><position x=\"50\"/></knob>\n"
                    "<color id=\"c\" rgb=\"010203\"/><color id=\"c\" rgb=\"040506\"/>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    ASSERT_EQ(m.objects().size(), 1u);
    // Redefinition reuses the first object instead of adding one, which is why exactly one object
    // exists.
    auto *k = static_cast<tcGuiKnob *>(m.objects().front().get());
    EXPECT_EQ(k->m_x, 50);
    EXPECT_EQ(k->m_y, 6);
    EXPECT_EQ(k->m_style, tcGuiKnob::RING_DOT);
    EXPECT_EQ(m.find_color("c")->value, 0xFF040506u);
    EXPECT_EQ(m.color_count(), 1);
}

TEST(SkinLoader, SameIdOfAnotherKindIsRefused)
{
    // The slider reuses id x; it is dropped with one report and the knob stays.
    TempSkin s(wrap("<knob id=\"x\"><position x=\"5\"/></knob>\n<slider id=\"x\"><bitmap rail=\"x\"/></slider>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    ASSERT_EQ(m.objects().size(), 1u);
    EXPECT_EQ(m.objects().front()->m_kind, GUI_KIND_KNOB);
    EXPECT_EQ(m.count_reports("already defined as another type"), 1);
}

TEST(SkinLoader, TableLimits)
{
    std::string body;
    // 257 colours against a table of 256: c256 is dropped, and c255 gets rgb "5" (255 % 10), read
    // as 0xFF000005.
    for (int i = 0; i < 257; ++i)
        body += "<color id=\"c" + std::to_string(i) + "\" rgb=\"" + std::to_string(i % 10) + "\"/>\n";
    // 63 skin fonts plus the two built-ins make 65, one over 64, so the last one, f62, is refused.
    for (int i = 0; i < 63; ++i)
        body += "<font id=\"f" + std::to_string(i) + "\" size=\"9\"/>\n";
    TempSkin s(wrap(body));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    EXPECT_EQ(m.color_count(), 256);
    EXPECT_EQ(m.find_color("c255")->value, 0xFF000005u);
    EXPECT_EQ(m.find_color("c256"), nullptr);
    // The overflow is reported once even though more entries could follow.
    EXPECT_EQ(m.count_reports("ERROR: Maximimum number of COLOR objects exceeded"), 1);
    // 64 fonts including the two built-in ones.
    EXPECT_EQ(m.font_count(), 64);
    EXPECT_EQ(m.find_font("f62"), nullptr);
    EXPECT_EQ(m.count_reports("ERROR: Maximimum number of FONT objects exceeded"), 1);
}

TEST(SkinLoader, ObjectWithoutIdIsReportedWithLineAndIgnored)
{
    TempSkin s(wrap("<knob>\n  <position x=\"5\"/>\n</knob>\n<color rgb=\"ff\"/>\n<lamp id=\"ok\"/>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    EXPECT_EQ(m.objects().size(), 1u);
    EXPECT_EQ(m.count_reports("ERROR: Object \"knob\" with no id attribute on line 3 of the skin file."), 1)
        << m.all_reports();
    EXPECT_EQ(m.count_reports("ERROR: Object \"color\" with no id attribute on line 6 of the skin file."), 1);
}

TEST(SkinLoader, UnknownElementsAndAttributesAreIgnoredSilently)
{
    // Objects nested inside an unknown element are not made, and unknown attributes and children
    // pass without any error report.
    TempSkin s(wrap("<gizmo id=\"g\"><knob id=\"inner\"/></gizmo>\n<knob id=\"k\" colour=\"1\"><wobble/></knob>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    EXPECT_EQ(m.objects().size(), 1u);
    EXPECT_EQ(m.find_object("inner"), nullptr);
    EXPECT_EQ(m.count_reports("ERROR"), 0);
}

TEST(SkinLoader, NestingLimit)
{
    // Builds levels - 1 nested a elements inside skin, so the deepest element sits at depth
    // levels: 9 loads, 10 fails.
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 1; i < levels; ++i) {
            open += "<a>";
            close = "</a>" + close;
        }
        return "<skin>" + open + close + "</skin>\n";
    };
    {
        TempSkin s(nested(9));
        TestMaster m(s.folder);
        EXPECT_EQ(m.load_skin(), 0) << m.all_reports();
    }
    {
        TempSkin s(nested(10));
        TestMaster m(s.folder);
        EXPECT_EQ(m.load_skin(), -1);
        EXPECT_EQ(m.count_reports("XML nesting exceeded max depth at line 1 of the skin file."), 1) << m.all_reports();
        // A failed load always ends its reports with this summary line.
        EXPECT_EQ(m.reports.back(), "ERROR: Loading the skin file");
    }
}

TEST(SkinLoader, ParseErrorAndMissingFile)
{
    {
        TempSkin s("<skin>\n<knob id=\"k\">\n</skin>\n");
        TestMaster m(s.folder);
        EXPECT_EQ(m.load_skin(), -1);
        EXPECT_EQ(m.count_reports("Parse error at line 3:"), 1) << m.all_reports();
        // A failed load keeps what was made and prepares nothing.
        ASSERT_NE(m.find_object("k"), nullptr);
        EXPECT_FALSE(m.find_object("k")->is_ready());
    }
    {
        // The folder does not exist, so the skin file cannot be opened.
        TestMaster m(QStringLiteral(RN38_TEST_DATA "/gui/skins/absent"));
        EXPECT_EQ(m.load_skin(), -1);
        // A file that cannot be opened says so, naming it.
        ASSERT_EQ(m.reports.size(), 5u) << m.all_reports();
        EXPECT_EQ(m.reports[1].rfind("Entering file \"", 0), 0u);
        EXPECT_EQ(m.reports[2].rfind("ERROR: Cannot open \"", 0), 0u) << m.reports[2];
        EXPECT_NE(m.reports[2].find("absent/skin.xml\""), std::string::npos) << m.reports[2];
        EXPECT_EQ(m.reports[3].rfind("Leaving file \"", 0), 0u);
        EXPECT_EQ(m.reports[4], "ERROR: Loading the skin file");
    }
}

TEST(SkinLoader, IncludedFilesAndEscapingInclude)
{
    TestMaster m(testData("skins/include"));
    ASSERT_EQ(m.load_skin(), 0) << m.all_reports();
    tcGuiObject *inc = m.find_object("included", GUI_KIND_KNOB);
    ASSERT_NE(inc, nullptr);
    EXPECT_EQ(inc->m_x, 42);
    ASSERT_NE(m.find_object("after", GUI_KIND_BUTTON), nullptr);
    EXPECT_EQ(m.find_object("after")->m_x, 40);
    // "../basic/skin.xml" is refused: none of its objects exist.
    EXPECT_EQ(m.find_object("k1"), nullptr);
    // An include that climbs out of the skin folder is refused before any of its objects are read.
    EXPECT_EQ(m.count_reports("\"../basic/skin.xml\" on line 9 of the skin file is outside the skin folder"), 1)
        << m.all_reports();
    // Two entered and left files: the main skin and the one accepted include.
    EXPECT_EQ(m.count_reports("Entering file"), 2);
    EXPECT_EQ(m.count_reports("Leaving file"), 2);
}

TEST(SkinLoader, SelfIncludingFileStops)
{
    // A DOCTYPE entity whose file refers to itself; the test only needs loading to end and the
    // lamp read before the recursion to exist.
    TempSkin s("<?xml version=\"1.0\"?>\n<!DOCTYPE skin [ <!ENTITY me SYSTEM \"me.xml\"> ]>\n<skin>&me;</skin>\n");
    s.write("me.xml", "<lamp id=\"l\"/>&me;");
    TestMaster m(s.folder);
    // The return value is not checked, because the recursion error sits inside the include.
    m.load_skin(); // must end; the recursive reference is an error inside the include
    EXPECT_NE(m.find_object("l"), nullptr);
}

TEST(SkinLoader, ScreensAndRadioItems)
{
    // g1 is defined twice; its second definition appends c and repeats a, which is not added
    // again.
    TempSkin s(wrap("<screen id=\"main\" visible=\"1\" title=\"Main\" x=\"3\">\n"
                    "  <obj id=\"o1\" objref=\"k\" xoffset=\"2\"/><obj id=\"o2\"/>\n</screen>\n"
                    "<radiogroup id=\"g1\"><radioitem id=\"a\" value=\"A\"/></radiogroup>\n"
                    "<radiogroup id=\"g2\"><radioitem id=\"b\"/></radiogroup>\n"
                    "<radiogroup id=\"g1\"><radioitem id=\"c\"/><radioitem id=\"a\"/></radiogroup>\n"));
    TestMaster m(s.folder);
    ASSERT_EQ(m.load_skin(), 0);
    ASSERT_EQ(m.screens().size(), 1u);
    EXPECT_TRUE(m.screens()[0].visible);
    EXPECT_EQ(m.screens()[0].x, 3);
    ASSERT_EQ(m.screens()[0].objs.size(), 2u);
    EXPECT_EQ(m.screens()[0].objs[0].xoffset, 2);
    auto *g1 = static_cast<tcGuiRadioGroup *>(m.find_object("g1"));
    // Items stay in first-seen order: a from the first g1, then c.
    ASSERT_EQ(g1->items().size(), 2u); // a once, then c
    EXPECT_EQ(g1->items()[1]->m_id, tcString("c"));
    EXPECT_EQ(static_cast<tcGuiRadioGroup *>(m.find_object("g2"))->items().size(), 1u);
}

} // namespace
