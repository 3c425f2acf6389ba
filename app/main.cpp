// rn38: the RN38 remote front panel.
#include "common/atomicfile.h"
#include "common/termsignals.h"
#include "app/px7widget.h"
#include "app/tcsplash.h"
#include "gui/archive/skinarchive.h"
#include "model/gui/skincheck.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// --check-skin takes a skin folder, a skin archive, or the name of a skin in
// the working folder's skins/ or among the shipped skins ("default").
int checkSkinArgument(const QString &arg, QTextStream &out)
{
    // Resolution order is the argument as a path, then skins/ under the current folder, then the
    // shipped skins, trying NAME and NAME.skin in each. The path == arg test keeps the first hit,
    // so a local skin wins over a shipped one of the same name.
    QString path = arg;
    if (!QFileInfo::exists(path)) {
        for (const QString &dir : {QDir::current().filePath(QStringLiteral("skins")), tcApWidget::shippedSkinsFolder()})
            for (const QString &candidate :
                 {QDir(dir).filePath(arg), QDir(dir).filePath(arg + QStringLiteral(".skin"))})
                if (path == arg && QFileInfo::exists(candidate))
                    path = candidate;
    }
    // A folder goes straight to the check, and so does a name that matched nothing, left as given.
    if (!QFileInfo(path).isFile())
        return rn38CheckSkin(path, out);
    // The archive is unpacked into a temporary folder that is deleted when this function returns,
    // after the check has read it.
    const QTemporaryDir temp;
    if (!temp.isValid() || !unpack_skin_archive(path, temp.path()).ok()) {
        out << "cannot unpack the skin archive " << path << "\n";
        return 1;
    }
    out << "skin archive " << path << "\n";
    return rn38CheckSkin(temp.path(), out);
}

} // namespace

int main(int argc, char **argv)
{
    // Options that need no window are handled before a display is touched.
    bool headless = false;
    // The platform plugin is chosen when QApplication is built, so these options must be spotted
    // in raw argv before that. Only the exact spellings listed count.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "--version" || a == "-v" || a == "--check-skin")
            headless = true;
    }
    // A platform the user set explicitly is kept.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rn38"));
    QApplication::setApplicationVersion(QStringLiteral(RN38_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("RN38 Remote: the front panel of an RN38 broadcast audio processor.\n"
                       "The program keeps \"PX7QT.ini\", maps/, presets/ and skins/ in its working folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption workdir(QStringList{QStringLiteral("w"), QStringLiteral("workdir")},
                               QStringLiteral("Use DIR as the working folder (default: the current folder)."),
                               QStringLiteral("DIR"));
    QCommandLineOption checkSkin(QStringLiteral("check-skin"),
                                 QStringLiteral("Load the skin SKIN (a folder, a .skin archive, or the name of "
                                                "a skin in skins/ or among the shipped skins) without a window, "
                                                "print every report and every missing binding, and exit "
                                                "(nonzero when the load fails)."),
                                 QStringLiteral("SKIN"));
    QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                 QStringLiteral("Close the window after SECONDS (demos and screenshots)."),
                                 QStringLiteral("SECONDS"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("With --quit-after: save the window as a PNG in FILE "
                                                 "just before closing."),
                                  QStringLiteral("FILE"));
    QCommandLineOption scale(QStringLiteral("scale"),
                             QStringLiteral("Show the panel at FACTOR times its size for this run (for example "
                                            "1.5; 0.25 to 4), in place of the saved \"Scale\" choice."),
                             QStringLiteral("FACTOR"));
    parser.addOption(workdir);
    parser.addOption(scale);
    parser.addOption(checkSkin);
    parser.addOption(quitAfter);
    parser.addOption(screenshot);
    // Handles --help and --version itself by printing and exiting, and rejects unknown options.
    parser.process(*app);

    if (parser.isSet(checkSkin)) {
        QTextStream out(stdout);
        return checkSkinArgument(parser.value(checkSkin), out);
    }

    int scalePercent = 0;
    if (parser.isSet(scale)) {
        bool ok = false;
        const double f = parser.value(scale).toDouble(&ok);
        // The negated range test also rejects NaN, which fails both comparisons.
        if (!ok || !(f >= 0.25 && f <= 4.0)) {
            std::fprintf(stderr, "rn38: --scale wants a factor from 0.25 to 4, not %s\n",
                         qPrintable(parser.value(scale)));
            return 2;
        }
        // Rounded to whole percent: 1.5 gives 150, and 0.333 gives 33.
        scalePercent = int(f * 100.0 + 0.5);
    }

    if (parser.isSet(workdir)) {
        const QString dir = parser.value(workdir);
        // The folder is created if missing. Later relative paths, including the window's
        // QDir::currentPath(), resolve against it.
        if (!QDir().mkpath(dir) || !QDir::setCurrent(dir)) {
            std::fprintf(stderr, "rn38: cannot use working folder %s\n", qPrintable(dir));
            return 2;
        }
    }

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Resources/tavrel_vee.png")));

    // SIGTERM and SIGINT (a logout, a service manager, Ctrl+C) close the window as its
    // close button does: a transfer that waits ends first and the settings are saved.
    // A signal that comes before the event loop runs closes the window at once instead.
    bool terminate = false;
    // The handler may run before exec(); the flag lets the code below see that.
    rn38::onTerminationSignal(*app, [&terminate] {
        terminate = true;
        QApplication::closeAllWindows();
    });

    // The pixmap is held outside the splash and released after the window, just before the
    // application object.
    auto splashPixmap = std::make_unique<QPixmap>(QStringLiteral(":/Resources/splash.bmp"));
    auto splash = std::make_unique<tcSplash>(*splashPixmap);
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    auto window = std::make_unique<PX7Widget>(QDir::currentPath());
    // A --scale factor replaces the saved scale for this run, and is applied before the first
    // show.
    if (scalePercent) {
        window->setUserScale(scalePercent, false);
        window->slot_centerMenu();
    }
    window->show();
    splash->finish(window.get());
    splash.reset();

    if (parser.isSet(quitAfter)) {
        // Seconds become milliseconds, so "2.5" gives 2500. Text that is not a number gives 0,
        // which closes the window at the first turn of the event loop.
        const int ms = int(parser.value(quitAfter).toDouble() * 1000.0);
        const QString shot =
            parser.isSet(screenshot) ? QFileInfo(parser.value(screenshot)).absoluteFilePath() : QString();
        // With the window as context, the timer is dropped if the window goes first.
        QTimer::singleShot(ms, window.get(), [w = window.get(), shot] {
            if (!shot.isEmpty()) {
                // The grab is encoded to PNG in memory and then written in one call. Either
                // failure prints the same message, and the window still closes.
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!w->grab().save(&buffer, "PNG") || !writeFileAtomically(shot, png, tcLineEnds::Binary))
                    std::fprintf(stderr, "rn38: cannot write %s\n", qPrintable(shot));
            }
            // Closing the only window ends exec() through Qt's quit on last window closed.
            w->close();
        });
    }

    int rc = 0;
    // A signal before the event loop set the flag; closing here ends the run without entering
    // exec().
    if (terminate)
        window->close(); // without an event loop no last-window quit would come
    else
        rc = QApplication::exec();
    // Teardown goes widgets first, then the pixmap, and the QApplication last, since widgets must
    // not outlive it.
    window.reset();
    splashPixmap.reset();
    app.reset();
    return rc;
}
