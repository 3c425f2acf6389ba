// tcPagePrinter: the small page printer of the settings listings: one font, a header on
// every page (subtitle, title, page number, rule) and lines that break onto new pages.
// Owned by the caller for one printout; GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

class tcPagePrinter final
{
public:
    // Asks the user for the printer (the platform's printer dialog over `parent`); true
    // when accepted. Tests install one that prints to a PDF file without asking.
    using Chooser = std::function<bool(QPrinter &printer, QWidget *parent)>;
    // Installs a chooser (an empty function restores the printer dialog); returns the old one.
    static Chooser setChooser(Chooser chooser);

    tcPagePrinter();
    ~tcPagePrinter();
    tcPagePrinter(const tcPagePrinter &) = delete;
    tcPagePrinter &operator=(const tcPagePrinter &) = delete;

    // -1 when the user cancels (nothing printed); 0 with the first page header printed.
    int beginPrint(const QString &title, const QString &subtitle, QWidget *parent);
    // One line in the line colour (or `colour`), after a page break when the page is full.
    void printLine(const QString &text);
    void printLine(const QString &text, QColor colour);
    // printf-style formatting, then printLine.
    void printFormatted(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    // Ends the painter; the pages are sent.
    void endPrint();

    bool printing() const { return m_printing; }
    int pageNumber() const { return m_page; }
    int lineHeight() const { return m_lineHeight; }
    int charWidth() const { return m_charWidth; }
    // The page headers printed so far, "<subtitle>|<title>|Page <n>" each.
    const QStringList &headers() const { return m_headers; }
    QPainter &painter() { return m_painter; }

    static constexpr QRgb kAccent = 0xFF0000FF; // subtitle, page number, rule
    static constexpr QRgb kTitle = 0xFFFF9600;
    static constexpr QRgb kText = 0xFF000000;

private:
    void pageHeader();

    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    QFont m_font;
    QString m_title;
    QString m_subtitle;
    int m_width = 0;
    int m_height = 0;
    int m_lineHeight = 0;
    int m_topMargin = 0;
    int m_leftMargin = 0;
    int m_charWidth = 0;
    int m_y = 0;
    int m_page = 0;
    bool m_printing = false;
    QStringList m_headers;
};
