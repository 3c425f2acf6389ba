#pragma once
// tcApWidget: the main window's processor-independent half. Creates and owns
// every application-wide object (settings, maps and flag sets, preset table,
// device list, meter receiver, the transport while the link is wanted), the
// pop-up menu and the timers, and decides the link's life (on-line mode, the
// log-in word, the password dialog); rn38::LinkSession does the wiring. GUI
// thread, except the tcLinkEvents callbacks, which come on the link's receive
// thread and only store atomics or emit queued signals.

#include "gui/tczuzadwidget.h"
#include "link/linksession.h"
#include "link/msgcodec.h"
#include "link/tclinkstate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class QAction;
class QMenu;
class QTimer;
class tcIniFile;
class tcParamMap;
class tcParamFlags;
class tcGlobalMap;
class tcGlobalFlags;
class tcPresetTable;
class tcQuickSave;
class tcDeviceList;
class tcQTcpClient;
class tcSocketLib;
class tcSplash;
class tcPX7Bench;
class tcFileDownloader;
class METERIFACE;
namespace rn38 {
class PanelHistory;
class ObservedSender;
} // namespace rn38

class tcApWidget : public tcZUZadWidget, public tcLinkEvents
{
    Q_OBJECT
public:
    // Actions of the pop-up menu, one each.
    enum Action {
        ActAbout,
        ActCenter,
        ActChooseSkin,
        ActExit,
        ActDevices,
        ActOnline,
        ActLoginPassword,
        ActFrontPanelPassword,
        ActVersion,
        ActUpdate,
        ActUpdatePanel,
        ActAssignIp,
        ActTake,
        ActSave,
        ActPresets,
        ActionCount
    };

    // Everything is kept below `startDir` (settings, maps, presets, skins).
    explicit tcApWidget(const QString &startDir);
    ~tcApWidget() override;

    // The link (connection lifecycle).
    void setOnlineMode(bool wanted);
    bool isOnline() const { return linkIsOnline(m_onlineMode, m_linkState); }
    // The online test: true when online, else an information box with `title`
    // and "You must be online.".
    bool requireOnline(const QString &title);

    bool onlineMode() const { return m_onlineMode; }
    tcLinkState linkState() const { return m_linkState; }
    const QString &statusText() const { return m_status[0].text; }
    int statusColour() const { return m_status[0].colour; }
    const QString &deviceText() const { return m_status[1].text; }
    const QString &presetText() const { return m_status[2].text; }
    int presetColour() const { return m_status[2].colour; }

    // Application-wide objects.
    const QDir &startDir() const { return m_startDir; }
    QString pathOf(const QString &relative) const { return m_startDir.filePath(relative); }
    tcIniFile &settings() const { return *m_settings; }
    tcParamMap &paramMap() const { return *m_params; }
    tcGlobalMap &globalMap() const { return *m_globals; }
    tcParamFlags &sendFlags() const { return *m_sendFlags; }
    tcParamFlags &refreshFlags() const { return *m_refreshFlags; }
    tcGlobalFlags &globalSendFlags() const { return *m_globalSendFlags; }
    tcGlobalFlags &globalRefreshFlags() const { return *m_globalRefreshFlags; }
    tcPresetTable &presetTable() const { return *m_presets; }
    tcDeviceList &deviceList() const { return *m_devices; }
    tcQuickSave &quickSaveStore() const { return *m_quickSave; }
    METERIFACE *meters() const { return m_meters.get(); }
    // The meter receiver's UDP port (0 when none could be bound) and the
    // stream number announced by the last METER_START.
    uint16_t meterPort() const;
    uint8_t meterStream() const;
    // The transport as a sender (null while off-line).
    tcMsgSender *sender() const;
    tcQTcpClient *transport() const { return m_link ? &m_link->transport() : nullptr; }
    // The link session while the link is wanted (null while off-line).
    rn38::LinkSession *link() const { return m_link.get(); }
    // The link rules of every link opened from now on (tests shorten the times).
    void setLinkPolicy(const rn38::LinkPolicy &policy) { m_linkPolicy = policy; }
    const rn38::LinkPolicy &linkPolicy() const { return m_linkPolicy; }
    // True while the meters and the spectrum are greyed for a stopped stream.
    bool metersStale() const { return m_metersStale; }
    // Changes made on screen while not online, not yet sent (parameters and
    // system values). They wait for the question asked when the link comes up.
    bool hasOfflineEdits() const { return !m_offlineParams.empty() || !m_offlineGlobals.empty(); }
    tcPX7Bench *bench() const { return m_bench; }
    // Undo, redo and the change journal of the panel (null after shutdown).
    rn38::PanelHistory *history() const { return m_history.get(); }
    // True once the window has closed and its objects are gone; queued slots
    // that arrive later do nothing.
    bool isShutDown() const { return m_shutDown; }

    QMenu *popupMenu() const { return m_menu; }
    QAction *action(Action a) const { return m_actions[a]; }
    tcSplash *aboutSplash() const { return m_aboutSplash.get(); }

    // The processor's version as last received (0.0.0 and empty texts after a
    // change of the link state). Thread safe.
    tcVersionInfo version() const;
    void resetVersion();

    void setStatus(const QString &text, int colour);
    void setDeviceText(const QString &text, int colour);
    void setPresetText(const QString &text, int colour);

    // The program's name of an executable next to it or in the start folder:
    // `base` on this platform, or `base`.exe where that is the platform's name.
    QString findTool(const QString &base) const;

    // Runs the skin chooser; on OK stores the choice in the settings and
    // returns true (loading it is the caller's).
    bool chooseSkin();
    // The skins shipped with the program: "skins" beside the executable in a
    // build, share/rn38/skins of the installation prefix once installed.
    static QString shippedSkinsFolder();

    // Shows the pop-up menu at a global position.
    void show_context_menu(int global_x, int global_y) override;

    // The user's scale of the panel in percent (OPTIONS/SCALE; the "Scale"
    // menu offers kScaleChoices, --scale any value in [25, 400]). The panel
    // shows at this scale unless the screen is smaller: then it shrinks to
    // the screen's available area.
    static constexpr std::array<int, 4> kScaleChoices{100, 125, 150, 200};
    void setUserScale(int percent, bool save);
    int userScale() const { return m_userScale; }
    // Applies the user scale, reduced to fit the screen, and moves the window
    // back onto the screen where it stands out.
    void fitToScreen();
    QMenu *scaleMenu() const { return m_scaleMenu; }

    // tcLinkEvents (receive thread).
    void storeVersion(const tcVersionInfo &info) override;
    void summaryChanged() override;
    void linkStatus(int code) override;
    void flashReply(const tcFlashReply &reply) override;
    // Preset transfers (presetcommands.cpp).
    tcParamMap *grabberMap() override;
    void grabDone() override;
    void presetEntryArrived(int index) override;

Q_SIGNALS:
    void sig_map_settings_dirty();
    void sig_gui_settings_dirty();
    void sig_map_globals_dirty();
    void sig_gui_globals_dirty();
    void sig_crc_check();
    void sig_connecting();
    void sig_connect();
    void sig_connect_accepted();
    void sig_connect_rejected();
    void sig_disconnect();
    void sig_summary_changed();
    void sig_recv_version(int major, int minor, int build, const QString &text1, const QString &text2,
                          const QString &text3);
    void sig_preset_pkg_install();
    void sig_startup_connect();
    // Every change of the connection status text (for displays beyond the skin).
    void sig_status_text(const QString &text, int colour);

public Q_SLOTS:
    void slot_about();
    void slot_centerMenu();
    virtual void slot_choose_skin();
    void slot_exitMenu();
    void slot_minimize();
    void slot_device_dlg();
    void slot_menu_on_line();
    void slot_startup_connect();
    void slot_password_dlg();
    // The front-panel password needs the processor screen's models (PX7Widget).
    virtual void slot_fppasswd_dlg() {}
    void slot_version_dlg();
    void slot_swup_dlg();
    void slot_panel_dlg();
    void slot_netsrvr_dlg();
    virtual void slot_preset_take();
    virtual void slot_preset_save();
    virtual void slot_preset_dlg();
    virtual void slot_diff_current();
    virtual void slot_preset_pkg_install();
    void slot_gui_access() {}
    void slot_gui_lock() {}
    void slot_event_dlg() {}

    void slot_connecting();
    void slot_connect();
    void slot_connect_accepted();
    void slot_connect_rejected();
    void slot_disconnect();
    // One PING now (the link session pings every 2 s by itself).
    void slot_ping_timer();
    void slot_meter_timer();
    void slot_animate_timer();
    void slot_crc_check();

    virtual void slot_map_settings_dirty() {}
    virtual void slot_gui_settings_dirty() {}
    virtual void slot_map_globals_dirty() {}
    virtual void slot_gui_globals_dirty() {}

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Installs a new bench (null removes it); the host owns it.
    void setBench(tcPX7Bench *bench);
    // Writes the three status texts to the bench.
    void writeStatusToBench();

    // What the processor screen does with the link's news; PX7Widget binds
    // them to its bench. Called only while a bench exists.
    virtual void benchStatus(int which, const QString &text, int colour) {}
    virtual void benchOnlineCheck(bool on) {}
    virtual void benchLinkDown() {}
    virtual void benchFeedMeters(const uint8_t *packet, std::size_t size) {}
    virtual void benchMetersStale(bool stale) {}

    // The send slots call these first: while not online they move the marked
    // changes into the offline edits (keeping their values) and return true,
    // so nothing is sent and nothing is lost.
    bool holdParamsWhileOffline();
    bool holdGlobalsWhileOffline();

    QString m_skinName;
    bool m_skinIsFile = false;

private:
    // The preset side of the window: grabber, pusher, the take window and
    // whatever the preset commands keep. Defined in presetcommands.cpp.
    struct tcPresetState;
    void createPresetState();
    void destroyPresetState();
    // True while a fetch or store waits for the processor's answer.
    bool presetTransferWaiting() const;
    // The link went down: transfers waiting on the grabber or pusher end.
    void presetLinkDown();
    // A link that got past Trying is gone: its preset table is zeroed (and
    // announced) and waiting transfers end.
    void dropProcessorState();

    struct StatusText
    {
        QString text;
        int colour = 0;
    };

    void createMenu();
    void createTimers();
    // Moves the window into the available area of its screen, centred or
    // from where it stands.
    void placeOnScreen(bool centre);
    void shutdown();
    // The session's reports, on the GUI thread from the session's own handlers.
    void relayLinkState(rn38::LinkSession::State state);
    // Saves the settings file; the first failure of a run is shown to the user.
    void saveSettings();
    // Shows what the settings and device files left out when they were read.
    void reportFileProblems();
    // Online with offline edits: asks once whether to send them or to keep the
    // processor's values (the default), and does it.
    void resolveOfflineEdits();
    void setMetersStale(bool stale);

    QDir m_startDir;
    std::unique_ptr<tcIniFile> m_settings;
    std::unique_ptr<tcParamFlags> m_sendFlags;
    std::unique_ptr<tcParamFlags> m_refreshFlags;
    std::unique_ptr<tcGlobalFlags> m_globalSendFlags;
    std::unique_ptr<tcGlobalFlags> m_globalRefreshFlags;
    std::unique_ptr<tcGlobalMap> m_globals;
    std::unique_ptr<tcParamMap> m_params;
    std::unique_ptr<tcQuickSave> m_quickSave;
    std::unique_ptr<METERIFACE> m_meters;
    std::unique_ptr<tcDeviceList> m_devices;
    std::unique_ptr<tcPresetTable> m_presets;
    std::unique_ptr<tcSocketLib> m_socketLib;
    std::unique_ptr<rn38::LinkSession> m_link;
    std::unique_ptr<tcPresetState> m_presetState;
    std::unique_ptr<rn38::PanelHistory> m_history;
    // The transport as seen by the history: every frame sent is shown to it.
    std::unique_ptr<rn38::ObservedSender> m_observedSender;
    tcLinkModels m_linkModels;
    rn38::LinkPolicy m_linkPolicy;
    QElapsedTimer m_lastMeterPacket; // restarted at Online and at every packet shown
    bool m_metersStale = false;
    std::map<std::pair<uint16_t, uint16_t>, int32_t> m_offlineParams; // (id, channel) -> raw
    std::map<uint16_t, int32_t> m_offlineGlobals;                     // id -> value
    bool m_askingOfflineEdits = false;

    QMenu *m_menu = nullptr;
    QMenu *m_scaleMenu = nullptr;
    std::array<QAction *, ActionCount> m_actions{};
    int m_userScale = 100;
    bool m_screenWatched = false;
    QTimer *m_meterTimer = nullptr;
    QTimer *m_animateTimer = nullptr;
    QTimer *m_checkTimer = nullptr;
    std::unique_ptr<tcSplash> m_aboutSplash;
    tcPX7Bench *m_bench = nullptr;

    bool m_onlineMode = false;
    // A refused log-in was cancelled: the "Rejected" text stays until the
    // link is wanted again.
    bool m_rejected = false;
    bool m_loginDialogOpen = false;
    tcLinkState m_linkState = tcLinkState::None;
    std::array<StatusText, 3> m_status;

    mutable std::mutex m_versionMutex;
    tcVersionInfo m_version;

    // The running firmware download, the receiver of FLASH_REPLY.
    std::mutex m_downloaderMutex;
    tcFileDownloader *m_downloader = nullptr;

    bool m_shutDown = false;
    // The window was closed while a preset transfer waited: the transfer ended, and
    // the close is made again once it has returned.
    bool m_closeAfterWait = false;
    bool m_settingsUnsavedShown = false;
};
