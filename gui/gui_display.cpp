/*
 * Implements the eight-character read-out and the modal edit dialog it shares with the combo.
 * set_text stores the whole text and shows its first SHOWN characters, padded with spaces. tick
 * then runs a marquee over the text joined to itself by SEPARATOR, one step every TICKS_PER_STEP
 * ticks, and only when the text is longer than SHOWN. set_shown and set_status repaint only on a
 * real change, and only while visible. A double click goes to guiEditOnDoubleClick, which runs the
 * dialog, checks typed text through the optional entry callback, and then calls the text and click
 * callbacks.
 */
#include "gui_display.h"

#include "tcbench.h"
#include "tczuzadwidget.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

tcDisplayEditDlg::tcDisplayEditDlg(QWidget *parent, const QString &units, const QString &pattern)
    : QDialog(parent), m_edit(new QLineEdit(this)), m_info(new QLabel(this)), m_message(new QLabel(this))
{
    setModal(true);
    // The validator is parented to the line edit, so it is deleted with it.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), m_edit));
    for (QLabel *l : {m_info, m_message}) {
        // Plain text, so strings coming back from callbacks are never read as rich text. Both
        // labels stay hidden until set_info or a failed check gives them text.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->hide();
    }
    m_info->setObjectName(QStringLiteral("entry_info"));
    m_message->setObjectName(QStringLiteral("entry_message"));
    m_message->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_edit);
    row->addWidget(new QLabel(units, this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // As the default button, OK also takes Enter, so both paths reach accept and its check.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *col = new QVBoxLayout(this);
    col->addWidget(m_info);
    col->addLayout(row);
    col->addWidget(m_message);
    col->addWidget(buttons);
}

QString tcDisplayEditDlg::text() const { return m_edit->text(); }

void tcDisplayEditDlg::set_info(const QString &info)
{
    m_info->setText(info);
    // adjustSize lets the dialog grow or shrink as the line appears or disappears.
    m_info->setVisible(!info.isEmpty());
    adjustSize();
}

void tcDisplayEditDlg::set_check(std::function<tcGuiEntryInfo(const QString &)> check) { m_check = std::move(check); }

// isVisibleTo(this) rather than isVisible, so the answer is right before the dialog itself is
// shown.
QString tcDisplayEditDlg::info_text() const { return m_info->isVisibleTo(this) ? m_info->text() : QString(); }
QString tcDisplayEditDlg::message_text() const { return m_message->isVisibleTo(this) ? m_message->text() : QString(); }

void tcDisplayEditDlg::accept()
{
    if (m_check) {
        const tcGuiEntryInfo r = m_check(m_edit->text());
        // Any verdict other than FITS keeps the dialog open with the message. CLAMPED also puts
        // the replacement in the field, so the next OK is checked against that value.
        if (r.verdict != tcGuiEntryInfo::FITS) {
            m_message->setText(QString::fromStdString(r.message));
            m_message->show();
            if (r.verdict == tcGuiEntryInfo::CLAMPED)
                m_edit->setText(QString::fromStdString(r.replacement));
            m_edit->setFocus();
            // The field is selected so the next keystroke replaces it.
            m_edit->selectAll();
            adjustSize();
            return;
        }
    }
    QDialog::accept();
}

void guiEditOnDoubleClick(tcGuiObject &o, bool editable, bool dclickable, const QString &units, const QString &pattern,
                          tcGuiTextCallback text_cb, tcGuiClickCallback dclick_cb, tcGuiEntryCallback entry_cb)
{
    // A flag counts only when its callback is set; a flag without a callback acts as unset.
    const bool edit = editable && text_cb;
    const bool dclick = dclickable && dclick_cb;
    if ((!edit && !dclick) || o.owner_locked())
        return;
    if (edit) {
        Q_ASSERT_X(o.m_parent != nullptr, "guiEditOnDoubleClick", "m_parent != NULL");
        tcDisplayEditDlg dlg(o.m_parent, units, pattern);
        if (entry_cb) {
            tcGuiEntryInfo now;
            // A null text asks the entry callback to describe the current value, which becomes the
            // info line.
            entry_cb(o.m_context, o.m_tag, nullptr, now);
            dlg.set_info(QString::fromStdString(now.info));
            // The lambda holds o by reference. The dialog and its check end with this call, so o
            // outlives them.
            dlg.set_check([&o, entry_cb](const QString &typed) {
                tcGuiEntryInfo r;
                const QByteArray text = typed.toUtf8();
                entry_cb(o.m_context, o.m_tag, text.constData(), r);
                return r;
            });
        }
        // The dialog opens just below the object's bottom edge, converted from skin to global
        // coordinates.
        const QPoint below(o.m_x, o.m_y + o.m_h);
        dlg.move(guiSkinToGlobal(o.m_parent, below));
        // Accepting an empty field is treated like Cancel: the text callback is not called.
        if (dlg.exec() == QDialog::Accepted && !dlg.text().isEmpty()) {
            const QByteArray text = dlg.text().toUtf8();
            text_cb(o.m_context, o.m_tag, text.constData());
        }
    }
    // When both apply, the click callback runs after the dialog closes, whether it was accepted or
    // not.
    if (dclick)
        dclick_cb(o.m_context, o.m_tag);
}

tcGuiDisplay::tcGuiDisplay(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_DISPLAY, index)
{
    m_w = m_h = 10;
    // m_shown starts as SHOWN spaces, so paint has a full-width string before any text is set.
    m_shown.assign(SHOWN, ' ');
}

tcGuiObject *tcGuiDisplay::clone(tcBenchMaster *owner) const
{
    auto *o = new tcGuiDisplay(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_editable = m_editable;
    o->m_dclickable = m_dclickable;
    std::copy(std::begin(m_bg_transparent), std::end(m_bg_transparent), o->m_bg_transparent);
    o->m_units = m_units;
    o->m_pattern = m_pattern;
    o->m_fg_error = m_fg_error;
    o->m_bg_error = m_bg_error;
    o->m_fg_warn = m_fg_warn;
    o->m_bg_warn = m_bg_warn;
    return o;
}

void tcGuiDisplay::prepare()
{
    // The font comes from the skin when one is given, otherwise from the bench font
    // ZUZAD_MONOFONT. When neither exists, m_font keeps its value.
    if (m_has_font && m_font_rec) {
        m_font = m_font_rec->font;
    } else if (m_owner) {
        if (tcFontRecord *f = m_owner->find_font("ZUZAD_MONOFONT")) {
            m_font_rec = f;
            m_font = f->font;
        }
    }
    m_box = guiBox(m_x, m_y, m_w, m_h);
    m_text_box = m_box;
    m_ready = true;
}

void tcGuiDisplay::set_shown(const std::string &s)
{
    // Skipping identical strings avoids a repaint on every marquee tick that changes nothing.
    if (s == m_shown)
        return;
    m_shown = s;
    if (m_visible)
        repaint();
}

void tcGuiDisplay::set_text(const char *text)
{
    m_full = text ? text : "";
    m_scroll_pos = 0;
    // One marquee cycle is the text plus the separator. A 10-character text with the 7-character
    // separator has 17 positions.
    m_scroll_len = int(m_full.size()) + m_sep_len;
    std::string s = m_full.substr(0, SHOWN);
    // Short text is padded with spaces: "ABC" becomes "ABC" followed by five spaces.
    s.resize(SHOWN, ' ');
    set_shown(s);
}

void tcGuiDisplay::tick()
{
    if (!m_auto_scroll || int(m_full.size()) <= SHOWN)
        return;
    // With TICKS_PER_STEP 3 the countdown runs 2, 1, 0, so the text moves on every third tick.
    if (m_countdown > 0) {
        --m_countdown;
        return;
    }
    m_countdown = TICKS_PER_STEP - 1;
    m_scroll_pos = (m_scroll_pos + 1) % m_scroll_len;
    // The doubled text guarantees SHOWN characters from any position below m_scroll_len. With a
    // 10-character text, position 12 shows the last five separator characters and the first three
    // of the text.
    const std::string loop = m_full + SEPARATOR + m_full;
    set_shown(loop.substr(size_t(m_scroll_pos), SHOWN));
}

void tcGuiDisplay::set_status(int status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (m_visible)
        repaint();
}

void tcGuiDisplay::paint(QPainter &p)
{
    // look indexes m_bg_transparent and picks the colours: 0 normal, 1 error, 2 warning. Any other
    // status draws as normal.
    const int look = m_status == ERROR ? 1 : m_status == WARNING ? 2 : 0;
    const uint32_t fg = look == 1 ? m_fg_error : look == 2 ? m_fg_warn : m_fg;
    const uint32_t bg = look == 1 ? m_bg_error : look == 2 ? m_bg_warn : m_bg;
    const QRect box(m_x, m_y, m_w, m_h);
    p.save();
    p.setClipRect(box);
    if (!m_bg_transparent[look])
        p.fillRect(box, QColor::fromRgba(bg));
    p.setPen(QColor::fromRgba(fg));
    p.setFont(m_font);
    // TextIncludeTrailingSpaces counts the padding in the width, so padded text is centred as a
    // whole SHOWN-character field.
    p.drawText(box, Qt::AlignCenter | Qt::TextIncludeTrailingSpaces | Qt::TextSingleLine,
               QString::fromUtf8(m_shown.data(), int(m_shown.size())));
    p.restore();
}

void tcGuiDisplay::double_click(int, int)
{
    guiEditOnDoubleClick(*this, m_editable, m_dclickable, m_units, m_pattern, m_text_entered, m_dclick, m_entry);
}
