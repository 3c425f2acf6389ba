#include "app/tcapwidget.h"

#include "app/applog.h"
#include "app/historyui.h"
#include "app/panelhistory.h"
#include "app/presetstate.h"
#include "common/tcinifile.h"
#include "app/tcsplash.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcpresetdialogs.h"
#include "common/gui/tcpswdentrydlg.h"
#include "gui/tcskindlg.h"
#include "link/meteriface.h"
#include "link/tcdeviceentry.h"
#include "link/tcdevicelist.h"
#include "link/gui/tcdevicelistdlg.h"
#include "link/tcfiledownloader.h"
#include "link/gui/tcfiledownloaderdlg.h"
#include "link/gui/tcnetserverdlg.h"
#include "link/tcqtcp.h"
#include "link/tcsocketlib.h"
#include "link/gui/tcversiondlg.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "gui/tcbench.h"
#include "journal/journalentries.h"
#include "store/presetfile.h"
#include "store/tcpresettable.h"
#include "store/tcquicksave.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include <cstring>

Q_LOGGING_CATEGORY(lcApp, "rn38.app", QtWarningMsg)

namespace {

constexpr int kMeterPeriodMs = 101;
constexpr int kAnimatePeriodMs = 100;
constexpr int kCheckPeriodMs = 1000;

QString presetName(const tcPresetEntry &e)
{
    return QString::fromLatin1(e.name, int(strnlen(e.name, tcPresetEntry::kNameSize)));
}

} // namespace

tcApWidget::tcApWidget(const QString &startDir) : tcZUZadWidget(nullptr), m_startDir(startDir)
{
    setWindowTitle(QStringLiteral("RN38"));
    setWindowIcon(QIcon(QStringLiteral(":/Resources/tavrel_vee.png")));

    m_settings = std::make_unique<tcIniFile>(pathOf(QStringLiteral("PX7QT.ini")));
    for (const char *dir : {"maps", "presets", "presets/archive", "presets/favorites", "skins"})
        m_startDir.mkpath(QString::fromLatin1(dir));

    createMenu();
    resetVersion();

    const auto queued = Qt::QueuedConnection;
    connect(this, &tcApWidget::sig_map_settings_dirty, this, &tcApWidget::slot_map_settings_dirty, queued);
    connect(this, &tcApWidget::sig_gui_settings_dirty, this, &tcApWidget::slot_gui_settings_dirty, queued);
    connect(this, &tcApWidget::sig_map_globals_dirty, this, &tcApWidget::slot_map_globals_dirty, queued);
    connect(this, &tcApWidget::sig_gui_globals_dirty, this, &tcApWidget::slot_gui_globals_dirty, queued);
    connect(this, &tcApWidget::sig_connecting, this, &tcApWidget::slot_connecting, queued);
    connect(this, &tcApWidget::sig_connect, this, &tcApWidget::slot_connect, queued);
    connect(this, &tcApWidget::sig_connect_accepted, this, &tcApWidget::slot_connect_accepted, queued);
    connect(this, &tcApWidget::sig_connect_rejected, this, &tcApWidget::slot_connect_rejected, queued);
    connect(this, &tcApWidget::sig_disconnect, this, &tcApWidget::slot_disconnect, queued);
    connect(this, &tcApWidget::sig_crc_check, this, &tcApWidget::slot_crc_check, queued);
    connect(this, &tcApWidget::sig_preset_pkg_install, this, &tcApWidget::slot_preset_pkg_install, queued);
    connect(this, &tcApWidget::sig_startup_connect, this, &tcApWidget::slot_startup_connect, queued);

    m_status[0] = {QStringLiteral("OffLine "), 0};
    m_status[1] = {QStringLiteral("--------"), 0};
    m_status[2] = {QStringLiteral("--------"), 0};

    m_socketLib = std::make_unique<tcSocketLib>();

    // Model objects, in their fixed order.
    createPresetState();
    m_sendFlags = std::make_unique<tcParamFlags>();
    m_refreshFlags = std::make_unique<tcParamFlags>();
    m_globalSendFlags = std::make_unique<tcGlobalFlags>();
    m_globalRefreshFlags = std::make_unique<tcGlobalFlags>();
    m_globals = std::make_unique<tcGlobalMap>();
    m_params = std::make_unique<tcParamMap>();
    m_history = std::make_unique<rn38::PanelHistory>(*m_params, *m_globals, m_startDir.absolutePath());
    m_observedSender = std::make_unique<rn38::ObservedSender>(
        [this]() -> tcMsgSender * { return m_link ? m_link->sender() : nullptr; },
        [this](std::span<const uint8_t> frame) {
            if (m_history)
                m_history->frameSent(frame);
        });
    // The callbacks run on whichever thread set the value; they touch only
    // atomics and emit queued signals.
    m_params->setChangeCallback([this](uint16_t id, uint16_t ch, int origin) {
        if (m_history)
            m_history->paramChanged(id, ch, origin);
        if (origin == ORIGIN_USER || origin == ORIGIN_BOTH) {
            m_sendFlags->mark(id, ch);
            Q_EMIT sig_map_settings_dirty();
        }
        if (origin == ORIGIN_PROCESSOR || origin == ORIGIN_BOTH) {
            m_refreshFlags->mark(id, ch);
            Q_EMIT sig_gui_settings_dirty();
        }
    });
    m_globals->setChangeCallback([this](uint16_t id, int origin) {
        if (m_history)
            m_history->globalChanged(id, origin);
        if (origin == ORIGIN_USER || origin == ORIGIN_BOTH) {
            m_globalSendFlags->mark(id);
            Q_EMIT sig_map_globals_dirty();
        }
        if (origin == ORIGIN_PROCESSOR || origin == ORIGIN_BOTH) {
            m_globalRefreshFlags->mark(id);
            Q_EMIT sig_gui_globals_dirty();
        }
    });
    setLivePresetTarget(m_params.get());
    m_quickSave = std::make_unique<tcQuickSave>(pathOf(QStringLiteral("presets")));
    m_meters = std::make_unique<METERIFACE>();
    m_devices =
        std::make_unique<tcDeviceList>(pathOf(QStringLiteral("maps")), pathOf(QStringLiteral("presets/archive")));
    m_presets = std::make_unique<tcPresetTable>();

    m_linkModels.params = m_params.get();
    m_linkModels.globals = m_globals.get();
    m_linkModels.presets = m_presets.get();
    m_linkModels.events = this;

    const QString device =
        m_settings->getString(QStringLiteral("DEVICE"), QStringLiteral("name"), QStringLiteral("????????")).left(8);
    m_devices->selectByName(device);
    setDeviceText(device, 0);
    m_onlineMode = m_settings->getInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), 0) != 0;
    m_actions[ActOnline]->setChecked(m_onlineMode);
    setUserScale(m_settings->getInt(QStringLiteral("OPTIONS"), QStringLiteral("SCALE"), 100), false);

    rn38::installHistoryUi(*this, *m_menu, *m_history);
    // The history follows the link through the status changes (always on the GUI thread).
    auto currentName = [this] {
        const tcDeviceEntry *d = m_devices ? m_devices->currentEntry() : nullptr;
        return d ? d->nameText() : QString();
    };
    connect(this, &tcApWidget::sig_status_text, m_history.get(),
            [this, currentName] { m_history->setLink(m_linkState == tcLinkState::Online, currentName()); });
    connect(this, &tcApWidget::sig_summary_changed, m_history.get(), [this] {
        if (m_presets)
            m_history->presetsChanged(*m_presets);
    });
    connect(
        this, &tcApWidget::sig_connect_rejected, m_history.get(),
        [this, currentName] { m_history->loginRefused(currentName()); }, Qt::QueuedConnection);

    createTimers();
    m_aboutSplash = std::make_unique<tcSplash>(QPixmap(QStringLiteral(":/Resources/splash.bmp")));
    slot_centerMenu();

    // Before anything else may report: what the settings and device files left out.
    QMetaObject::invokeMethod(this, &tcApWidget::reportFileProblems, Qt::QueuedConnection);
    Q_EMIT sig_preset_pkg_install();
    Q_EMIT sig_startup_connect();
}

void tcApWidget::reportFileProblems()
{
    if (m_shutDown)
        return;
    QStringList problems = m_settings->problems();
    for (int i = 0; i < m_devices->count(); ++i)
        problems += m_devices->entryAt(i)->file().problems();
    if (!problems.isEmpty())
        rn38::information(this, QStringLiteral("Settings"),
                          QStringLiteral("Some settings were left out:\n") + problems.join(QLatin1Char('\n')));
}

void tcApWidget::saveSettings()
{
    if (m_settings->save() || m_settingsUnsavedShown || m_shutDown)
        return;
    // Once a run: every later change fails the same way.
    m_settingsUnsavedShown = true;
    rn38::information(this, QStringLiteral("Settings"),
                      QStringLiteral("The settings cannot be saved:\n") + m_settings->saveError());
}

tcApWidget::~tcApWidget() { shutdown(); }

void tcApWidget::createMenu()
{
    m_menu = new QMenu(this);
    auto add = [this](QMenu *menu, Action a, const char *text, void (tcApWidget::*slot)()) {
        m_actions[a] = menu->addAction(QString::fromLatin1(text));
        connect(m_actions[a], &QAction::triggered, this, slot);
    };
    QMenu *file = m_menu->addMenu(QStringLiteral("File"));
    add(file, ActAbout, "About...", &tcApWidget::slot_about);
    add(file, ActCenter, "Center Window", &tcApWidget::slot_centerMenu);
    m_scaleMenu = file->addMenu(QStringLiteral("Scale"));
    auto *scales = new QActionGroup(m_scaleMenu);
    for (int percent : kScaleChoices) {
        QAction *a = m_scaleMenu->addAction(QStringLiteral("%1 %").arg(percent));
        a->setCheckable(true);
        a->setData(percent);
        scales->addAction(a);
        connect(a, &QAction::triggered, this, [this, percent] { setUserScale(percent, true); });
    }
    add(file, ActChooseSkin, "Choose Skin...", &tcApWidget::slot_choose_skin);
    file->addSeparator();
    add(file, ActExit, "Exit", &tcApWidget::slot_exitMenu);

    QMenu *hw = m_menu->addMenu(QStringLiteral("Hardware"));
    add(hw, ActDevices, "Devices...", &tcApWidget::slot_device_dlg);
    hw->addSeparator();
    add(hw, ActOnline, "On-Line Mode...", &tcApWidget::slot_menu_on_line);
    m_actions[ActOnline]->setCheckable(true);
    add(hw, ActLoginPassword, "Login Password...", &tcApWidget::slot_password_dlg);
    add(hw, ActFrontPanelPassword, "Front Panel Password...", &tcApWidget::slot_fppasswd_dlg);
    hw->addSeparator();
    add(hw, ActVersion, "Version...", &tcApWidget::slot_version_dlg);
    hw->addSeparator();
    add(hw, ActUpdate, "Update...", &tcApWidget::slot_swup_dlg);
    if (!findTool(QStringLiteral("panel_loader")).isEmpty())
        add(hw, ActUpdatePanel, "Update Front Panel GUI...", &tcApWidget::slot_panel_dlg);
    hw->addSeparator();
    add(hw, ActAssignIp, "Assign IP Address...", &tcApWidget::slot_netsrvr_dlg);

    QMenu *presets = m_menu->addMenu(QStringLiteral("Presets"));
    add(presets, ActTake, "Take...", &tcApWidget::slot_preset_take);
    add(presets, ActSave, "Save...", &tcApWidget::slot_preset_save);
    add(presets, ActPresets, "Presets...", &tcApWidget::slot_preset_dlg);
}

void tcApWidget::createTimers()
{
    auto make = [this](int ms, void (tcApWidget::*slot)()) {
        auto *t = new QTimer(this);
        connect(t, &QTimer::timeout, this, slot);
        t->start(ms);
        return t;
    };
    m_meterTimer = make(kMeterPeriodMs, &tcApWidget::slot_meter_timer);
    m_animateTimer = make(kAnimatePeriodMs, &tcApWidget::slot_animate_timer);
    m_checkTimer = make(kCheckPeriodMs, &tcApWidget::slot_crc_check);
}

QString tcApWidget::findTool(const QString &base) const
{
    const QStringList folders = {m_startDir.absolutePath(), QCoreApplication::applicationDirPath()};
    for (const QString &folder : folders) {
        for (const QString &name : {base, base + QStringLiteral(".exe")}) {
            const QFileInfo fi(QDir(folder).filePath(name));
            if (fi.isFile() && fi.isExecutable())
                return fi.absoluteFilePath();
        }
    }
    return {};
}

// ---- status texts -------------------------------------------------------------

void tcApWidget::setStatus(const QString &text, int colour)
{
    m_status[0] = {text, colour};
    writeStatusToBench();
    Q_EMIT sig_status_text(text, colour);
}

void tcApWidget::setDeviceText(const QString &text, int colour)
{
    m_status[1] = {text, colour};
    writeStatusToBench();
}

void tcApWidget::setPresetText(const QString &text, int colour)
{
    m_status[2] = {text, colour};
    writeStatusToBench();
}

void tcApWidget::writeStatusToBench()
{
    if (!m_bench)
        return;
    for (int i = 0; i < 3; ++i)
        benchStatus(i, m_status[size_t(i)].text, m_status[size_t(i)].colour);
}

void tcApWidget::setBench(tcPX7Bench *bench)
{
    // PX7Widget hands the bench over as the host's master itself; here only
    // the typed pointer is kept.
    m_bench = bench;
}

// ---- version ------------------------------------------------------------------

tcVersionInfo tcApWidget::version() const
{
    std::lock_guard lock(m_versionMutex);
    return m_version;
}

void tcApWidget::resetVersion()
{
    // Forgetting is not a reply: an open version dialog keeps asking.
    std::lock_guard lock(m_versionMutex);
    m_version = tcVersionInfo{};
}

void tcApWidget::storeVersion(const tcVersionInfo &info)
{
    {
        std::lock_guard lock(m_versionMutex);
        m_version = info;
    }
    Q_EMIT sig_recv_version(int(info.major), int(info.minor), int(info.build), QString::fromLatin1(info.text1),
                            QString::fromLatin1(info.text2), QString::fromLatin1(info.text3));
}

void tcApWidget::linkStatus(int)
{
    // Whatever the change, the version last received is no longer known.
    resetVersion();
}

void tcApWidget::summaryChanged()
{
    Q_EMIT sig_summary_changed();
    Q_EMIT sig_crc_check();
}

void tcApWidget::flashReply(const tcFlashReply &reply)
{
    std::lock_guard lock(m_downloaderMutex);
    if (m_downloader)
        m_downloader->onFlashReply(reply.number, reply.count, reply.status,
                                   QString::fromLatin1(reply.text.data(), int(reply.text.size())));
}

// ---- the link -----------------------------------------------------------------

uint16_t tcApWidget::meterPort() const { return m_meters ? m_meters->port() : 0; }

uint8_t tcApWidget::meterStream() const { return m_meters ? m_meters->streamNumber() : 0; }

tcMsgSender *tcApWidget::sender() const { return m_link ? m_observedSender.get() : nullptr; }

void tcApWidget::relayLinkState(rn38::LinkSession::State state)
{
    using State = rn38::LinkSession::State;
    // The last report of a session being deleted (m_link is already null) comes
    // from inside setOnlineMode or the close: it is handled later, from the queue.
    if (QObject::sender() != m_link.get()) {
        if (state == State::Offline)
            Q_EMIT sig_disconnect();
        return;
    }
    // The current session's reports are handled here, before the session goes on
    // to its next one: a lost link's preset table is gone before the log-in of the
    // next connection can bring the new one. The refused log-in's dialog opens
    // from the queue, outside the session's own call.
    switch (state) {
    case State::Trying: slot_connecting(); break;
    case State::Pending: slot_connect(); break;
    case State::Online: slot_connect_accepted(); break;
    case State::Rejected: Q_EMIT sig_connect_rejected(); break;
    case State::Offline: slot_disconnect(); break;
    }
}

void tcApWidget::setOnlineMode(bool wanted)
{
    m_onlineMode = wanted;
    if (wanted)
        m_rejected = false;
    m_actions[ActOnline]->setChecked(wanted);
    if (m_bench)
        benchOnlineCheck(wanted);
    m_settings->setInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), wanted ? 1 : 0);
    saveSettings();

    // Pending or Online here: a link is being dropped (now, or by an earlier
    // call whose report is still queued).
    const bool linkWasKnown = m_linkState == tcLinkState::Pending || m_linkState == tcLinkState::Online;
    m_link.reset(); // waits for its thread; reports Offline
    if (m_meters)
        m_meters->setProcessorAddress(0);

    tcDeviceEntry *device = m_devices->currentEntry();
    if (!wanted || !device)
        return;
    // The dropped link's last report is handled after the new attempt has set
    // the state to Trying, where it would pass for a failed attempt and leave
    // that processor's preset table behind (a device change, or off and on
    // again in one go): what the dropped link brought goes now.
    if (linkWasKnown)
        dropProcessorState();
    m_linkState = tcLinkState::Trying;
    rn38::LinkSessionOptions link;
    link.address = std::string(device->ipAddress());
    link.port = uint16_t(m_settings->getInt(QStringLiteral("DEVICE"), QStringLiteral("port"), kControlPort));
    link.models = m_linkModels;
    link.policy = m_linkPolicy;
    link.skipLogin = m_settings->getInt(QStringLiteral("DEVICE"), QStringLiteral("forceconnect"), 0) != 0;
    // Without a processor screen there is nothing to log in for.
    link.loginWord = [this]() -> std::optional<uint32_t> {
        if (!m_bench)
            return std::nullopt;
        const tcDeviceEntry *current = m_devices->currentEntry();
        return current ? current->rcrc() : 0xFFFFFFFFu;
    };
    link.meterTarget = [this]() -> std::optional<rn38::MeterTarget> {
        if (!m_bench || !m_meters)
            return std::nullopt;
        return rn38::MeterTarget{m_meters->port(), m_meters->nextStreamNumber()};
    };
    m_link = std::make_unique<rn38::LinkSession>(std::move(link));
    connect(m_link.get(), &rn38::LinkSession::sig_state, this, &tcApWidget::relayLinkState, Qt::DirectConnection);
    if (m_meters)
        m_meters->setProcessorAddress(m_link->address());
    qCInfo(lcApp) << "link wanted to" << device->address();
}

bool tcApWidget::requireOnline(const QString &title)
{
    if (m_shutDown)
        return false;
    if (isOnline())
        return true;
    rn38::information(this, title, QStringLiteral("You must be online."));
    return false;
}

void tcApWidget::slot_connecting()
{
    if (m_shutDown)
        return;
    m_linkState = tcLinkState::Trying;
    setStatus(QStringLiteral("Trying.."), 2);
}

void tcApWidget::slot_connect()
{
    if (m_shutDown)
        return;
    if (!m_bench)
        return;
    // The session has sent LOGIN (or skips it: DEVICE/forceconnect reports Online).
    m_linkState = tcLinkState::Pending;
    setStatus(QStringLiteral("Pending"), 0);
}

void tcApWidget::slot_connect_accepted()
{
    if (m_shutDown)
        return;
    if (!m_bench)
        return;
    // The session has sent METER_START with the next stream number.
    m_linkState = tcLinkState::Online;
    setStatus(QStringLiteral("Online"), 0);
    m_lastMeterPacket.restart();
    resolveOfflineEdits();
}

bool tcApWidget::holdParamsWhileOffline()
{
    if (isOnline())
        return false;
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        for (uint16_t ch = 0; ch < 2; ++ch) {
            if (m_sendFlags->take(id, ch))
                m_offlineParams[{id, ch}] = m_params->getRaw(id, ch);
            if (tcParamMap::isChannelIndependent(id))
                break;
        }
    }
    return true;
}

bool tcApWidget::holdGlobalsWhileOffline()
{
    if (isOnline())
        return false;
    // The navigation items are never sent: they are not edits to keep.
    for (uint16_t id = tcGlobalMap::firstGlobal(); id != GID_END; id = tcGlobalMap::nextGlobal(id, true))
        if (m_globalSendFlags->take(id))
            m_offlineGlobals[id] = m_globals->getInt(id);
    return true;
}

void tcApWidget::resolveOfflineEdits()
{
    // Asked once: a reconnection while the question is open waits for its answer.
    if (!m_bench || m_askingOfflineEdits || !hasOfflineEdits())
        return;
    const auto params = std::exchange(m_offlineParams, {});
    const auto globals = std::exchange(m_offlineGlobals, {});
    QMessageBox box(QMessageBox::Question, QStringLiteral("Local Changes"),
                    QStringLiteral("Settings were changed here while off line.\n"
                                   "Send them to the processor, or keep the processor's values?"),
                    QMessageBox::NoButton, this);
    QPushButton *send = box.addButton(QStringLiteral("Send to Processor"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(QStringLiteral("Keep Processor Values"), QMessageBox::RejectRole);
    // Overwriting the processor is the choice that needs a deliberate click.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    m_askingOfflineEdits = true;
    box.exec();
    m_askingOfflineEdits = false;
    if (m_shutDown || box.clickedButton() != send)
        return;
    // Written as screen changes: sent now when online, or held again for the
    // next connection when the link went meanwhile.
    for (const auto &[key, raw] : params)
        m_params->setRaw(key.first, key.second, raw, 0);
    for (const auto &[id, value] : globals)
        m_globals->setInt(id, value, 0);
    // A value the processor already had changes nothing in the map: send all.
    for (const auto &[key, raw] : params)
        m_sendFlags->mark(key.first, key.second);
    for (const auto &[id, value] : globals)
        m_globalSendFlags->mark(id);
    Q_EMIT sig_map_settings_dirty();
    Q_EMIT sig_map_globals_dirty();
}

void tcApWidget::setMetersStale(bool stale)
{
    if (m_metersStale == stale)
        return;
    m_metersStale = stale;
    if (m_bench)
        benchMetersStale(stale);
}

void tcApWidget::slot_connect_rejected()
{
    if (m_shutDown)
        return;
    // One password dialog at a time: a refusal of a reconnection made while
    // it is open is answered by the one already asking.
    if (!m_bench || m_loginDialogOpen)
        return;
    tcPswdEntryDlg dlg(this, false);
    if (const tcDeviceEntry *device = m_devices->currentEntry())
        dlg.setReason(QStringLiteral("The processor \"%1\" (%2) refused the log-in password.")
                          .arg(device->nameText(), device->address()));
    else
        dlg.setReason(QStringLiteral("The processor refused the log-in password."));
    m_loginDialogOpen = true;
    const int answer = dlg.exec();
    m_loginDialogOpen = false;
    if (m_shutDown)
        return; // the window closed while the dialog was open
    if (answer != QDialog::Accepted) {
        setOnlineMode(false);
        m_rejected = true;
        setStatus(QStringLiteral("Rejected"), 1);
        return;
    }
    tcDeviceEntry *device = m_devices->currentEntry();
    if (dlg.remember && device)
        device->setRemembered(dlg.word);
    m_linkState = tcLinkState::Pending;
    setStatus(QStringLiteral("Pending"), 0);
    if (m_link)
        m_link->logIn(dlg.word);
}

void tcApWidget::slot_disconnect()
{
    if (m_shutDown)
        return;
    if (!m_bench)
        return;
    const tcLinkState previous = m_linkState;
    m_linkState = tcLinkState::Offline;
    // The old transport's last report comes after "Rejected" was shown; the
    // reason stays on screen.
    if (!m_rejected)
        setStatus(QStringLiteral("Offline"), m_onlineMode ? 1 : 0);
    if (previous != tcLinkState::Trying)
        dropProcessorState();
    benchLinkDown();
    m_metersStale = false; // the meters are at rest, not stale
}

void tcApWidget::dropProcessorState()
{
    m_presets->clearRange(0, tcPresetTable::kRows);
    Q_EMIT sig_summary_changed();
    presetLinkDown();
}

void tcApWidget::slot_ping_timer()
{
    if (m_shutDown)
        return;
    if (m_link && m_link->isConnected())
        sendPing(sender());
}

namespace {
constexpr std::size_t kMeterGraphFirstByte = 48;
} // namespace

void tcApWidget::slot_meter_timer()
{
    if (m_shutDown)
        return;
    if (!m_bench || m_linkState != tcLinkState::Online || !m_meters)
        return;
    METERIFACE::Packet packet;
    if (m_meters->takeLatest(packet.data())) {
        // Bit 0 of the first graph byte is cleared before the packet is handed
        // on; the oscilloscope is the OSCOPE option's, not the data's.
        packet[kMeterGraphFirstByte] &= 0xFE;
        m_lastMeterPacket.restart();
        if (m_link)
            m_link->noteMeterPacket();
        setMetersStale(false);
        benchFeedMeters(packet.data(), packet.size());
    } else if (m_lastMeterPacket.isValid() && m_lastMeterPacket.elapsed() > m_linkPolicy.meterGapMs) {
        // The screen never shows readings it no longer has as live ones.
        setMetersStale(true);
    }
}

void tcApWidget::slot_animate_timer()
{
    if (m_bench && master())
        master()->tick_all();
}

void tcApWidget::slot_crc_check()
{
    if (m_shutDown)
        return;
    if (!m_bench || !m_params)
        return;
    uint32_t settingsCrc = 0, settingsCount = 0, inputCrc = 0, inputCount = 0;
    m_params->settingsCrc(settingsCrc, settingsCount);
    m_params->inputCrc(inputCrc, inputCount);
    QString text = QStringLiteral("Unknown");
    int colour = 2;
    const int active = int(m_globals->getInt(GID_ACT_PRST));
    if (active >= 0 && active < tcPresetTable::kRows) {
        const tcPresetEntry entry = m_presets->row(active);
        if (entry.used) {
            text = presetName(entry);
            bool match = entry.settingsCrc == settingsCrc;
            if (m_globals->getBool(GID_INFOLLOW))
                match = match && entry.inputCrc == inputCrc;
            colour = match ? 0 : 1;
        }
    }
    if (text != m_status[2].text || colour != m_status[2].colour)
        setPresetText(text, colour);
}

// ---- menu slots -----------------------------------------------------------------

void tcApWidget::show_context_menu(int global_x, int global_y) { m_menu->popup(QPoint(global_x, global_y)); }

void tcApWidget::slot_about()
{
    if (m_shutDown)
        return;
    m_aboutSplash = std::make_unique<tcSplash>(QPixmap(QStringLiteral(":/Resources/splash.bmp")));
    m_aboutSplash->show();
    m_aboutSplash->repaint();
}

void tcApWidget::slot_centerMenu() { placeOnScreen(true); }

void tcApWidget::placeOnScreen(bool centre)
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QPoint at = centre ? avail.center() - rect().center() : pos();
    // The top-left corner stays on the screen even for a window larger than
    // it, so the drag band and the menu remain in reach.
    at.setX(std::max(avail.left(), std::min(at.x(), avail.right() + 1 - width())));
    at.setY(std::max(avail.top(), std::min(at.y(), avail.bottom() + 1 - height())));
    move(at);
}

void tcApWidget::setUserScale(int percent, bool save)
{
    m_userScale = std::clamp(percent, 25, 400);
    if (m_scaleMenu)
        for (QAction *a : m_scaleMenu->actions())
            a->setChecked(a->data().toInt() == m_userScale);
    if (save && m_settings) {
        m_settings->setInt(QStringLiteral("OPTIONS"), QStringLiteral("SCALE"), m_userScale);
        m_settings->save();
    }
    fitToScreen();
}

void tcApWidget::fitToScreen()
{
    qreal scale = m_userScale / 100.0;
    const QSize skin = skin_size();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen && skin.isValid() && !skin.isEmpty()) {
        const QRect avail = screen->availableGeometry();
        scale = std::min({scale, qreal(avail.width()) / skin.width(), qreal(avail.height()) / skin.height()});
    }
    set_skin_scale(scale);
    placeOnScreen(false);
}

void tcApWidget::showEvent(QShowEvent *e)
{
    tcZUZadWidget::showEvent(e);
    // A move to another screen fits the panel to that screen.
    if (!m_screenWatched && windowHandle()) {
        m_screenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            fitToScreen();
            refresh_pixel_ratio();
        });
    }
}

void tcApWidget::slot_choose_skin() { chooseSkin(); }

QString tcApWidget::shippedSkinsFolder()
{
    // A build keeps them beside the executables; an installation in
    // share/rn38/skins of the installation prefix.
    const QDir bin(QCoreApplication::applicationDirPath());
    if (bin.exists(QStringLiteral("skins")))
        return bin.filePath(QStringLiteral("skins"));
    return QDir::cleanPath(bin.filePath(QStringLiteral("../share/rn38/skins")));
}

bool tcApWidget::chooseSkin()
{
    if (m_shutDown)
        return false;
    // Packing is offered only when the chooser will find the packer: it looks
    // in the same two folders.
    const bool canPack = !findTool(QStringLiteral("SkinBundler")).isEmpty();
    tcSkinDlg dlg(this, pathOf(QStringLiteral("skins")), canPack ? 15 : 1);
    dlg.set_tool_folders({m_startDir.absolutePath(), QCoreApplication::applicationDirPath()});
    dlg.set_shipped_folder(shippedSkinsFolder());
    if (dlg.exec() != QDialog::Accepted || m_shutDown)
        return false;
    m_skinName = dlg.chosen_name();
    m_skinIsFile = dlg.chosen_is_file();
    m_settings->setInt(QStringLiteral("SKIN"), QStringLiteral("file"), m_skinIsFile ? 1 : 0);
    m_settings->setText(QStringLiteral("SKIN"), QStringLiteral("name"), m_skinName);
    saveSettings();
    return true;
}

void tcApWidget::slot_exitMenu() { QApplication::closeAllWindows(); }

void tcApWidget::slot_minimize() { showMinimized(); }

void tcApWidget::slot_device_dlg()
{
    if (m_shutDown)
        return;
    tcDeviceListDlg dlg(*m_devices, this);
    if (dlg.exec() != QDialog::Accepted || m_shutDown)
        return;
    const int row = dlg.selectedRow();
    if (m_onlineMode) {
        setOnlineMode(false);
        m_devices->setCurrent(row);
        setOnlineMode(true);
    } else {
        m_devices->setCurrent(row);
    }
    const QString name = m_devices->currentEntry() ? m_devices->currentEntry()->nameText() : QStringLiteral("????????");
    m_settings->setText(QStringLiteral("DEVICE"), QStringLiteral("name"), name);
    saveSettings();
    setDeviceText(name, 0);
}

void tcApWidget::slot_menu_on_line()
{
    if (m_shutDown)
        return;
    setOnlineMode(!m_onlineMode);
}

void tcApWidget::slot_startup_connect()
{
    if (m_shutDown)
        return;
    setOnlineMode(m_onlineMode);
}

void tcApWidget::slot_password_dlg()
{
    if (!requireOnline(QStringLiteral("Password Update")))
        return;
    tcPswdEntryDlg dlg(this, true, m_globals->getInt(GID_UCRC));
    if (dlg.exec() != QDialog::Accepted || m_shutDown)
        return;
    if (dlg.remember && m_devices->currentEntry())
        m_devices->currentEntry()->setRemembered(dlg.word);
    m_globals->setInt(GID_UCRC, dlg.word, ORIGIN_USER);
}

void tcApWidget::slot_version_dlg()
{
    if (!requireOnline(QStringLiteral("RN38 Version")))
        return;
    tcVersionDlg dlg(this);
    // The dialog reads "Querying version info..." until the processor answers
    // this query; a version kept from earlier is not shown as the answer.
    connect(this, &tcApWidget::sig_recv_version, &dlg, &tcVersionDlg::slot_recv_version, Qt::QueuedConnection);
    sendVersionQuery(sender());
    dlg.exec();
}

void tcApWidget::slot_swup_dlg()
{
    if (!requireOnline(QStringLiteral("Update")))
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Choose a file to download"), QStringLiteral("."),
                                     QStringLiteral("Tavrel Binary Images (*.tbn)"));
    if (path.isEmpty() || m_shutDown || !tcFileDownloaderDlg::confirmImage(this, path) || m_shutDown)
        return;
    auto send = [this](uint16_t block, uint16_t count, std::span<const uint8_t> data) {
        return sendFlashBlock(sender(), block, count, uint16_t(data.size()), data.data()), true;
    };
    tcFileDownloaderDlg dlg(path, send, this);
    {
        std::lock_guard lock(m_downloaderMutex);
        m_downloader = dlg.engine();
    }
    dlg.exec();
    std::lock_guard lock(m_downloaderMutex);
    m_downloader = nullptr;
}

void tcApWidget::slot_panel_dlg()
{
    if (m_shutDown)
        return;
    // Started by absolute path, with no arguments and no shell.
    const QString tool = findTool(QStringLiteral("panel_loader"));
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {}, m_startDir.absolutePath());
}

void tcApWidget::slot_netsrvr_dlg()
{
    if (m_shutDown)
        return;
    tcNetServerDlg dlg(this);
    dlg.exec();
}

// ---- shutdown -------------------------------------------------------------------

void tcApWidget::closeEvent(QCloseEvent *e)
{
    // A fetch or store waiting for the processor runs an event loop further down the
    // stack, on the grabber, the models and perhaps a dialog that the shutdown frees:
    // the wait ends now, and the close is made again once it has returned.
    if (!m_shutDown && presetTransferWaiting()) {
        m_closeAfterWait = true;
        presetLinkDown();
        e->ignore();
        return;
    }
    shutdown();
    tcZUZadWidget::closeEvent(e);
    m_bench = nullptr;
}

void tcApWidget::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    for (QTimer **t : {&m_meterTimer, &m_animateTimer, &m_checkTimer}) {
        delete *t;
        *t = nullptr;
    }
    if (m_presetState)
        delete m_presetState->takeWindow.data();
    // A modal dialog still open runs its own event loop further down the stack
    // and works on the models freed below: every open dialog of this window ends
    // now, the innermost first, and its caller finds the window shut down.
    const QList<QDialog *> dialogs = findChildren<QDialog *>();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->isVisible())
            (*it)->reject();
    m_aboutSplash.reset();
    delete m_menu;
    m_menu = nullptr;
    m_actions.fill(nullptr);
    m_link.reset();
    m_meters.reset();
    // The bench binds the maps: it goes before them.
    set_master(nullptr);
    m_bench = nullptr;
    m_quickSave.reset();
    setLivePresetTarget(nullptr);
    m_history.reset();
    m_params.reset();
    m_sendFlags.reset();
    m_refreshFlags.reset();
    m_globals.reset();
    m_globalSendFlags.reset();
    m_globalRefreshFlags.reset();
    destroyPresetState();
    m_presets.reset();
    m_devices.reset();
    if (m_settings)
        m_settings->save();
    m_settings.reset();
    m_socketLib.reset();
}
