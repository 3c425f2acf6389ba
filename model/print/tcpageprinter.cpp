/*
 * Drives one printout on a QPrinter through a QPainter. beginPrint picks the printer, through an
 * installed chooser or the print dialog, then starts the painter and derives the line height and
 * margins from the font. printLine draws lines down the page and starts a new page with a header
 * when the page is full. endPrint ends the painter and releases the printer. The object keeps the
 * page state between these calls; printLine does nothing unless beginPrint succeeded. The chooser
 * is a single function shared by every instance.
 */
#include "tcpageprinter.h"

#include <QFontMetrics>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdarg>

namespace {

tcPagePrinter::Chooser &chooser()
{
    // A function-local static, so the chooser exists on first use whatever the order of static
    // initialisation.
    static tcPagePrinter::Chooser c;
    return c;
}

} // namespace

tcPagePrinter::Chooser tcPagePrinter::setChooser(Chooser c)
{
    // Moves the old chooser out before installing the new one, so the caller can put it back
    // later.
    Chooser old = std::move(chooser());
    chooser() = std::move(c);
    return old;
}

// The TypeWriter hint lets Qt fall back to a fixed-width face when the named font is missing; the
// column padding in the listings depends on fixed widths.
tcPagePrinter::tcPagePrinter() : m_font(QStringLiteral("Lucida Console"), 8) { m_font.setStyleHint(QFont::TypeWriter); }

tcPagePrinter::~tcPagePrinter()
{
    if (m_printing)
        endPrint();
}

int tcPagePrinter::beginPrint(const QString &title, const QString &subtitle, QWidget *parent)
{
    // A fresh QPrinter for each job. Both failure paths reset it, so no printer from a failed job
    // stays behind.
    m_printer = std::make_unique<QPrinter>();
    m_printer->setCopyCount(1);
    // Named before the printer choice, so the dialog shows the job's name.
    m_printer->setDocName(title + QStringLiteral(" - ") + subtitle);
    bool accepted = false;
    if (chooser()) {
        accepted = chooser()(*m_printer, parent);
    } else {
        QPrintDialog dlg(m_printer.get(), parent);
        accepted = dlg.exec() == QDialog::Accepted;
    }
    if (!accepted) {
        m_printer.reset();
        return -1;
    }
    m_title = title;
    m_subtitle = subtitle;
    // A painter that cannot begin on the chosen printer is handled like a cancel.
    if (!m_painter.begin(m_printer.get())) {
        m_printer.reset();
        return -1;
    }
    m_painter.setFont(m_font);
    m_width = m_printer->width();
    m_height = m_printer->height();
    // The metrics are taken for the printer device, so the margins are in the printer's own units.
    // For example, font height 50 gives line height 55, a top margin of 165 and a left margin of
    // five 'X' widths.
    const QFontMetrics fm(m_painter.font(), m_printer.get());
    const int h = fm.height();
    m_charWidth = fm.horizontalAdvance(QLatin1Char('X'));
    m_lineHeight = h + h / 10;
    m_topMargin = 3 * m_lineHeight;
    m_leftMargin = 5 * m_charWidth;
    m_page = 1;
    m_printing = true;
    m_headers.clear();
    pageHeader();
    return 0;
}

// The header fills two lines from the top margin: first the texts, then the rule. The first body
// line therefore starts two line heights below the margin. Each header is also recorded for
// headers().
void tcPagePrinter::pageHeader()
{
    m_y = m_topMargin;
    const QRect box(m_leftMargin, m_y, m_width - 2 * m_leftMargin, 2 * m_lineHeight);
    const QString page = QStringLiteral("Page %1").arg(m_page);
    m_painter.setPen(QColor::fromRgba(kAccent));
    m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, m_subtitle);
    m_painter.drawText(box, Qt::AlignRight | Qt::AlignTop, page);
    m_painter.setPen(QColor::fromRgba(kTitle));
    m_painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, m_title);
    m_y += m_lineHeight;
    m_painter.setPen(QColor::fromRgba(kAccent));
    m_painter.drawLine(m_leftMargin, m_y, m_width - m_leftMargin, m_y);
    m_y += m_lineHeight;
    m_headers.append(m_subtitle + QLatin1Char('|') + m_title + QLatin1Char('|') + page);
}

void tcPagePrinter::printLine(const QString &text) { printLine(text, QColor::fromRgba(kText)); }

void tcPagePrinter::printLine(const QString &text, QColor colour)
{
    if (!m_printing)
        return;
    // Breaks the page when the next baseline plus a bottom margin equal to the top margin would
    // reach the page height.
    if (m_y + m_topMargin >= m_height) {
        m_printer->newPage();
        ++m_page;
        pageHeader();
    }
    m_painter.setPen(colour);
    // With this drawText overload, m_y is the text baseline.
    m_painter.drawText(m_leftMargin, m_y, text);
    m_y += m_lineHeight;
}

void tcPagePrinter::printFormatted(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const QString text = QString::vasprintf(format, ap);
    va_end(ap);
    printLine(text);
}

// A second call, or a call without a started job, does nothing.
void tcPagePrinter::endPrint()
{
    if (!m_printing)
        return;
    m_painter.end();
    m_printing = false;
    m_printer.reset();
}
