// tcNetServerDlg ("IP Assignment"): answers the boot requests of one processor, chosen by
// its MAC address, with new IP settings while START is pressed. Modal, opened by the main
// window; GUI thread. Its tcBootServer's thread receives the requests and reports each
// answered one through a queued sig_up_count.
#pragma once

#include <optional>

#include <QDialog>

#include "link/tcbootpacket.h"
#include "link/tcbootserver.h"

class QLCDNumber;
class QLineEdit;
class QPushButton;

// Where the boot server listens and where its replies go; tests use loopback.
struct tcNetServerEndpoints
{
    uint16_t port = tcBoot::kPort;
    QString bindAddress; // empty: all local addresses
    QString replyAddress = QStringLiteral("255.255.255.255");
    uint16_t replyPort = tcBoot::kPort;
};

class tcNetServerDlg final : public QDialog
{
    Q_OBJECT
public:
    using Endpoints = tcNetServerEndpoints;

    explicit tcNetServerDlg(QWidget *parent = nullptr, const Endpoints &endpoints = Endpoints());
    ~tcNetServerDlg() override;

    bool isBound() const { return m_server.isOpen(); }
    uint16_t localPort() const { return m_server.localPort(); }
    bool running() const { return m_server.running(); }
    int requests() const { return m_requests; }

    // Dotted decimal text to four octets (leading zeros are decimal); nullopt unless it is
    // exactly four numbers from 0 to 255.
    static std::optional<tcBoot::Ipv4> parseAddress(const QString &text);
    // "HH:HH:..." to up to six bytes; missing or unreadable ones are 0.
    static tcBoot::Mac parseMac(const QString &text);

public slots:
    void slot_up_count();
    void slot_shut_me_down();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_pushBtn_START_toggled(bool checked);

private:
    void setFieldsEnabled(bool enabled);

    tcBootServer m_server;
    Endpoints m_endpoints;
    int m_requests = 0;
    bool m_failureShown = false;

    QLineEdit *m_mac = nullptr;
    QLineEdit *m_ip = nullptr;
    QLineEdit *m_subnet = nullptr;
    QLineEdit *m_gateway = nullptr;
    QLineEdit *m_name = nullptr;
    QLCDNumber *m_count = nullptr;
    QPushButton *m_start = nullptr;
};
