/*
 * Assigns IP settings to one processor by answering its boot requests. The constructor builds
 * masked fields and opens and starts a tcBootServer. If the bind fails, showEvent() reports it and
 * closes the dialog. Checking START validates the three addresses, builds a tcBoot::Settings and
 * puts the server into its running state with the fields locked; unchecking sets it idle and
 * unlocks them. The server's thread reports back through queued signals, either counting an
 * answered request or asking the dialog to close. done() and the destructor both stop the server.
 */
#include "tcnetserverdlg.h"

#include <cstring>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

tcNetServerDlg::tcNetServerDlg(QWidget *parent, const Endpoints &endpoints) : QDialog(parent), m_endpoints(endpoints)
{
    setWindowTitle(QStringLiteral("IP Assignment"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // An empty mask leaves the field as free text, which only the name field uses.
    auto edit = [this](const char *name, const QString &mask, const QString &text, const QString &tip) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (!mask.isEmpty())
            e->setInputMask(mask);
        e->setText(text);
        e->setToolTip(tip);
        return e;
    };
    // In this mask each octet needs one digit and allows up to three. Unfilled positions show as
    // spaces, which parseAddress() trims.
    const QString addrMask = QStringLiteral("009.009.009.009; ");
    m_mac = edit("lineEdit_MAC", QStringLiteral("HH:HH:HH:HH:HH:HH; "), QStringLiteral("00:00:00:00:00:00"),
                 QStringLiteral("The MAC address of the audio processor hardware you wish to program. This field "
                                "acts as a filter so only the matching hardware is configured."));
    // The default "192.168.1." leaves the last octet empty, so START is refused until it is typed.
    m_ip = edit("lineEdit_IP", addrMask, QStringLiteral("192.168.1."),
                QStringLiteral("The IP address to assign to the audio processor hardware."));
    m_subnet = edit("lineEdit_SUBNET", addrMask, QStringLiteral("255.255.255.0"),
                    QStringLiteral("The subnet to assign to the audio processor hardware."));
    m_gateway = edit("lineEdit_GATEWAY", addrMask, QStringLiteral("255.255.255.255"),
                     QStringLiteral("The gateway address to assign to the audio processor hardware (255.255.255.255 "
                                    "if none)."));
    m_name = edit("lineEdit_NAME", QString(), QStringLiteral("NoName"),
                  QStringLiteral("The name (max 8 chars) to assign to the audio processor hardware."));

    m_count = new QLCDNumber(this);
    m_count->setObjectName(QStringLiteral("lcd_REQUESTS"));
    m_count->setSegmentStyle(QLCDNumber::Flat);
    m_count->setToolTip(QStringLiteral(
        "This counter increments each time a boot request is received from the specified MAC address. A boot "
        "reply is also sent for each increment, but may require a few retries to be received since it's a UDP "
        "broadcast."));
    m_count->display(0);

    m_start = new QPushButton(QStringLiteral("START"), this);
    m_start->setObjectName(QStringLiteral("pushBtn_START"));
    m_start->setCheckable(true);
    m_start->setAutoDefault(false);
    m_start->setToolTip(QStringLiteral("Boot replies will only be sent while this button is pressed. This "
                                       "prevents accidental assignments with partially filled in fields above."));
    connect(m_start, &QPushButton::toggled, this, &tcNetServerDlg::on_pushBtn_START_toggled);

    auto *filter = new QGroupBox(QStringLiteral("Device Filter:"), this);
    auto *filterForm = new QFormLayout(filter);
    filterForm->addRow(QStringLiteral("MAC Address:"), m_mac);
    auto *settings = new QGroupBox(QStringLiteral("New IP Settings:"), this);
    auto *settingsForm = new QFormLayout(settings);
    settingsForm->addRow(QStringLiteral("IP Address:"), m_ip);
    settingsForm->addRow(QStringLiteral("Subnet:"), m_subnet);
    settingsForm->addRow(QStringLiteral("Gateway:"), m_gateway);
    settingsForm->addRow(QStringLiteral("Name:"), m_name);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Requests:"), this));
    row->addWidget(m_count);
    row->addStretch();
    row->addWidget(m_start);
    auto *top = new QVBoxLayout(this);
    top->addWidget(filter);
    top->addWidget(settings);
    top->addLayout(row);

    // The connections are queued because the server emits from its own thread.
    connect(&m_server, &tcBootServer::sig_up_count, this, &tcNetServerDlg::slot_up_count, Qt::QueuedConnection);
    connect(&m_server, &tcBootServer::sig_shut_me_down, this, &tcNetServerDlg::slot_shut_me_down, Qt::QueuedConnection);

    // When open() fails the server is never started, and isOpen() stays false for showEvent().
    if (m_server.open(m_endpoints.port, m_endpoints.bindAddress)) {
        m_server.setReplyTarget(m_endpoints.replyAddress, m_endpoints.replyPort);
        m_server.start();
    }
}

// This covers a dialog that is destroyed without going through done().
tcNetServerDlg::~tcNetServerDlg() { m_server.stop(); }

void tcNetServerDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The failure box is shown only once. It is deferred so that it appears over the visible
    // dialog and reject() runs after this event returns.
    if (m_server.isOpen() || m_failureShown)
        return;
    m_failureShown = true;
    QTimer::singleShot(0, this, [this] {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Socket bind to UDP port %1 failed.").arg(m_endpoints.port));
        reject();
    });
}

std::optional<tcBoot::Ipv4> tcNetServerDlg::parseAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    tcBoot::Ipv4 out{};
    for (int i = 0; i < 4; ++i) {
        const QString p = parts[i].trimmed();
        bool ok = false;
        const uint v = p.toUInt(&ok, 10);
        if (p.isEmpty() || p.size() > 3 || !ok || v > 255)
            return std::nullopt;
        out[size_t(i)] = uint8_t(v);
    }
    return out;
}

// This never fails. Parts beyond six are ignored and missing ones stay 0. For example, "0A:1B:zz"
// gives 0A 1B 00 00 00 00.
tcBoot::Mac tcNetServerDlg::parseMac(const QString &text)
{
    tcBoot::Mac mac{};
    const QStringList parts = text.split(QLatin1Char(':'));
    for (int i = 0; i < parts.size() && i < int(mac.size()); ++i) {
        bool ok = false;
        const uint v = parts[i].trimmed().toUInt(&ok, 16);
        mac[size_t(i)] = ok && v <= 0xFF ? uint8_t(v) : 0;
    }
    return mac;
}

void tcNetServerDlg::setFieldsEnabled(bool enabled)
{
    for (QLineEdit *e : {m_mac, m_ip, m_subnet, m_gateway, m_name})
        e->setEnabled(enabled);
}

void tcNetServerDlg::on_pushBtn_START_toggled(bool checked)
{
    if (!checked) {
        m_server.setIdle();
        m_start->setText(QStringLiteral("START"));
        setFieldsEnabled(true);
        return;
    }
    // A second checked toggle while the server already runs changes nothing.
    if (m_server.running())
        return;

    // A half-filled address would be assigned as something else (inet_addr gives
    // 255.255.255.255 or reads "010" as octal); refuse to start instead.
    const auto ip = parseAddress(m_ip->text());
    const auto subnet = parseAddress(m_subnet->text());
    const auto gateway = parseAddress(m_gateway->text());
    if (!ip || !subnet || !gateway) {
        // The blocker keeps the unchecking from re-entering this slot with false, which would call
        // setIdle().
        QSignalBlocker block(m_start);
        m_start->setChecked(false);
        QMessageBox::warning(this, QStringLiteral("IP Assignment"),
                             QStringLiteral("The IP address, subnet and gateway must each be four numbers "
                                            "from 0 to 255."));
        return;
    }

    // The counter starts from 0 on each START.
    m_requests = 0;
    m_count->display(0);
    tcBoot::Settings s;
    s.mac = parseMac(m_mac->text());
    s.ipAddress = *ip;
    s.subnet = *subnet;
    s.gateway = *gateway;
    // The name is cut to 8 characters as Latin-1, so the memcpy copies at most 8 bytes. An empty
    // name becomes "NoName".
    QByteArray name = m_name->text().left(8).toLatin1();
    if (name.isEmpty())
        name = "NoName";
    std::memcpy(s.name.data(), name.constData(), size_t(name.size()));
    m_server.setRunning(s);

    m_start->setText(QStringLiteral("STOP"));
    // The fields are locked only after setRunning(), so the settings being sent match what the
    // form shows until STOP.
    setFieldsEnabled(false);
    QMessageBox::information(this, QStringLiteral("Reboot"),
                             QStringLiteral("Please reboot the RN38,\nand wait for \"requests\" to increment."));
}

// Each queued sig_up_count stands for one answered request.
void tcNetServerDlg::slot_up_count() { m_count->display(++m_requests); }

// reject() ends in done(), which stops the server.
void tcNetServerDlg::slot_shut_me_down() { reject(); }

// The server is stopped before the dialog closes, so no reply goes out after it.
void tcNetServerDlg::done(int result)
{
    m_server.stop();
    QDialog::done(result);
}
