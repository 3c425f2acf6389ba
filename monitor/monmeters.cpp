#include "monmeters.h"

#include "link/meteriface.h"

#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

tcMeterReading decodeMeterPacket(std::span<const uint8_t> p)
{
    tcMeterReading r;
    if (p.size() < kMeterPacketSize)
        return r;
    r.inputDbfs = {levelDbfs(p[20]), levelDbfs(p[22])};
    r.outputDbfs = {levelDbfs(p[44]), levelDbfs(p[46])};
    for (std::size_t i = 0; i < kGainStages.size(); ++i)
        r.gainReductionDb[i] = gainReductionDb(p[kGainStages[i].offset]);
    r.inputLocked = p[548] != 0;
    r.sampleRateHz = p[549] == 0 ? 44100 : p[549] == 1 ? 48000 : 0;
    return r;
}

void tcPeakWindow::add(int64_t nowMs, const tcMeterReading &r)
{
    m_ring[std::size_t(m_next)] = r;
    m_at[std::size_t(m_next)] = nowMs;
    m_next = (m_next + 1) % kSize;
}

bool tcPeakWindow::peak(int64_t nowMs, tcMeterReading &out) const
{
    bool any = false;
    for (int i = 0; i < kSize; ++i) {
        const int64_t at = m_at[std::size_t(i)];
        if (at < 0 || nowMs - at >= kWindowMs)
            continue;
        const tcMeterReading &r = m_ring[std::size_t(i)];
        if (!any) {
            out = r;
            any = true;
            continue;
        }
        for (std::size_t c = 0; c < 2; ++c) {
            out.inputDbfs[c] = std::max(out.inputDbfs[c], r.inputDbfs[c]);
            out.outputDbfs[c] = std::max(out.outputDbfs[c], r.outputDbfs[c]);
        }
        for (std::size_t g = 0; g < r.gainReductionDb.size(); ++g)
            out.gainReductionDb[g] = std::max(out.gainReductionDb[g], r.gainReductionDb[g]);
    }
    if (any) {
        out.inputLocked = latest().inputLocked;
        out.sampleRateHz = latest().sampleRateHz;
    }
    return any;
}

tcMeterHub::tcMeterHub(Route route, QObject *parent) : QObject(parent), m_route(std::move(route)) {}

tcMeterHub::~tcMeterHub() = default;

bool tcMeterHub::bind(int port)
{
    delete m_socket;
    m_socket = new QUdpSocket(this);
    const int first = port < 0 ? 60001 : port;
    const int tries = port < 0 ? 10 : 1;
    for (int i = 0; i < tries; ++i) {
        if (m_socket->bind(QHostAddress::AnyIPv4, quint16(first + i))) {
            m_port = m_socket->localPort();
            // Room for a burst of the whole fleet between two reads.
            m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
            connect(m_socket, &QUdpSocket::readyRead, this, &tcMeterHub::readAll);
            return true;
        }
    }
    m_port = 0;
    return false;
}

void tcMeterHub::readAll()
{
    // One byte more than a packet, so that a longer datagram shows its size.
    std::array<uint8_t, kMeterPacketSize + 1> buf;
    QHostAddress sender;
    while (m_socket->hasPendingDatagrams()) {
        const qint64 n = m_socket->readDatagram(reinterpret_cast<char *>(buf.data()), qint64(buf.size()), &sender);
        if (n != qint64(kMeterPacketSize)) {
            ++m_dropped;
            continue;
        }
        bool ok = false;
        const uint32_t from = sender.toIPv4Address(&ok);
        if (ok)
            m_route(from, std::span<const uint8_t>(buf.data(), kMeterPacketSize));
    }
}
