// The "Choose Skin" dialog: listing folders and archives, choosing, packing
// through SkinBundler and unpacking, driven with QTest mouse events. Message
// boxes are answered by recording functions, so nothing modal blocks.
#include "gfx_fixture.h"

#include "gui/tcskindlg.h"
#include "gui/archive/skinarchive.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// One recorded message box, as a title and text pair. The defaulted equality lets whole vectors of
// Box be compared in a single ASSERT_EQ.
struct Box
{
    std::string title, text;
    bool operator==(const Box &) const = default;
};
// Prints a Box as [title|text], so gtest can show readable values when two vectors of Box differ.
std::ostream &operator<<(std::ostream &os, const Box &b) { return os << "[" << b.title << "|" << b.text << "]"; }

// Builds a skins folder holding the skin folders alpha and beta and a stray notes.txt. A sibling
// skin_images folder holds shared.png, which alpha's skin.xml names but which lies outside alpha.
// The dialog's confirm and inform hooks append to m_confirms and m_boxes, and m_answer decides
// every confirmation.
class SkinDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp ends the test before its body runs, so no test works on a
        // half-built tree.
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir().mkpath(skins() + "/alpha"));
        ASSERT_TRUE(QDir().mkpath(skins() + "/beta"));
        ASSERT_TRUE(QDir().mkpath(m_tmp.filePath("skin_images")));
        // alpha refers to shared.png, which exists only under skin_images. The pack and unpack
        // test expects it to appear inside alpha after unpacking.
        ASSERT_TRUE(write_text(skins() + "/alpha/skin.xml", "<skin><image id=\"i\" file=\"shared.png\"/></skin>"));
        ASSERT_TRUE(write_text(skins() + "/alpha/knob.png", "KNOB"));
        ASSERT_TRUE(write_text(skins() + "/beta/skin.xml", "<skin/>"));
        ASSERT_TRUE(write_text(m_tmp.filePath("skin_images/shared.png"), "SHARED"));
        // notes.txt is neither a folder nor a .skin archive. No listing in these tests includes
        // it.
        ASSERT_TRUE(write_text(skins() + "/notes.txt", "not a skin"));
    }
    QString skins() const { return m_tmp.filePath("skins"); }

    // Every question the dialog asks is recorded and answered with m_answer, and every notice is
    // recorded. Tool folders point at RN38_BIN_DIR, where the packer is expected. The dialog is
    // shown and exposed so that item rectangles and mouse clicks hit real geometry.
    std::unique_ptr<tcSkinDlg> make(int flags = tcSkinDlg::SKINDLG_ALL)
    {
        auto dlg = std::make_unique<tcSkinDlg>(nullptr, skins(), flags);
        // The hooks capture this. Each test body ends before the fixture is destroyed, so the
        // dialog never outlives the vectors it writes to.
        dlg->set_confirm([this](const QString &title, const QString &text) {
            m_confirms.push_back({title.toStdString(), text.toStdString()});
            return m_answer;
        });
        dlg->set_inform([this](const QString &title, const QString &text) {
            m_boxes.push_back({title.toStdString(), text.toStdString()});
        });
        dlg->set_tool_folders({QStringLiteral(RN38_BIN_DIR)});
        dlg->set_results_file(m_tmp.filePath("skin_bundler_results.txt"));
        dlg->show();
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    // Item texts in list order, for comparison with a whole QStringList.
    static QStringList items(const tcSkinDlg &d)
    {
        QStringList out;
        for (int i = 0; i < d.list()->count(); ++i)
            out << d.list()->item(i)->text();
        return out;
    }
    // Requires exactly one item with this exact text and clicks the centre of its rectangle in the
    // viewport. The final check proves the click made that item current. A failed ASSERT here
    // returns only from this helper.
    static void click_item(tcSkinDlg &d, const QString &text)
    {
        const auto found = d.list()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        const QRect r = d.list()->visualItemRect(found[0]);
        QTest::mouseClick(d.list()->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(d.list()->currentItem(), found[0]);
    }

    QTemporaryDir m_tmp;
    std::vector<Box> m_confirms, m_boxes;
    // The value every confirmation returns. Tests set it to false to decline an overwrite.
    bool m_answer = true;
};

} // namespace

TEST_F(SkinDlgTest, ListsFoldersAndArchivesAndChooses)
{
    // The archive exists only in files mode. Folders mode still lists just alpha and beta.
    ASSERT_TRUE(write_text(skins() + "/alpha.skin", "x"));
    auto dlg = make();
    EXPECT_EQ(dlg->windowTitle(), "Choose Skin");
    EXPECT_EQ(items(*dlg), QStringList({"alpha", "beta"}));
    // The files button switches the list to .skin archives only.
    QTest::mouseClick(dlg->button_files(), Qt::LeftButton);
    EXPECT_TRUE(dlg->files_mode());
    EXPECT_EQ(items(*dlg), QStringList({"alpha.skin"}));
    QTest::mouseClick(dlg->button_folders(), Qt::LeftButton);
    EXPECT_EQ(items(*dlg), QStringList({"alpha", "beta"}));
    // Before anything is accepted, the chosen name keeps its starting value, default.
    EXPECT_EQ(dlg->chosen_name(), "default");

    // A double click on an item accepts it.
    const QRect r = dlg->list()->visualItemRect(dlg->list()->item(1));
    // The first click makes beta (item 1) current. The double click on the same spot then accepts
    // it.
    QTest::mouseClick(dlg->list()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(dlg->list()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->chosen_name(), "beta");
    // beta is a folder, so the choice is not a file.
    EXPECT_FALSE(dlg->chosen_is_file());
}

TEST_F(SkinDlgTest, ExecReturnsTheChosenArchive)
{
    ASSERT_TRUE(write_text(skins() + "/alpha.skin", "x"));
    tcSkinDlg dlg(nullptr, skins(), tcSkinDlg::SKINDLG_CHOOSE);
    // isVisibleTo reports whether the button would show once the dialog is shown. The dialog is
    // not yet shown here, and the choose-only flag hides packing and mode switching.
    EXPECT_FALSE(dlg.button_pack()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.button_files()->isVisibleTo(&dlg));
    // The zero-delay timer runs inside exec's event loop. Without it, exec would block the test.
    // The files button is hidden, so files mode is entered by calling the slot directly.
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.slot_file_click();
        QTest::mouseClick(dlg.button_ok(), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // No item was clicked, yet Ok yields alpha.skin, the only archive listed in files mode.
    EXPECT_EQ(dlg.chosen_name(), "alpha.skin");
    EXPECT_TRUE(dlg.chosen_is_file());

    // Cancel keeps the name.
    tcSkinDlg other(nullptr, skins(), tcSkinDlg::SKINDLG_ALL);
    // Cancel ends exec with Rejected, and the chosen name stays default.
    QTimer::singleShot(0, &other, [&other] { QTest::mouseClick(other.button_cancel(), Qt::LeftButton); });
    EXPECT_EQ(other.exec(), QDialog::Rejected);
    EXPECT_EQ(other.chosen_name(), "default");
}

// On a fresh working folder the skins folder is empty: the skins shipped beside the
// program are listed in either mode, and "Ok" needs a list item.
TEST_F(SkinDlgTest, ShippedSkinsAreListedAndOkNeedsAChoice)
{
    // This skins folder is empty, while the shipped folder holds the folder sharp and the archives
    // default.skin and beta.skin.
    QTemporaryDir fresh;
    ASSERT_TRUE(QDir().mkpath(fresh.filePath("skins")));
    const QString shipped = m_tmp.filePath("shipped");
    ASSERT_TRUE(QDir().mkpath(shipped + "/sharp"));
    ASSERT_TRUE(write_text(shipped + "/default.skin", "x"));
    ASSERT_TRUE(write_text(shipped + "/beta.skin", "x"));

    tcSkinDlg dlg(nullptr, fresh.filePath("skins"), tcSkinDlg::SKINDLG_ALL);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(items(dlg).isEmpty());
    // With an empty list, Ok is disabled. Both a click on it and Return leave the dialog open.
    EXPECT_FALSE(dlg.button_ok()->isEnabled());
    QTest::mouseClick(dlg.button_ok(), Qt::LeftButton);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "nothing to choose: the dialog stays";
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // Setting the shipped folder relists at once. The dialog is in folders mode, yet the shipped
    // archives are listed after the shipped folder, and the archives are in name order.
    dlg.set_shipped_folder(shipped);
    EXPECT_EQ(items(dlg), QStringList({"sharp", "beta.skin", "default.skin"}));
    EXPECT_TRUE(dlg.button_ok()->isEnabled());
    click_item(dlg, "default.skin");
    QTest::mouseClick(dlg.button_ok(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosen_name(), "default.skin");
    EXPECT_TRUE(dlg.chosen_is_file());

    // A name the skins folder holds itself is listed once, as its own.
    ASSERT_TRUE(write_text(skins() + "/beta.skin", "x"));
    // This skins folder now holds beta.skin, so the shipped beta.skin is left out. Folders mode
    // does not list the skins folder's own archive either, so the result is its folders alpha and
    // beta plus the shipped sharp and default.skin.
    tcSkinDlg own(nullptr, skins(), tcSkinDlg::SKINDLG_ALL);
    own.set_shipped_folder(shipped);
    EXPECT_EQ(items(own), QStringList({"alpha", "beta", "sharp", "default.skin"}));
}

TEST_F(SkinDlgTest, PackAsksBeforeOverwritingThenUnpackRestores)
{
    auto dlg = make();
    click_item(*dlg, "alpha");
    // No alpha.skin exists yet, so the first pack asks nothing and ends with a single Okay notice.
    QTest::mouseClick(dlg->button_pack(), Qt::LeftButton);
    EXPECT_TRUE(m_confirms.empty());
    ASSERT_EQ(m_boxes, (std::vector<Box>{{"Pack Skin", "Okay"}}));
    const QString archive = skins() + "/alpha.skin";
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray packed = f.readAll();
    f.close();
    // The archive starts with the SKIN magic, the same magic the failure test writes into its
    // forged archives.
    EXPECT_TRUE(packed.startsWith("SKIN"));

    // Again: the user declines, the archive stays as it was.
    ASSERT_TRUE(write_text(skins() + "/alpha/knob.png", "CHANGED"));
    m_answer = false;
    m_boxes.clear();
    // The overwrite question is declined. No notice follows, and the archive bytes are unchanged,
    // so declining stops the pack before anything is written.
    QTest::mouseClick(dlg->button_pack(), Qt::LeftButton);
    ASSERT_EQ(m_confirms,
              (std::vector<Box>{{"Pack Skin", "Are you sure\nYou will overwrite your existing \"alpha.skin\" file."}}));
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), packed);
    f.close();

    // Unpack over the existing folder: asked, then restored from the archive.
    m_answer = true;
    m_confirms.clear();
    // The files button relists the archives, and the existing alpha folder triggers the overwrite
    // question.
    QTest::mouseClick(dlg->button_files(), Qt::LeftButton);
    click_item(*dlg, "alpha.skin");
    QTest::mouseClick(dlg->button_unpack(), Qt::LeftButton);
    EXPECT_EQ(m_confirms,
              (std::vector<Box>{{"UnPack Skin", "Are you sure\nYou will overwrite your existing \"alpha\" folder."}}));
    EXPECT_EQ(m_boxes, (std::vector<Box>{{"UnPack Skin", "Okay"}}));
    QFile knob(skins() + "/alpha/knob.png");
    ASSERT_TRUE(knob.open(QIODevice::ReadOnly));
    // knob.png holds KNOB again because the archive dates from the first pack. The later change to
    // CHANGED was never packed.
    EXPECT_EQ(knob.readAll(), "KNOB");
    // The shared image travelled with the skin.
    EXPECT_TRUE(QFileInfo::exists(skins() + "/alpha/shared.png"));

    // Unpacking an archive whose folder is new creates it without asking.
    ASSERT_TRUE(QFile::copy(archive, skins() + "/gamma.skin"));
    m_confirms.clear();
    m_boxes.clear();
    // Clicking the files button again re-reads the folder, so the newly copied gamma.skin is found
    // exactly once.
    QTest::mouseClick(dlg->button_files(), Qt::LeftButton);
    click_item(*dlg, "gamma.skin");
    QTest::mouseClick(dlg->button_unpack(), Qt::LeftButton);
    EXPECT_TRUE(m_confirms.empty());
    EXPECT_EQ(m_boxes, (std::vector<Box>{{"UnPack Skin", "Okay"}}));
    EXPECT_TRUE(QFileInfo::exists(skins() + "/gamma/skin.xml"));
}

TEST_F(SkinDlgTest, FailuresEndWithError)
{
    // No packer where the dialog looks.
    auto dlg = make();
    // The temporary root holds no packer, so packing beta ends with the Error notice and leaves no
    // beta.skin behind.
    dlg->set_tool_folders({m_tmp.path()});
    click_item(*dlg, "beta");
    QTest::mouseClick(dlg->button_pack(), Qt::LeftButton);
    EXPECT_EQ(m_boxes, (std::vector<Box>{{"Pack Skin", "Error"}}));
    EXPECT_FALSE(QFileInfo::exists(skins() + "/beta.skin"));

    // A bad magic, and an entry that would leave the folder.
    const QByteArray head("NIKS\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    ASSERT_TRUE(write_text(skins() + "/bad.skin", head));
    QByteArray evil("SKIN\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    const QByteArray name("../../evil.txt");
    // The appended entry carries the name ../../evil.txt, its terminating zero and the four
    // content bytes EVIL. Its length byte is the name's size plus one for the terminator.
    evil += QByteArray("\0\0", 2) + char(name.size() + 1) + '\0' + QByteArray("\4\0\0\0", 4) + name + '\0' + "EVIL";
    ASSERT_TRUE(write_text(skins() + "/evil.skin", evil));

    QTest::mouseClick(dlg->button_files(), Qt::LeftButton);
    m_boxes.clear();
    click_item(*dlg, "bad.skin");
    QTest::mouseClick(dlg->button_unpack(), Qt::LeftButton);
    // The bad magic produces two notices in order: the specific unpack failure and then the
    // generic UnPack Skin error.
    EXPECT_EQ(m_boxes, (std::vector<Box>{{"Pack Skin Error", "Failed attempting to unpack skin \"bad.skin\""},
                                         {"UnPack Skin", "Error"}}));
    m_boxes.clear();
    click_item(*dlg, "evil.skin");
    QTest::mouseClick(dlg->button_unpack(), Qt::LeftButton);
    // The escaping entry produces only the generic error. Neither m_tmp nor the skins folder
    // receives evil.txt.
    EXPECT_EQ(m_boxes, (std::vector<Box>{{"UnPack Skin", "Error"}}));
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(skins() + "/evil.txt"));
    // No question was asked anywhere in this test. beta.skin did not exist when packing, and
    // neither bad nor evil has a folder to overwrite.
    EXPECT_TRUE(m_confirms.empty());
}
