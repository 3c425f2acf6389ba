/*
 * Loads the skin named in the settings into a tcPX7Bench, falling back to the shipped default when
 * it fails, and connects the skin's control groups to the window's slots. The bench overrides pass
 * status texts, the online check, link loss and meter packets on to the bench whenever one exists.
 * Model changes arrive as queued signals after tcApWidget's change callbacks have marked flags.
 * The four dirty slots take those marks and send the marked values, keep them while offline, or
 * refresh the marked controls. A bench is built fully and handed to setBench before the status is
 * written, because writeStatusToBench does nothing without a bench.
 */
#include "app/px7widget.h"

#include "app/applog.h"
#include "common/tcinifile.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcpswdfrontpaneldlg.h"
#include "gui/archive/skinarchive.h"
#include "model/tcglobalmap.h"
#include "model/gui/tcgroups.h"
#include "model/tcparammap.h"
#include "store/tcquicksave.h"

#include <QDir>
#include <QFileInfo>

PX7Widget::PX7Widget(const QString &startDir) : tcApWidget(startDir)
{
    // The name is cut to 49 characters. "file" defaults to 1, so an unset setting means an archive
    // named "default".
    const QString name =
        settings().getString(QStringLiteral("SKIN"), QStringLiteral("name"), QStringLiteral("default")).left(49);
    const bool isFile = settings().getInt(QStringLiteral("SKIN"), QStringLiteral("file"), 1) != 0;
    loadSkin(name, isFile);
    // Centring comes after the load, so it places the window at the skin's final size.
    slot_centerMenu();
}

PX7Widget::~PX7Widget() = default;

// Name and kind are stored first, so they survive a fallback. The result is false whenever the
// named skin failed, even when the fallback loaded; m_skinFellBack tells the two cases apart.
bool PX7Widget::loadSkin(const QString &name, bool isFile)
{
    m_skinName = name;
    m_skinIsFile = isFile;
    m_skinReports.clear();
    m_skinFellBack = false;
    if (buildBench(name, isFile))
        return true;
    qCWarning(lcApp, "skin \"%s\" does not load: %s", qPrintable(name), qPrintable(m_skinReports.join(u"; ")));
    // A skin that does not load would leave a black window: show the shipped
    // default instead, keeping the reasons of the failed one.
    const QString fallback = QDir(shippedSkinsFolder()).filePath(QStringLiteral("default.skin"));
    // When the failed name in the skins folder is the shipped default itself, there is nothing to
    // fall back to.
    if (isFile && QFileInfo(QDir(pathOf(QStringLiteral("skins"))).filePath(name)) == QFileInfo(fallback))
        return false;
    // buildBench clears the reports, so the failed skin's reasons are saved and put back after the
    // fallback is built.
    const QStringList why = m_skinReports;
    m_skinFellBack = buildBench(fallback, true);
    m_skinReports = why;
    return false;
}

QString PX7Widget::skinFailureText() const
{
    QString text = QStringLiteral("The skin \"%1\" could not be loaded:\n").arg(m_skinName);
    // At most the first six reasons are listed, one per line.
    text += m_skinReports.mid(0, 6).join(u'\n');
    if (m_skinFellBack)
        text += QStringLiteral("\n\nThe default skin shipped with the program is shown instead.");
    return text;
}

bool PX7Widget::buildBench(const QString &name, bool isFile)
{
    m_skinReports.clear();
    const QDir skins(pathOf(QStringLiteral("skins")));
    QString folder = skins.filePath(name);
    // A folder the working folder lacks may be one shipped beside the program.
    if (!isFile && !QFileInfo(folder).isDir() && QFileInfo(QDir(shippedSkinsFolder()).filePath(name)).isDir())
        folder = QDir(shippedSkinsFolder()).filePath(name);
    const QString temp = skins.filePath(QStringLiteral("temp_skin_dir"));
    bool unpacked = false;
    if (isFile) {
        // The stored name is an archive's file name; a bare name ("default")
        // finds "<name>.skin". The working folder's skins come first, then
        // the skins shipped beside the program.
        QString archive = skins.filePath(name);
        const QDir shipped(shippedSkinsFolder());
        // For the name "default" the candidates are skins/default, skins/default.skin,
        // shipped/default and shipped/default.skin, in that order. The first one that is a file
        // wins; with none, the unpack of skins/default fails and is reported.
        for (const QString &candidate : {skins.filePath(name), skins.filePath(name + QStringLiteral(".skin")),
                                         shipped.filePath(name), shipped.filePath(name + QStringLiteral(".skin"))}) {
            if (QFileInfo(candidate).isFile()) {
                archive = candidate;
                break;
            }
        }
        // The archive is unpacked into a freshly made temp_skin_dir. A failed unpack adds a
        // report, which makes the result false even if the bench then loads.
        remove_skin_folder(temp);
        skins.mkpath(QStringLiteral("temp_skin_dir"));
        const tcSkinUnpackResult r = unpack_skin_archive(archive, temp);
        if (!r.ok())
            m_skinReports
                << QStringLiteral("Failed attempting to unpack skin \"%1\"").arg(QFileInfo(archive).fileName());
        folder = temp;
        unpacked = true;
    }

    // The old bench is detached from the window and from the host before the new one is created.
    setBench(nullptr);
    set_master(nullptr);
    tcBenchModels models;
    models.map = &paramMap();
    models.globals = &globalMap();
    models.ini = &settings();
    models.window = this;
    auto *bench = new tcPX7Bench(this, folder, models);
    bench->set_pixel_ratio(skin_pixel_ratio());
    // Only load_skin's code and an unpack report decide the result. The bench's own problems are
    // added afterwards, so they are reported without failing the load.
    const bool loaded = bench->load_skin() == 0 && m_skinReports.isEmpty();
    for (const std::string &p : bench->problems())
        m_skinReports << QString::fromStdString(p);
    bench->layoutWindow();
    set_master(bench);
    // The new bench is laid out and made master before fitToScreen reads skin_size().
    fitToScreen();
    setBench(bench);

    if (tcControlGroupMain *main = bench->mainGroup()) {
        // Queued, so each command runs from the event loop rather than inside the group's signal
        // emission; only the event dialog is connected directly.
        const auto q = Qt::QueuedConnection;
        connect(main, &tcControlGroup::sig_about, this, &tcApWidget::slot_about, q);
        connect(main, &tcControlGroup::sig_pset_take, this, &tcApWidget::slot_preset_take, q);
        connect(main, &tcControlGroup::sig_pset_save, this, &tcApWidget::slot_preset_save, q);
        connect(main, &tcControlGroup::sig_diff_current, this, &tcApWidget::slot_diff_current, q);
        connect(main, &tcControlGroup::sig_online, this, &tcApWidget::slot_menu_on_line, q);
        connect(main, &tcControlGroup::sig_exit_app, this, &tcApWidget::slot_exitMenu, q);
        connect(main, &tcControlGroup::sig_minimize, this, &tcApWidget::slot_minimize, q);
        connect(main, &tcControlGroup::sig_pset_dlg, this, &tcApWidget::slot_preset_dlg, q);
        connect(main, &tcControlGroup::sig_device_dlg, this, &tcApWidget::slot_device_dlg, q);
    }
    if (tcControlGroup *sys = bench->group(tcGroupId::System)) {
        const auto q = Qt::QueuedConnection;
        connect(sys, &tcControlGroup::sig_password, this, &tcApWidget::slot_password_dlg, q);
        connect(sys, &tcControlGroup::sig_fppasswd, this, &PX7Widget::slot_fppasswd_dlg, q);
        connect(sys, &tcControlGroup::sig_gui_access, this, &tcApWidget::slot_gui_access, q);
        connect(sys, &tcControlGroup::sig_gui_lock, this, &tcApWidget::slot_gui_lock, q);
        connect(sys, &tcControlGroup::sig_choose_skin, this, &PX7Widget::slot_choose_skin, q);
        connect(sys, &tcControlGroup::sig_event_dlg, this, &tcApWidget::slot_event_dlg, Qt::DirectConnection);
    }
    if (unpacked)
        remove_skin_folder(temp);

    // With the bench set, the kept status texts, the online mode and every group's values now
    // reach the new bench.
    writeStatusToBench();
    benchOnlineCheck(onlineMode());
    bench->refreshAllGroups();
    update();
    return loaded;
}

void PX7Widget::benchStatus(int which, const QString &text, int colour)
{
    // The which value picks the field. writeStatusToBench passes its m_status index, so
    // setPresetText's entry 2 lands on STAT_PRESET. Other values, and a missing main group, are
    // ignored. The text is passed on as Latin-1.
    static constexpr int kTags[3] = {tcControlGroupMain::STAT_ONLINE, tcControlGroupMain::STAT_MAP,
                                     tcControlGroupMain::STAT_PRESET};
    if (bench() && bench()->mainGroup() && which >= 0 && which < 3)
        bench()->mainGroup()->setStatus(kTags[which], text.toLatin1().constData(), colour);
}

void PX7Widget::benchOnlineCheck(bool on)
{
    if (bench() && bench()->mainGroup())
        bench()->mainGroup()->setOnlineCheck(on);
}

void PX7Widget::benchLinkDown()
{
    if (bench())
        bench()->linkDown();
}

void PX7Widget::benchMetersStale(bool stale)
{
    if (bench())
        bench()->setMetersStale(stale);
}

void PX7Widget::benchFeedMeters(const uint8_t *packet, std::size_t size)
{
    if (bench())
        bench()->feedMeters(std::span<const uint8_t>(packet, size));
}

void PX7Widget::slot_choose_skin()
{
    // chooseSkin has already stored and saved the new name, so a skin that fails stays chosen, and
    // the box gives its reasons.
    if (chooseSkin() && !loadSkin(m_skinName, m_skinIsFile))
        rn38::showMessage(this, QMessageBox::Warning, QStringLiteral("Choose Skin"), skinFailureText());
}

void PX7Widget::slot_fppasswd_dlg()
{
    if (!requireOnline(QStringLiteral("Front Panel Password")))
        return;
    tcGlobalMap &g = globalMap();
    tcPswdFrontPanelDlg dlg(this, g.getInt(1000), g.getInt(1002), g.getBool(1001));
    // The dialog may be rejected by shutdown, after which the global map is gone. Values set with
    // ORIGIN_USER are marked for sending by the global map's change callback.
    if (dlg.exec() != QDialog::Accepted || isShutDown())
        return;
    g.setInt(GID_ACCESS, dlg.access, ORIGIN_USER);
    g.setInt(GID_PASSWORD, dlg.word, ORIGIN_USER);
    g.setBool(GID_LOCKED, dlg.locked, ORIGIN_USER);
}

void PX7Widget::quickSave()
{
    // A failed save is logged and reported in a queued box. The path is captured by value, and the
    // box is skipped if the window has shut down before the queue runs.
    if (quickSaveStore().save(paramMap()))
        return;
    const QString path = quickSaveStore().path();
    qCWarning(lcApp, "quick-save file %s not written", qPrintable(path));
    // The box opens from the event loop, not inside the button's mouse handler.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (isShutDown())
                return;
            rn38::showMessage(this, QMessageBox::Warning, QStringLiteral("Quick Save"),
                              QStringLiteral("The quick-save copy could not be written to %1.\n"
                                             "It is kept in memory until the program ends.")
                                  .arg(QDir::toNativeSeparators(path)));
        },
        Qt::QueuedConnection);
}

void PX7Widget::quickCompare() { quickSaveStore().toggle(paramMap()); }

// Runs queued after a user-origin parameter change. While offline, the marked values move into the
// offline store, to be offered at the next connection. While online, sendDirtyParams sends the
// values marked in sendFlags.
void PX7Widget::slot_map_settings_dirty()
{
    if (isShutDown())
        return;
    if (holdParamsWhileOffline())
        return;
    sendDirtyParams(sender(), paramMap(), sendFlags());
}

void PX7Widget::slot_gui_settings_dirty()
{
    if (isShutDown())
        return;
    tcParamFlags &flags = refreshFlags();
    // Each mark is taken before the bench test, so marks are cleared even without a bench.
    // Channels 0 and 1 are visited, but a channel-independent id stops after channel 0. The loop
    // ends when nextId gives 65535.
    for (uint16_t id = tcParamMap::firstId(); id != 65535; id = tcParamMap::nextId(id)) {
        for (uint16_t ch = 0; ch < 2; ++ch) {
            if (flags.take(id, ch) && bench())
                bench()->refreshParam(id, ch);
            if (tcParamMap::isChannelIndependent(id))
                break;
        }
    }
}

void PX7Widget::slot_map_globals_dirty()
{
    if (isShutDown())
        return;
    if (holdGlobalsWhileOffline())
        return;
    // Works like the settings slot: while offline, holdGlobalsWhileOffline keeps the marked
    // values; while online, the values marked in globalSendFlags are sent.
    sendGlobals(sender(), globalMap(), &globalSendFlags(), true);
}

void PX7Widget::slot_gui_globals_dirty()
{
    if (isShutDown())
        return;
    tcGlobalFlags &flags = globalRefreshFlags();
    // This walk includes the navigation items, so their marks are taken and then dropped.
    for (uint16_t id = tcGlobalMap::firstGlobal(); id != GID_END; id = tcGlobalMap::nextGlobal(id, false)) {
        if (!flags.take(id) || !bench())
            continue;
        // The front-panel navigation items are stored, never shown.
        if (isNavigationGlobal(id))
            continue;
        // A new active preset queues the CRC check, which recomputes the preset status text. The
        // password, lock and access items are never refreshed on the bench.
        if (id == GID_ACT_PRST)
            Q_EMIT sig_crc_check();
        else if (id == GID_PASSWORD || id == GID_LOCKED || id == GID_ACCESS)
            continue;
        else
            bench()->refreshGlobal(id);
    }
}
