#include "app/tcapwidget.h"

#include "app/applog.h"
#include "app/presetstate.h"
#include "app/tcinifile.h"
#include "app/tcsplash.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcpresetdialogs.h"
#include "common/gui/tcpswdentrydlg.h"
#include "gui/tcskindlg.h"
#include "link/meteriface.h"
#include "link/tcdeviceentry.h"
#include "link/tcdevicelist.h"
#include "link/tcdevicelistdlg.h"
#include "link/tcfiledownloader.h"
#include "link/tcfiledownloaderdlg.h"
#include "link/tcnetserverdlg.h"
#include "link/tcqtcp.h"
#include "link/tcsocketlib.h"
#include "link/tcversiondlg.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "gui/tcbench.h"
#include "store/presetfile.h"
#include "store/tcpresettable.h"
#include "store/tcquicksave.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstring>

Q_LOGGING_CATEGORY(lcApp, "rn38.app", QtWarningMsg)

namespace {

constexpr int kMeterPeriodMs = 101;
constexpr int kAnimatePeriodMs = 100;
constexpr int kPingPeriodMs = 2000;
constexpr int kCheckPeriodMs = 1000;

constexpr uint16_t kGlobalActivePreset = 9000;
constexpr uint16_t kGlobalInFollow = 2000;
constexpr uint16_t kGlobalLoginWord = 1008;

QString presetName(const tcPresetEntry &e)
{
    return QString::fromLatin1(e.name, int(strnlen(e.name, tcPresetEntry::kNameSize)));
}

} // namespace

tcApWidget::tcApWidget(const QString &startDir)
    : tcZUZadWidget(nullptr), m_startDir(startDir)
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
    // The callbacks run on whichever thread set the value; they touch only
    // atomics and emit queued signals.
    m_params->setChangeCallback([this](uint16_t id, uint16_t ch, int origin) {
        if (origin == 0 || origin == 2) {
            m_sendFlags->mark(id, ch);
            Q_EMIT sig_map_settings_dirty();
        }
        if (origin == 1 || origin == 2) {
            m_refreshFlags->mark(id, ch);
            Q_EMIT sig_gui_settings_dirty();
        }
    });
    m_globals->setChangeCallback([this](uint16_t id, int origin) {
        if (origin == 0 || origin == 2) {
            m_globalSendFlags->mark(id);
            Q_EMIT sig_map_globals_dirty();
        }
        if (origin == 1 || origin == 2) {
            m_globalRefreshFlags->mark(id);
            Q_EMIT sig_gui_globals_dirty();
        }
    });
    setLivePresetTarget(m_params.get());
    m_quickSave = std::make_unique<tcQuickSave>(pathOf(QStringLiteral("presets")));
    m_meters = std::make_unique<METERIFACE>();
    m_devices = std::make_unique<tcDeviceList>(pathOf(QStringLiteral("maps")),
                                                pathOf(QStringLiteral("presets/archive")));
    m_presets = std::make_unique<tcPresetTable>();

    m_linkModels.params = m_params.get();
    m_linkModels.globals = m_globals.get();
    m_linkModels.presets = m_presets.get();
    m_linkModels.events = this;
    m_assembler.dispatch = &dispatchToModels;
    m_assembler.context = &m_linkModels;

    const QString device = m_settings->getString(QStringLiteral("DEVICE"), QStringLiteral("name"),
                                                 QStringLiteral("????????")).left(8);
    m_devices->selectByName(device);
    setDeviceText(device, 0);
    m_onlineMode = m_settings->getInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), 0) != 0;
    m_actions[ActOnline]->setChecked(m_onlineMode);

    createTimers();
    m_aboutSplash = std::make_unique<tcSplash>(QPixmap(QStringLiteral(":/Resources/splash.bmp")));
    slot_centerMenu();

    Q_EMIT sig_preset_pkg_install();
    Q_EMIT sig_startup_connect();
}

tcApWidget::~tcApWidget()
{
    shutdown();
}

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
    add(file, ActChooseSkin, "Choose Skin...", &tcApWidget::slot_choose_skin);
    file->addSeparator();
    add(file, ActExit, "Exit", &tcApWidget::slot_exitMenu);

    QMenu *hw = m_menu->addMenu(QStringLiteral("Hardware"));
    add(hw, ActDevices, "Devices...", &tcApWidget::slot_device_dlg);
    hw->addSeparator();
    add(hw, ActOnline, "On-Line Mode...", &tcApWidget::slot_menu_on_line);
    m_actions[ActOnline]->setCheckable(true);
    add(hw, ActLoginPassword, "Login Password...", &tcApWidget::slot_password_dlg);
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
    m_pingTimer = make(kPingPeriodMs, &tcApWidget::slot_ping_timer);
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
    storeVersion(tcVersionInfo{});
}

void tcApWidget::storeVersion(const tcVersionInfo &info)
{
    {
        std::lock_guard lock(m_versionMutex);
        m_version = info;
    }
    Q_EMIT sig_recv_version(int(info.major), int(info.minor), int(info.build),
                            QString::fromLatin1(info.text1), QString::fromLatin1(info.text2),
                            QString::fromLatin1(info.text3));
}

void tcApWidget::loginResult(uint16_t result)
{
    if (result == 2)
        Q_EMIT sig_connect_accepted();
    else if (result == 3)
        Q_EMIT sig_connect_rejected();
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

uint16_t tcApWidget::meterPort() const
{
    return m_meters ? m_meters->port() : 0;
}

uint8_t tcApWidget::meterStream() const
{
    return m_meters ? m_meters->streamNumber() : 0;
}

tcMsgSender *tcApWidget::sender() const
{
    return m_tcp.get();
}

void tcApWidget::onTcpData(void *context, const uint8_t *bytes, int count)
{
    auto *self = static_cast<tcApWidget *>(context);
    assembleBytes(self->m_assembler, bytes, count);
}

void tcApWidget::onTcpStatus(void *context, int status)
{
    auto *self = static_cast<tcApWidget *>(context);
    self->m_assembler.requestReset();
    switch (status) {
    case TCP_STATUS_CLOSED: Q_EMIT self->sig_disconnect(); break;
    case TCP_STATUS_UP: Q_EMIT self->sig_connect(); break;
    case TCP_STATUS_CONNECTING: Q_EMIT self->sig_connecting(); break;
    case TCP_STATUS_DESTROYED: Q_EMIT self->sig_disconnect(); break;
    default: break;
    }
    self->resetVersion();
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
    m_settings->save();

    // Pending or Online here: a link is being dropped (now, or by an earlier
    // call whose report is still queued).
    const bool linkWasKnown = m_linkState == tcLinkState::Pending || m_linkState == tcLinkState::Online;
    m_tcp.reset(); // waits for its thread; reports status 3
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
    tcQTcpCallbacks callbacks;
    callbacks.context = this;
    callbacks.onData = &tcApWidget::onTcpData;
    callbacks.onStatus = &tcApWidget::onTcpStatus;
    const uint16_t port = uint16_t(m_settings->getInt(QStringLiteral("DEVICE"), QStringLiteral("port"),
                                                      kControlPort));
    m_tcp = std::make_unique<tcQTcpClient>(std::string(device->ipAddress()), port, callbacks);
    if (m_meters)
        m_meters->setProcessorAddress(m_tcp->address());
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
    if (m_settings->getInt(QStringLiteral("DEVICE"), QStringLiteral("forceconnect"), 0) != 0) {
        Q_EMIT sig_connect_accepted();
        return;
    }
    m_linkState = tcLinkState::Pending;
    setStatus(QStringLiteral("Pending"), 0);
    tcDeviceEntry *device = m_devices->currentEntry();
    sendLogin(sender(), device ? device->rcrc() : 0xFFFFFFFFu);
}

void tcApWidget::slot_connect_accepted()
{
    if (m_shutDown)
        return;
    if (!m_bench)
        return;
    m_linkState = tcLinkState::Online;
    setStatus(QStringLiteral("Online"), 0);
    if (m_meters) {
        const uint8_t stream = m_meters->nextStreamNumber();
        sendMeterStart(sender(), m_meters->port(), stream);
    }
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
    sendLogin(sender(), dlg.word);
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
    if (m_tcp && m_tcp->isConnected())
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
        benchFeedMeters(packet.data(), packet.size());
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
    const int active = int(m_globals->getInt(kGlobalActivePreset));
    if (active >= 0 && active < tcPresetTable::kRows) {
        const tcPresetEntry entry = m_presets->row(active);
        if (entry.used) {
            text = presetName(entry);
            bool match = entry.settingsCrc == settingsCrc;
            if (m_globals->getBool(kGlobalInFollow))
                match = match && entry.inputCrc == inputCrc;
            colour = match ? 0 : 1;
        }
    }
    if (text != m_status[2].text || colour != m_status[2].colour)
        setPresetText(text, colour);
}

// ---- menu slots -----------------------------------------------------------------

void tcApWidget::show_context_menu(int global_x, int global_y)
{
    m_menu->popup(QPoint(global_x, global_y));
}

void tcApWidget::slot_about()
{
    if (m_shutDown)
        return;
    m_aboutSplash = std::make_unique<tcSplash>(QPixmap(QStringLiteral(":/Resources/splash.bmp")));
    m_aboutSplash->show();
    m_aboutSplash->repaint();
}

void tcApWidget::slot_centerMenu()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    move(avail.center() - rect().center());
}

void tcApWidget::slot_choose_skin()
{
    chooseSkin();
}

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
    m_settings->save();
    return true;
}

void tcApWidget::slot_exitMenu()
{
    QApplication::closeAllWindows();
}

void tcApWidget::slot_minimize()
{
    showMinimized();
}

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
    const QString name = m_devices->currentEntry() ? m_devices->currentEntry()->nameText()
                                                   : QStringLiteral("????????");
    m_settings->setText(QStringLiteral("DEVICE"), QStringLiteral("name"), name);
    m_settings->save();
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
    tcPswdEntryDlg dlg(this, true, m_globals->getInt(kGlobalLoginWord));
    if (dlg.exec() != QDialog::Accepted || m_shutDown)
        return;
    if (dlg.remember && m_devices->currentEntry())
        m_devices->currentEntry()->setRemembered(dlg.word);
    m_globals->setInt(kGlobalLoginWord, dlg.word, 0);
}

void tcApWidget::slot_version_dlg()
{
    if (!requireOnline(QStringLiteral("RN38 Version")))
        return;
    tcVersionDlg dlg(this);
    connect(this, &tcApWidget::sig_recv_version, &dlg, &tcVersionDlg::slot_recv_version,
            Qt::QueuedConnection);
    const tcVersionInfo v = version();
    dlg.slot_recv_version(int(v.major), int(v.minor), int(v.build), QString::fromLatin1(v.text1),
                          QString::fromLatin1(v.text2), QString::fromLatin1(v.text3));
    sendVersionQuery(sender());
    dlg.exec();
}

void tcApWidget::slot_swup_dlg()
{
    if (!requireOnline(QStringLiteral("Update")))
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a file to download"),
                                                      QStringLiteral("."),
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
    shutdown();
    tcZUZadWidget::closeEvent(e);
    m_bench = nullptr;
}

void tcApWidget::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    for (QTimer **t : {&m_meterTimer, &m_animateTimer, &m_pingTimer, &m_checkTimer}) {
        delete *t;
        *t = nullptr;
    }
    if (m_presetState)
        delete m_presetState->takeWindow.data();
    m_aboutSplash.reset();
    delete m_menu;
    m_menu = nullptr;
    m_actions.fill(nullptr);
    m_tcp.reset();
    m_meters.reset();
    // The bench binds the maps: it goes before them.
    set_master(nullptr);
    m_bench = nullptr;
    m_quickSave.reset();
    setLivePresetTarget(nullptr);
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
