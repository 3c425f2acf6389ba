// tcGuiDisplay (kind 6): an 8-character read-out with marquee scrolling and an
// optional edit dialog; tcDisplayEditDlg is that dialog (also used by the
// combo). Owned by the bench's list; GUI thread only.
#pragma once

#include "gui_object.h"

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

class tcDisplayEditDlg : public QDialog
{
    Q_OBJECT
public:
    tcDisplayEditDlg(QWidget *parent, const QString &units, const QString &pattern);
    QString text() const;
    QLineEdit *line_edit() const { return m_edit; }

    // The line above the field (current value, range, unit); empty hides it.
    void set_info(const QString &info);
    // Asked on OK with the typed text: a text not understood keeps the dialog open
    // with the reason; one out of range keeps it open too, saying so, with the
    // nearest value in range typed in for a second OK.
    void set_check(std::function<tcGuiEntryInfo(const QString &)> check);
    QString info_text() const;
    QString message_text() const;

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit *m_edit;
    QLabel *m_info;
    QLabel *m_message;
    std::function<tcGuiEntryInfo(const QString &)> m_check;
};

class tcGuiDisplay final : public tcGuiObject
{
public:
    static constexpr int SHOWN = 8; // characters shown
    static constexpr const char *SEPARATOR = "  ...  ";
    static constexpr int TICKS_PER_STEP = 3; // marquee steps every third tick
    enum Status { NORMAL = 0, ERROR = 1, WARNING = 2 };

    tcGuiDisplay(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    void set_text(const char *text) override;
    void tick() override;
    void double_click(int x, int y) override;
    bool accepts_left() const override { return false; }
    bool accepts_double_click() const override { return m_editable || m_dclickable; }

    void set_status(int status);
    const std::string &shown() const { return m_shown; }

    bool m_editable = false;
    bool m_dclickable = false;
    bool m_bg_transparent[3] = {false, false, false};
    int m_sep_len = 7;
    int m_scroll_pos = 0;
    int m_scroll_len = 0;
    int m_countdown = 2;
    int m_width_chars = SHOWN;
    std::string m_full;  // the text as given
    std::string m_shown; // the 8 characters drawn
    QString m_units;
    QString m_pattern = QStringLiteral("-?\\d*\\.\\d+");
    uint32_t m_fg_error = 0xFFF00000u, m_bg_error = 0xFF000000u;
    uint32_t m_fg_warn = 0xFFF08000u, m_bg_warn = 0xFF000000u;
    int m_status = NORMAL;
    tcGuiTextCallback m_text_entered = nullptr;
    tcGuiClickCallback m_dclick = nullptr;
    tcGuiEntryCallback m_entry = nullptr; // optional: describes and checks typed values

private:
    void set_shown(const std::string &s);
};

// Shared by display and combo: the edit dialog below the object, then the
// callbacks. Does nothing when locked or when no callback would run.
void guiEditOnDoubleClick(tcGuiObject &o, bool editable, bool dclickable, const QString &units, const QString &pattern,
                          tcGuiTextCallback text_cb, tcGuiClickCallback dclick_cb,
                          tcGuiEntryCallback entry_cb = nullptr);
