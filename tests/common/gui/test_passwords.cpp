// Password dialogs driven with real mouse and key events.
#include "common/gui/msgbox.h"
#include "common/gui/tcpswdentrydlg.h"
#include "common/gui/tcpswdfrontpaneldlg.h"
#include "common/loginword.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records every message box instead of showing it.
struct MessageRecorder
{
    // Every box request in the order it came, whole, so a test can check its title, text and icon;
    // rejected cases assert the size is 1 before reading element 0.
    std::vector<rn38::MessageRequest> seen;
    // The hook in place before this recorder; the destructor puts it back, so recorders created
    // one per loop pass leave no hook behind.
    rn38::MessageHook previous;
    MessageRecorder()
    {
        // Every box is answered with Ok whatever buttons it offers, so nothing here can answer a
        // question with Yes or No.
        previous = rn38::setMessageHook([this](const rn38::MessageRequest &r) {
            seen.push_back(r);
            return QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { rn38::setMessageHook(previous); }
};

// Looks the widget up by object name among all descendants; a missing one records a test failure
// that names it, and the result is still returned.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// keyClicks sends one key event per character, so the field's own limits and filters act as they
// would on a user's typing.
void type(QWidget *dlg, const char *field, const char *text)
{
    QTest::keyClicks(child<QLineEdit>(dlg, field), QString::fromLatin1(text));
}

// The click is handled at once, so when this returns the dialog has already accepted, or has shown
// its box and stayed open.
void clickOk(QWidget *dlg) { QTest::mouseClick(child<QPushButton>(dlg, "ok"), Qt::LeftButton); }

// Short name for the expected word of a text; the tests compare the dialogs' words with it.
uint32_t crc(const char *s) { return rn38::loginWord(s); }

} // namespace

// A word of zero for the empty text is what the empty-password test below expects the dialog to
// return.
TEST(LoginWord, IsCrc32OfTheTextAndZeroForEmpty)
{
    EXPECT_EQ(rn38::loginWord(""), 0u);
    EXPECT_EQ(rn38::loginWord("123456789"), 0xCBF43926u); // the CRC-32 check value
}

TEST(PswdEntryDlg, LoginModeHidesNewFieldsAndReturnsTheWord)
{
    // With the second argument false the dialog asks only for the password, as the checks below
    // show.
    tcPswdEntryDlg dlg(nullptr, false);
    dlg.show();
    EXPECT_FALSE(child<QLineEdit>(&dlg, "newPassword")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(&dlg, "verify")->isVisible());
    EXPECT_EQ(child<QLineEdit>(&dlg, "password")->echoMode(), QLineEdit::Password);

    type(&dlg, "password", "on air");
    // Clicks at (5, 5) inside the check box instead of at its centre.
    QTest::mouseClick(child<QCheckBox>(&dlg, "remember"), Qt::LeftButton, {}, QPoint(5, 5));
    clickOk(&dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.word, crc("on air"));
    EXPECT_TRUE(dlg.remember);
    // Nothing of the typed text is left behind.
    EXPECT_TRUE(child<QLineEdit>(&dlg, "password")->text().isEmpty());
}

TEST(PswdEntryDlg, EmptyPasswordGivesWordZero)
{
    tcPswdEntryDlg dlg(nullptr, false);
    dlg.show();
    // A non-zero word beforehand shows that OK writes zero for the empty field rather than leaving
    // the old value.
    dlg.word = 77;
    clickOk(&dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.word, 0u);
    EXPECT_FALSE(dlg.remember);
}

TEST(PswdEntryDlg, ChangeModeChecksCurrentAndVerify)
{
    struct Case
    {
        const char *current, *fresh, *verify;
        bool accepted;
        const char *message;
    };
    // One case each for a wrong current password, a verify that differs, a good change, and an
    // empty new password, which is accepted and gives word 0.
    const Case cases[] = {
        {"wrong", "new", "new", false, "Incorrect current password.\n"},
        {"studio", "new", "neu", false,
         "The new password did not match the verify password.\nPlease re-enter the new password.\n"},
        {"studio", "tower", "tower", true, nullptr},
        {"studio", "", "", true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fresh);
        MessageRecorder messages;
        // The third argument is the stored word that the typed current password is checked
        // against.
        tcPswdEntryDlg dlg(nullptr, true, crc("studio"));
        dlg.show();
        EXPECT_TRUE(child<QLineEdit>(&dlg, "verify")->isVisible());
        type(&dlg, "password", c.current);
        type(&dlg, "newPassword", c.fresh);
        type(&dlg, "verify", c.verify);
        clickOk(&dlg);
        if (c.accepted) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.word, crc(c.fresh));
            EXPECT_TRUE(messages.seen.empty());
        } else {
            // A refused change keeps the dialog open, shows exactly one box and empties both
            // password fields for a new try.
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            ASSERT_EQ(messages.seen.size(), 1u);
            EXPECT_EQ(messages.seen[0].title, QStringLiteral("Incorrect Password"));
            EXPECT_EQ(messages.seen[0].text, QString::fromLatin1(c.message));
            EXPECT_TRUE(child<QLineEdit>(&dlg, "password")->text().isEmpty());
            EXPECT_TRUE(child<QLineEdit>(&dlg, "verify")->text().isEmpty());
        }
    }
}

TEST(PswdFrontPanelDlg, WordArithmeticAndIllegalZero)
{
    struct Case
    {
        int first, second;
        bool accepted;
        uint32_t word;
    };
    // The expected word is first * 256 + second: 1 and 2 give 258, 255 and 255 give 65535; 0 and 0
    // is refused.
    const Case cases[] = {{1, 2, true, 258}, {255, 255, true, 65535}, {0, 0, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        MessageRecorder messages;
        // 0x0102 and access 14 are the starting values; an accepted case must hand access 14 back
        // unchanged.
        tcPswdFrontPanelDlg dlg(nullptr, 0x0102, 14, false);
        dlg.show();
        child<QSpinBox>(&dlg, "first")->setValue(c.first);
        child<QSpinBox>(&dlg, "second")->setValue(c.second);
        clickOk(&dlg);
        if (c.accepted) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.word, c.word);
            EXPECT_EQ(dlg.access, 14u);
        } else {
            EXPECT_TRUE(dlg.isVisible());
            ASSERT_EQ(messages.seen.size(), 1u);
            EXPECT_EQ(messages.seen[0].icon, QMessageBox::Critical);
            EXPECT_EQ(messages.seen[0].title, QStringLiteral("Illegal Password"));
            EXPECT_EQ(messages.seen[0].text, QStringLiteral("0,0 is an invalid password."));
        }
    }
}

TEST(PswdFrontPanelDlg, StartsFromTheProcessorValues)
{
    // 0x0A0B splits into 10 for the first box and 11 for the second, the high byte first; access 6
    // checks the access2 button.
    tcPswdFrontPanelDlg dlg(nullptr, 0x0A0B, 6, true);
    dlg.show();
    EXPECT_EQ(child<QSpinBox>(&dlg, "first")->value(), 10);
    EXPECT_EQ(child<QSpinBox>(&dlg, "second")->value(), 11);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "access2")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "locked")->isChecked());
    EXPECT_TRUE(child<QSpinBox>(&dlg, "first")->wrapping());
}

TEST(PswdFrontPanelDlg, UnknownAccessShowsAllAreasAndSendsAllOnes)
{
    // Access 5 matches none of the buttons, so access0 is checked, and OK then returns all bits
    // set.
    tcPswdFrontPanelDlg dlg(nullptr, 0x0102, 5, false);
    dlg.show();
    EXPECT_TRUE(child<QRadioButton>(&dlg, "access0")->isChecked());
    QTest::mouseClick(child<QCheckBox>(&dlg, "locked"), Qt::LeftButton, {}, QPoint(5, 5));
    clickOk(&dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.access, 0xFFFFFFFFu);
    EXPECT_TRUE(dlg.locked);
}
