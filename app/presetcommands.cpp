// The main window's preset side: the grabber and pusher, and the commands of
// the "Presets" menu and the skin's preset buttons.
#include "app/tcapwidget.h"

#include "app/applog.h"
#include "app/presetstate.h"
#include "common/tcinifile.h"
#include "common/gui/cpresetsdlg.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcpresetdialogs.h"
#include "common/gui/tcpresetviewdlgs.h"
#include "link/tcdevicelist.h"
#include "link/tcqtcp.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/tcfavorites.h"
#include "store/tcpresettable.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// Gathers pointers to the window's preset table, grabber, pusher, models and settings, plus the
// favorites and working folders, for the preset dialogs. The lambdas capture the window by
// reference, so a context must not be used once the window is gone. sender yields null while
// offline, so a dialog opened online loses its link when the link drops.
tcPresetContext presetContext(tcApWidget &w, tcPresetGrabber *grabber, tcPresetGrabber *pusher)
{
    tcPresetContext c;
    c.table = &w.presetTable();
    c.grabber = grabber;
    c.pusher = pusher;
    c.live = &w.paramMap();
    c.globals = &w.globalMap();
    c.settings = &w.settings();
    c.favoritesRoot = w.pathOf(QStringLiteral("presets/favorites"));
    c.workDir = w.startDir().absolutePath();
    c.sender = [&w] { return w.isOnline() ? w.sender() : nullptr; };
    c.summaryChanged = [&w] { Q_EMIT w.sig_summary_changed(); };
    return c;
}

} // namespace

// The grabber and pusher are built from the same link access. isUp turns false as soon as
// closeEvent has put off a close. busy(true) shows the wait cursor. busy(false) restores it and,
// when a close was put off, queues close() so that it runs after the transfer has unwound. The
// m_shutDown test keeps a window that is already shut down from being closed again.
void tcApWidget::createPresetState()
{
    m_presetState = std::make_unique<tcPresetState>();
    tcPresetLinkAccess link;
    link.sender = [this] { return sender(); };
    // Once the window is closing no transfer starts or keeps waiting.
    link.isUp = [this] { return !m_closeAfterWait && m_link && m_link->isConnected(); };
    link.busy = [this](bool on) {
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        QApplication::restoreOverrideCursor();
        // A close that came during the wait is made again from the queue, once the
        // transfer and its caller have returned.
        if (m_closeAfterWait)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_shutDown)
                        close();
                },
                Qt::QueuedConnection);
    };
    m_presetState->grabber = std::make_unique<tcPresetGrabber>(link, true);
    m_presetState->pusher = std::make_unique<tcPresetGrabber>(link, false);
}

// The take window is deleted before the grabber and pusher it was given. The QPointer is null when
// the window has already closed itself, and deleting null does nothing.
void tcApWidget::destroyPresetState()
{
    if (m_presetState)
        delete m_presetState->takeWindow.data();
    m_presetState.reset();
}

// True while either the grabber or the pusher waits for the processor. closeEvent uses this to put
// off the close, and slot_diff_current uses it to ignore a repeated request.
bool tcApWidget::presetTransferWaiting() const
{
    return m_presetState
           && ((m_presetState->grabber && m_presetState->grabber->waiting())
               || (m_presetState->pusher && m_presetState->pusher->waiting()));
}

// Aborting ends any wait on either one. It runs when the processor's state is dropped and when a
// close is put off. Both objects are created together in createPresetState, so checking
// m_presetState is enough.
void tcApWidget::presetLinkDown()
{
    if (!m_presetState)
        return;
    m_presetState->grabber->abort();
    m_presetState->pusher->abort();
}

// Null before createPresetState and after destroyPresetState.
tcParamMap *tcApWidget::grabberMap()
{
    return m_presetState && m_presetState->grabber ? m_presetState->grabber->scratchMap() : nullptr;
}

// This and presetEntryArrived forward link events to the grabber or pusher, and do nothing once
// the preset side has been destroyed.
void tcApWidget::grabDone()
{
    if (m_presetState && m_presetState->grabber)
        m_presetState->grabber->markGrabDone();
}

void tcApWidget::presetEntryArrived(int index)
{
    if (m_presetState && m_presetState->pusher)
        m_presetState->pusher->entryArrived(index);
}

// At most one take window exists: an open one is deleted and replaced by a new one built with the
// current online state and device text. WA_DeleteOnClose frees it on close, and the QPointer then
// reads null.
void tcApWidget::slot_preset_take()
{
    if (!m_presetState)
        return;
    delete m_presetState->takeWindow.data();
    const tcPresetContext ctx = presetContext(*this, m_presetState->grabber.get(), m_presetState->pusher.get());
    auto *dlg = new tcPresetTakeDlg(isOnline(), deviceText(), ctx, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    m_presetState->takeWindow = dlg;
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}

void tcApWidget::slot_preset_save()
{
    const QString title = QStringLiteral("Save preset");
    if (!requireOnline(QStringLiteral("Preset Save")))
        return;
    // The suggested slot is the first empty row, or else the first unlocked row; with neither, the
    // save is refused. The dialog counts from 1, so row 0 is offered as number 1, and a chosen
    // number 5 becomes index 4.
    std::optional<int> slot = m_presets->firstEmptyRow();
    if (!slot)
        slot = m_presets->firstUnlockedRow();
    if (!slot) {
        rn38::information(
            this, title,
            QStringLiteral("Unable to save preset. There are no empty unlocked preset entries available."));
        return;
    }
    tcPresetSaveDlg dlg(*slot + 1, tcPresetSaveDlg::Processor, m_presets.get(), this);
    // Shutdown rejects every open dialog and frees the models, so the window's state is checked
    // again after the dialog returns.
    if (presetdlg::exec(dlg) != QDialog::Accepted || m_shutDown)
        return;
    const int index = dlg.number - 1;
    const tcPresetEntry row = m_presets->row(index);
    // A row may be written only when it is empty or its lock is 0, and the overwrite must still be
    // confirmed.
    const bool writable = !row.isOccupied() || row.lock == 0;
    if (writable && (!presetdlg::confirmSlotOverwrite(this, index, row) || m_shutDown))
        return;
    if (writable)
        savePresetToProcessor(sender(), *m_params, index, dlg.name);
    else
        rn38::information(this, title, QStringLiteral("Preset is locked. Unable to save."));
    m_globals->setInt(GID_ACT_PRST, index, ORIGIN_USER);
}

void tcApWidget::slot_preset_dlg()
{
    if (!m_presetState)
        return;
    // The dialog is modal. While it runs, each sig_summary_changed refreshes its archive list, and
    // Qt drops that connection when the dialog is destroyed.
    CPresetsDlg dlg(isOnline(), presetContext(*this, m_presetState->grabber.get(), m_presetState->pusher.get()), this);
    connect(this, &tcApWidget::sig_summary_changed, &dlg, &CPresetsDlg::slot_populate_arc_list);
    presetdlg::exec(dlg);
}

void tcApWidget::slot_diff_current()
{
    const QString title = QStringLiteral("Difference with current settings");
    if (!m_presetState || !m_presetState->grabber || !requireOnline(title))
        return;
    // Asked again while a fetch waits (the menu stays live meanwhile): the first one answers.
    if (presetTransferWaiting())
        return;
    const int active = m_globals->getInt(GID_ACT_PRST);
    const tcPresetEntry row = m_presets->row(active);
    // The active preset index must name an occupied row inside the table, or there is nothing to
    // compare.
    if (active < 0 || active >= tcPresetTable::kRows || !row.isOccupied()) {
        rn38::information(this, title, QStringLiteral("The active RN38 preset is not valid."));
        return;
    }
    auto fetched = std::make_unique<tcParamMap>();
    tcPresetGrabber &g = *m_presetState->grabber;
    // The fetch counts only when grab_preset returns 0 and its wait was answered. The wait keeps
    // the event loop running, so the window may close meanwhile.
    const bool fetchedOk = g.grab_preset(uint8_t(active), fetched.get()) == 0 && g.lastWaitAnswered();
    if (m_shutDown || m_closeAfterWait)
        return; // the window closed, or is closing, while the preset was fetched
    if (!fetchedOk) {
        rn38::showMessage(this, QMessageBox::Warning, QStringLiteral("Error"),
                          QStringLiteral("Couldn't retrieve the RN38 preset."));
        return;
    }
    tcPresetSide live;
    live.label = QStringLiteral("Current");
    live.map = m_params.get();
    computeSettingsCrc(*m_params, live.record.settingsCrc, live.record.settingsCount);
    computeInputCrc(*m_params, live.record.inputCrc, live.record.inputCount);
    // Settings CRCs must be equal, and input CRCs must be equal too only while GID_INFOLLOW is
    // set. For example, equal settings CRCs with different input CRCs count as a match, and show
    // the box, with GID_INFOLLOW off. With it on, the diff dialog opens.
    bool match = live.record.settingsCrc == row.settingsCrc;
    if (m_globals->getBool(GID_INFOLLOW))
        match = match && live.record.inputCrc == row.inputCrc;
    if (match) {
        rn38::information(this, title, QStringLiteral("The current settings match the active RN38 preset."));
        return;
    }
    // The fetched map stays alive in its unique_ptr until the dialog returns.
    tcPresetsDiffDlg dlg(live, tcPresetSide{QStringLiteral("Active Preset"), row, fetched.get()}, this);
    presetdlg::exec(dlg);
}

// Runs from the queue after construction. Each *.pkg file in presets/autoload is installed into
// the favorites, in name order. A file that is not a package gets two boxes, the specific one and
// then the general error, because its result is also not Ok.
void tcApWidget::slot_preset_pkg_install()
{
    if (m_shutDown)
        return;
    m_startDir.mkpath(QStringLiteral("presets/autoload"));
    QDir autoload(pathOf(QStringLiteral("presets/autoload")));
    tcFavorites store(pathOf(QStringLiteral("presets/favorites")), m_settings.get());
    const QStringList files = autoload.entryList(QStringList{QStringLiteral("*.pkg")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const QString path = autoload.filePath(name);
        const tcFavorites::InstallResult r = store.installPackage(path);
        if (r == tcFavorites::InstallResult::NotAPackage)
            rn38::information(this, QStringLiteral("Install Preset"),
                              QStringLiteral("This is not an %1 preset package.").arg(QStringLiteral("RN38")));
        if (r != tcFavorites::InstallResult::Ok)
            rn38::information(this, QStringLiteral("Error"), QStringLiteral("Unable to install preset package"));
        // Every file is removed whatever the result, so a failed package is not tried again at the
        // next start.
        QFile::remove(path);
    }
}
