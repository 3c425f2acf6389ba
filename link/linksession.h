#pragma once
// rn38::LinkSession: the control link to one processor, wired once. The TCP
// transport, the frame assembler feeding the models, the log-in, the ping, the
// meter start and the reconnect rule; no screen. The program, rn38ctl and the
// tests each own one per link, on their "home" thread (one that runs an event
// loop). Threads: frames are decoded and applied on the transport's receive
// thread; the state, the log-in, the meter start and both signals live on the
// home thread. Sessions share nothing, so any number can run in one process.

#include "link/msgcodec.h"
#include "link/tclinkstate.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class tcQTcpClient;

namespace rn38 {

// The link rules, in one place: when to try again, how long a silent link or an
// unanswered log-in may last, and how old the newest meter packet may be before
// the panel shows the meters as stale. Every owner of a link (the program,
// rn38ctl, a fleet monitor) takes these defaults or sets its own; tests shorten
// them. All times in milliseconds.
struct LinkPolicy
{
    // Backoff after failed or dropped attempts: the first wait, doubled after
    // each further failure up to the cap; reset once the link is Online.
    int firstRetryMs = 1000;
    int maxRetryMs = 10000;
    // 0..1: each wait is shortened at random by up to this share of it, so that
    // many links to many processors do not retry in step (0: exact waits).
    double retryJitter = 0.0;
    // Online with a meter stream: neither a control frame nor a meter packet for
    // this long (three ping periods) counts as a lost link. 0: never.
    int silenceMs = 6000;
    // A LOGIN unanswered for this long closes the link, to be retried with the
    // backoff. 0: wait for ever.
    int loginTimeoutMs = 10000;
    // The panel greys its meters and spectrum when the newest meter packet is
    // older than this.
    int meterGapMs = 1000;

    // The wait before the next attempt after `failures` attempts that failed or
    // dropped since the link was last Online (0: the first attempt, at once).
    // Any thread.
    int retryDelayMs(int failures) const;
};

// METER_START's announcement: where the processor streams the meters.
struct MeterTarget
{
    uint16_t udpPort = 0;
    uint8_t streamNumber = 0;
};

struct LinkSessionOptions
{
    std::string address; // dotted IPv4
    uint16_t port = kControlPort;
    // Where the handlers write. `models.events` also hears every raw transport
    // status (linkStatus, receive thread) and every log-in answer.
    tcLinkModels models;
    // The log-in made each time the link comes up, asked on the home thread:
    // the password word to send, or nullopt for no log-in this time. Without
    // the function the owner logs in itself (logIn()).
    std::function<std::optional<uint32_t>()> loginWord;
    // Online as soon as the link is up, without a log-in (DEVICE/forceconnect).
    bool skipLogin = false;
    // Asked on the home thread once the log-in is accepted: METER_START goes to
    // this port with this stream number. Without it, or nullopt, no METER_START.
    std::function<std::optional<MeterTarget>()> meterTarget;
    int pingMs = 2000; // PING while connected; 0: none
    // Receive thread: every complete frame, after it has been applied.
    std::function<void(std::span<const uint8_t>)> frameTap;
    LinkPolicy policy;
};

class LinkSession final : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Trying,   // a connection attempt runs
        Pending,  // the link is up, the log-in not (yet) accepted
        Online,   // the log-in was accepted (or skipped)
        Offline,  // the link closed, an attempt failed, or the session ended
        Rejected, // the processor refused the log-in word
    };
    Q_ENUM(State)

    // Starts connecting at once.
    explicit LinkSession(LinkSessionOptions options, QObject *parent = nullptr);
    // Ends the transport's thread; its last report gives sig_state(Offline)
    // from inside the destructor (receivers that must not run there queue it).
    ~LinkSession() override;
    LinkSession(const LinkSession &) = delete;
    LinkSession &operator=(const LinkSession &) = delete;

    // Home thread.
    State state() const { return m_state; }
    // Sends LOGIN with `word`; the state becomes Pending until the answer. False
    // when the link could not take the message.
    bool logIn(uint32_t word);
    // Where builders send (never null while the session exists). Any thread.
    tcMsgSender *sender();
    tcQTcpClient &transport() { return *m_tcp; }
    bool isConnected() const;
    // The processor's IPv4 address, host byte order (0 for text that is no address).
    uint32_t address() const;
    const LinkPolicy &policy() const { return m_options.policy; }
    // Thread safe. Attempts that failed or dropped since the link was last Online.
    int failures() const { return m_failures.load(); }
    // Thread safe. A meter packet of this link's stream arrived: the link is
    // alive (the silence watchdog counts it like a control frame).
    void noteMeterPacket();

Q_SIGNALS:
    // Home thread, once per transport report and per log-in answer, in the
    // order they were made; a repeated state is reported again. The session acts
    // on the next report (a log-in, say) only after this one's direct receivers
    // have returned, so an owner that must be done with a report before that
    // connects directly. Never delete the session from a direct receiver.
    void sig_state(rn38::LinkSession::State state);
    // Home thread: the processor's LOGIN answer (2 accepted, 3 refused).
    void sig_login_result(int result);

private:
    static void onData(void *context, const uint8_t *bytes, int count);
    static void onStatus(void *context, int code);
    static int onRetryDelay(void *context);
    static void onFrame(void *context, std::span<const uint8_t> frame);

    void statusArrived(int code);        // home thread
    void loginAnswered(uint16_t result); // home thread
    void accept();                       // home thread: METER_START, then Online
    void enter(State s);
    void stopWatch();                     // home thread: no log-in or silence timing
    void dropSilentLink(const char *why); // home thread: closes; the reconnect follows
    static int64_t nowMs();

    const LinkSessionOptions m_options;
    tcMsgAssembler m_assembler;
    QTimer m_ping;
    QTimer m_loginTimer;                     // single shot: a LOGIN that stays unanswered
    QTimer m_silenceTimer;                   // while Online with meters: looks at m_lastTrafficMs
    std::atomic<int64_t> m_lastTrafficMs{0}; // steady clock; last frame or meter packet
    State m_state = State::Trying;
    std::atomic<int> m_failures{0}; // attempts that failed or dropped since the last Online
    std::atomic<bool> m_destroying{false};
    // Last member: its thread ends first, while everything it touches exists.
    std::unique_ptr<tcQTcpClient> m_tcp;
};

} // namespace rn38
