// Skin checker: loads a skin folder headless with the toolkit's loader and
// lists what would go wrong on screen: every loader report (file and line),
// every bound object id the skin lacks or holds with another kind, and
// images that are missing or cut into the wrong number of frames.
// Used by `rn38 --check-skin FOLDER` and by the skin tests. GUI thread only
// (it needs a QGuiApplication for pixmaps and fonts).
#pragma once

#include "gui/tcbench.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

// One message of the loader, with the file and line it was parsing.
struct tcSkinReport
{
    QString file; // file name inside the skin folder ("skin.xml", "layout.xml", ...)
    int line = 0; // 0 when the loader was not inside a file
    QString text;
    // Errors and warnings, as opposed to the loader's progress messages.
    bool isProblem() const;
};

// A master without a window: repaint requests are dropped, reports kept.
class tcSkinCheckBench final : public tcBenchMaster
{
public:
    explicit tcSkinCheckBench(const QString &folder) : tcBenchMaster(folder) {}
    void request_update(const QRect &) override {}
    void vreport(const char *fmt, va_list args) override;
    const QList<tcSkinReport> &reports() const { return m_reports; }

private:
    QList<tcSkinReport> m_reports;
    QStringList m_files; // files being parsed, innermost last
};

struct tcSkinCheckResult
{
    bool loaded = false;
    int objects = 0;
    QList<tcSkinReport> reports; // everything the loader said
    QStringList problems;        // one line each: reports, bindings, images
    bool ok() const { return loaded && problems.isEmpty(); }
};

// Problems of a loaded bench: bound ids that are missing or of another kind,
// images without a picture or with frames that do not fit their object, and
// a missing "BKGRND".
QStringList skinObjectProblems(const tcBenchMaster &bench);

tcSkinCheckResult checkSkin(const QString &folder);

// Prints the problems and a summary to `out`. Returns 0 when the skin is
// clean, 1 when it does not load, 2 when it loads with problems.
int rn38CheckSkin(const QString &folder, QTextStream &out);
