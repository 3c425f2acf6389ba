/*
 * Turns the --host text into an IPv4 address. dottedIPv4 rewrites a literal address in its plain
 * form, and looksLikeAddress marks digit-and-dot text that is never sent to the resolver.
 * lookUpIPv4 starts an asynchronous Qt host lookup and waits for it in a local event loop, which
 * ends on the answer, on a single-shot timer set to the deadline, or on interruption.
 */
#include "ctlhost.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>

std::optional<QString> dottedIPv4(const QString &text)
{
    const QStringList parts = text.trimmed().split('.');
    if (parts.size() != 4)
        return std::nullopt;
    QStringList out;
    for (const QString &part : parts) {
        bool ok = false;
        const uint v = part.toUInt(&ok, 10);
        if (!ok || part.isEmpty() || part.size() > 3 || v > 255)
            return std::nullopt;
        out << QString::number(v);
    }
    return out.join('.');
}

bool looksLikeAddress(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9.]+$"));
    return re.match(text.trimmed()).hasMatch();
}

tcCtlLookup lookUpIPv4(const QString &name, QDeadlineTimer deadline, const std::function<bool()> &interrupted,
                       QString *address, QString *error)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool answered = false;
    QHostInfo info;
    const int id = QHostInfo::lookupHost(name.trimmed(), &loop, [&](const QHostInfo &result) {
        info = result;
        answered = true;
        loop.quit();
    });
    // answered is tested first, so a result delivered while lookupHost was still running is not
    // waited for again.
    if (!answered && !deadline.hasExpired() && !(interrupted && interrupted())) {
        // The timer ends the wait at the deadline, and its interval is never below 1 ms.
        timer.start(std::max<qint64>(1, deadline.remainingTime()));
        loop.exec();
    }
    if (!answered) {
        QHostInfo::abortHostLookup(id);
        // When no answer came, interrupted is asked again, and an interruption is reported in
        // preference to a timeout.
        return interrupted && interrupted() ? tcCtlLookup::Interrupted : tcCtlLookup::Timeout;
    }
    if (info.error() != QHostInfo::NoError) {
        if (error)
            *error = info.errorString();
        return tcCtlLookup::NotFound;
    }
    // Only the first IPv4 address in the order the resolver gave is used. A name with no IPv4
    // address ends NotFound with "no IPv4 address".
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            if (address)
                *address = a.toString();
            return tcCtlLookup::Ok;
        }
    }
    if (error)
        *error = QStringLiteral("no IPv4 address");
    return tcCtlLookup::NotFound;
}
