/*
 * Watches a fleet of processors: start() turns each usable device-list entry into a MonitorDevice
 * with its own MonitorLink, and one MeterHub socket takes every meter packet and routes it by
 * sender address to its device. Each routed packet, each link change and a 250 ms timer run the
 * per-device alarm evaluation, whose raises and clears are logged and passed to every observer in
 * the order they were added. Two more timers drive the links' pings and refresh each device's
 * cached preset-modified flag. snapshot() reads all of this back as DeviceSnapshot values. stop()
 * halts the timers before the links.
 */
#include "monitor.h"

#include "monlog.h"

#include "link/meteriface.h"
#include "link/tcdevicelist.h"

#include <QDir>
#include <QHostAddress>

#include <chrono>

namespace rn38 {

namespace {
// Default clock: milliseconds of the steady clock, which never goes back; only differences between
// two readings matter.
int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Meters count as fresh while the newest packet is younger than this; see the check in evaluate().
constexpr int64_t kMetersFreshMs = 2000;
// Input Source value of the digital input ("AES" in kInputSourceLabels).
constexpr int kInputSourceDigital = 2;
} // namespace

// Returns the defaults (number 0, modified -1) unless the link is online, the system values have
// arrived, the active index is in range and its slot is occupied. The number is one-based: index 4
// gives preset 5. Modified is decided by comparing the live settings CRC with the slot's stored
// one; the count output is not used.
ActivePreset activePresetOf(const MonitorLink &link)
{
    ActivePreset a;
    if (!link.online() || !link.globalsKnown())
        return a;
    const int index = link.globals().getInt(GID_ACT_PRST);
    // The index comes from the processor, so it is checked before it reaches the table.
    if (index < 0 || index >= int(kPresetSlots))
        return a;
    const tcPresetEntry row = link.table().row(index);
    if (!row.isOccupied())
        return a;
    a.number = index + 1;
    a.name = QString::fromStdString(std::string(row.nameString()));
    uint32_t crc = 0, count = 0;
    link.live().settingsCrc(crc, count);
    bool modified = crc != row.settingsCrc;
    // The input CRC is compared only when the settings already match and the input-follow system
    // value is set.
    if (!modified && link.globals().getBool(GID_INFOLLOW)) {
        link.live().inputCrc(crc, count);
        modified = crc != row.inputCrc;
    }
    a.modified = modified ? 1 : 0;
    return a;
}

Monitor::Monitor(Options options, QObject *parent) : QObject(parent), m_opt(std::move(options))
{
    if (!m_opt.clock)
        m_opt.clock = steadyMs;
    m_alarmTimer.setInterval(250);
    connect(&m_alarmTimer, &QTimer::timeout, this, qOverload<>(&Monitor::evaluate));
    m_pingTimer.setInterval(MonitorLink::kPingMs);
    // Every link is ticked; tick() itself does nothing for a link that is not online.
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        for (auto &d : m_devices)
            d->link->tick();
    });
    m_presetTimer.setInterval(1000);
    // Caches the modified flag once a second; snapshotOf() reports this cached value rather than
    // recomputing it.
    connect(&m_presetTimer, &QTimer::timeout, this, [this] {
        for (auto &d : m_devices)
            d->presetModified = activePresetOf(*d->link).modified;
    });
}

Monitor::~Monitor() { stop(); }

bool Monitor::start(QString *error)
{
    // The hub exists before any link so that each link can be given its bound port; every packet
    // that passes the hub's own checks goes to routeMeter().
    m_hub = std::make_unique<MeterHub>([this](uint32_t s, std::span<const uint8_t> p) { routeMeter(s, p); });
    // A negative port makes the hub scan 60001..60010, a non-negative one is tried alone, hence
    // the two messages.
    if (!m_hub->bind(m_opt.meterPort)) {
        if (error)
            *error = m_opt.meterPort < 0
                         ? QStringLiteral("no free UDP port for the meters in 60001..60010")
                         : QStringLiteral("cannot bind UDP port %1 for the meters").arg(m_opt.meterPort);
        return false;
    }
    const QDir dir(m_opt.workdir);
    const tcDeviceList list(dir.filePath("maps"), dir.filePath("presets/archive"));
    for (int i = 0; i < list.count(); ++i) {
        const tcDeviceEntry *e = list.entryAt(i);
        const QString name = e->nameText();
        const QHostAddress addr(e->address());
        bool ok = false;
        const uint32_t v4 = addr.toIPv4Address(&ok);
        if (!ok || v4 == 0) {
            m_skipped << QStringLiteral("%1: no valid address (\"%2\")").arg(name, e->address());
            continue;
        }
        if (const auto it = m_byAddress.find(v4); it != m_byAddress.end()) {
            m_skipped << QStringLiteral("%1: address %2 is %3's already").arg(name, e->address(), it->second->name);
            continue;
        }
        auto d = std::make_unique<MonitorDevice>();
        d->name = name;
        d->address = e->address();
        d->limits = m_opt.config.limitsFor(name);
        MonitorLink::Options lo;
        lo.address = d->address;
        lo.port = m_opt.controlPort;
        lo.loginWord = e->rcrc();
        lo.meterPort = m_hub->port();
        lo.clock = m_opt.clock;
        d->link = std::make_unique<MonitorLink>(lo, this);
        // The raw pointer stays valid as m_devices grows, since the vector moves only the
        // unique_ptr and not the device it owns.
        MonitorDevice *raw = d.get();
        connect(d->link.get(), &MonitorLink::sig_changed, this, [this, raw] { linkChanged(*raw); });
        m_byAddress[v4] = raw;
        m_devices.push_back(std::move(d));
    }
    for (const QString &s : m_skipped)
        monWarning(QStringLiteral("device skipped: %1").arg(s));
    // Links start only after every device exists, so m_byAddress is complete before the first
    // packet or state change.
    for (auto &d : m_devices)
        d->link->start();
    m_alarmTimer.start();
    m_pingTimer.start();
    m_presetTimer.start();
    monNotice(QStringLiteral("watching %1 processors; meters on UDP port %2").arg(m_devices.size()).arg(m_hub->port()));
    return true;
}

// Timers stop first so that no tick or evaluation reaches a link that is ending. The destructor
// calls this too; a link already stopped returns at once.
void Monitor::stop()
{
    m_alarmTimer.stop();
    m_pingTimer.stop();
    m_presetTimer.stop();
    for (auto &d : m_devices)
        d->link->stop();
}

// 0 before start() has created the hub.
uint16_t Monitor::meterPort() const { return m_hub ? m_hub->port() : 0; }

// Linear search by name; the first device with that name wins.
MonitorLink *Monitor::link(const QString &name) const
{
    for (const auto &d : m_devices)
        if (d->name == name)
            return d->link.get();
    return nullptr;
}

// `sender` is in host byte order, like the m_byAddress keys. Packets from unknown senders, from
// devices whose link is not online, or of a stream other than the link's current one are dropped.
// An accepted packet is stored, counted, reported to the link (which feeds its meter-restart
// clock) and evaluated for that device at once.
void Monitor::routeMeter(uint32_t sender, std::span<const uint8_t> packet)
{
    const auto it = m_byAddress.find(sender);
    if (it == m_byAddress.end())
        return;
    MonitorDevice &d = *it->second;
    if (!d.link->online() || !METERIFACE::isValidPacket(packet.data(), packet.size(), d.link->streamNumber()))
        return;
    const int64_t t = now();
    d.meters.add(t, decodeMeterPacket(packet));
    ++d.meterPackets;
    d.link->meterArrived();
    evaluate(d, t);
}

// One time value serves the whole pass, so every device is judged at the same moment.
void Monitor::evaluate()
{
    const int64_t t = now();
    for (auto &d : m_devices)
        evaluate(*d, t);
}

// Builds the alarm inputs from the link and the newest meter reading and lets the device's alarm
// state report changes into the reused m_changes. The preset inputs are set only while an
// expectation is installed. Each change is logged (Warning when raised, Notice when cleared),
// stamped into alarmChanged by kind, and then handed to every observer.
void Monitor::evaluate(MonitorDevice &d, int64_t t)
{
    const MonitorLink &l = *d.link;
    AlarmInputs in;
    in.online = l.online();
    in.refused = l.refused();
    // With the newest packet at 10000 ms, t = 11500 gives 1500 < 2000, fresh; t = 12000 gives
    // 2000, not fresh. A negative latestAt means no packet yet.
    in.metersFresh = d.meters.latestAt() >= 0 && t - d.meters.latestAt() < kMetersFreshMs;
    // The conditions look at the newest packet; the hold times do the smoothing.
    const MeterReading &r = d.meters.latest();
    in.outputDbfs[0] = r.outputDbfs[0];
    in.outputDbfs[1] = r.outputDbfs[1];
    in.inputLocked = r.inputLocked;
    // Reading the live input source only while online keeps a stale value from an earlier link out
    // of the alarm.
    in.digitalInput = l.online() && l.live().getInt(PID_INPUT_SOURCE, 0) == kInputSourceDigital;
    if (m_expectation) {
        in.activePreset = activePresetOf(l).number;
        in.expectedPreset = m_expectation->expectedPreset(d.name, QDateTime::currentDateTimeUtc());
    }
    // m_changes is member scratch; it is cleared here so only this device's changes are reported.
    m_changes.clear();
    d.alarms.evaluate(in, d.limits, t, m_changes);
    for (const AlarmChange &c : m_changes) {
        AlarmEvent e;
        e.device = d.name;
        e.address = d.address;
        e.kind = c.kind;
        e.raised = c.raised;
        e.at = QDateTime::currentDateTimeUtc();
        e.detail = detailOf(d, c.kind, c.raised);
        // Keyed by the alarm kind, so it holds the time of each kind's most recent raise or clear.
        d.alarmChanged[std::size_t(c.kind)] = e.at;
        monLog(c.raised ? MonitorLogLevel::Warning : MonitorLogLevel::Notice,
               QStringLiteral("alarm %1 %2 on %3 (%4) at %5: %6")
                   .arg(alarmName(c.kind), c.raised ? "raised" : "cleared", d.name, d.address,
                        e.at.toString(Qt::ISODateWithMs), e.detail));
        for (MonitorObserver *o : m_observers)
            o->alarmChanged(e);
    }
}

// Builds the human text for an event from the device's limits. For a raised preset mismatch the
// expectation's reason is preferred; when it is empty or there is no expectation, a generic text
// with the active preset number is used.
QString Monitor::detailOf(const MonitorDevice &d, AlarmKind kind, bool raised) const
{
    const AlarmLimits &l = d.limits;
    switch (kind) {
    case AlarmKind::Silence:
        return raised ? QStringLiteral("both outputs below %1 dBFS for %2 s").arg(l.silenceDbfs).arg(l.silenceSeconds)
                      : QStringLiteral("programme back");
    case AlarmKind::Overload:
        return raised ? QStringLiteral("output above %1 dBFS for %2 s").arg(l.overloadDbfs).arg(l.overloadSeconds)
                      : QStringLiteral("outputs below %1 dBFS").arg(l.overloadDbfs);
    case AlarmKind::LinkDown:
        return raised ? QStringLiteral("not online for %1 s").arg(l.linkDownSeconds) : QStringLiteral("online");
    case AlarmKind::LoginRefused:
        return raised ? QStringLiteral("the processor refused the remembered log-in word")
                      : QStringLiteral("log-in accepted");
    case AlarmKind::InputUnlocked:
        return raised ? QStringLiteral("digital input selected and not locked")
                      : QStringLiteral("digital input locked");
    case AlarmKind::PresetMismatch: {
        if (!raised)
            return QStringLiteral("expected preset active");
        const QString reason = m_expectation ? m_expectation->mismatchReason(d.name) : QString();
        return reason.isEmpty()
                   ? QStringLiteral("active preset %1 is not the expected one").arg(activePresetOf(*d.link).number)
                   : reason;
    }
    }
    return {};
}

// sig_changed also fires when the version first becomes known, but only a change in the state or
// the refusal flag against the last reported pair is acted on. "offline" is logged only when
// leaving Online, so retries from Trying or Pending stay quiet. Observers hear first, then the
// device's alarms are evaluated.
void Monitor::linkChanged(MonitorDevice &d)
{
    const tcLinkState s = d.link->state();
    const bool refused = d.link->refused();
    if (s == d.reportedState && refused == d.reportedRefused)
        return;
    const bool wasOnline = d.reportedState == tcLinkState::Online;
    d.reportedState = s;
    d.reportedRefused = refused;
    if (s == tcLinkState::Online)
        monInfo(QStringLiteral("%1 (%2): online").arg(d.name, d.address));
    else if (wasOnline)
        monInfo(QStringLiteral("%1 (%2): offline").arg(d.name, d.address));
    for (MonitorObserver *o : m_observers)
        o->linkChanged(d.name, s, refused);
    evaluate(d, now());
}

// Collects what the link and the device record know into one plain value, taking all timed values
// at `t`.
DeviceSnapshot Monitor::snapshotOf(const MonitorDevice &d, int64_t t) const
{
    const MonitorLink &l = *d.link;
    DeviceSnapshot s;
    s.name = d.name;
    s.address = d.address;
    // A refused log-in shows as "Rejected" through the retries until one is accepted.
    const bool rejected = l.refused() && !l.online();
    // A refused link that is not online is shown as Offline with the rejected flag, so every retry
    // reads the same until a log-in succeeds.
    s.state =
        QString::fromLatin1(linkStatusText(rejected ? tcLinkState::Offline : l.state(), true, rejected).text).trimmed();
    s.up = l.online();
    if (l.versionKnown()) {
        const tcVersionInfo v = l.version();
        s.version = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
    }
    const ActivePreset a = activePresetOf(l);
    s.activePreset = a.number;
    s.presetName = a.name;
    // -1 when no preset is active, otherwise the flag cached by the preset timer.
    s.presetModified = a.number ? d.presetModified : -1;
    // Levels are reported only while online and while the peak window holds a reading younger than
    // its window.
    s.levelsKnown = s.up && d.meters.peak(t, s.levels);
    s.meterPackets = d.meterPackets;
    s.reconnects = l.reconnects();
    s.pingRttSeconds = l.pingRttSeconds();
    s.digitalInput = s.up && l.live().getInt(PID_INPUT_SOURCE, 0) == kInputSourceDigital;
    s.alarms = d.alarms.raisedAll();
    s.alarmChanged = d.alarmChanged;
    return s;
}

std::vector<DeviceSnapshot> Monitor::snapshot() const
{
    std::vector<DeviceSnapshot> v;
    v.reserve(m_devices.size());
    // One time for all devices, so their meter peaks cover the same interval.
    const int64_t t = now();
    for (const auto &d : m_devices)
        v.push_back(snapshotOf(*d, t));
    return v;
}

std::optional<DeviceSnapshot> Monitor::snapshot(const QString &name) const
{
    for (const auto &d : m_devices)
        if (d->name == name)
            return snapshotOf(*d, now());
    return std::nullopt;
}

} // namespace rn38
