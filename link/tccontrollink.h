#pragma once
// tcControlLink: the control link to one processor, wired end to end: a tcQTcpClient
// whose received bytes go through the frame assembler into the models, and whose status
// changes reset the assembler and reach tcLinkEvents::linkStatus. Owner: the main window,
// only while the link is wanted. Threads: as tcQTcp; sender() is used on the GUI thread.

#include "msgcodec.h"
#include "tcqtcp.h"

#include <memory>
#include <string>

class tcControlLink final
{
public:
    // Starts connecting at once. `models` (and what it points to) must outlive the link.
    tcControlLink(const std::string &address, uint16_t port, const tcLinkModels &models);
    // Ends the receive thread; linkStatus(3) is the last call made.
    ~tcControlLink();
    tcControlLink(const tcControlLink &) = delete;
    tcControlLink &operator=(const tcControlLink &) = delete;

    // Where the builders send (never null while the link exists).
    tcMsgSender *sender() { return m_tcp.get(); }
    tcQTcpClient &transport() { return *m_tcp; }
    bool isConnected() const { return m_tcp->isConnected(); }
    // The processor's IPv4 address, host byte order (for METERIFACE::setProcessorAddress).
    uint32_t address() const { return m_tcp->address(); }

private:
    static void onData(void *context, const uint8_t *bytes, int count);
    static void onStatus(void *context, int code);

    tcLinkModels m_models;
    tcMsgAssembler m_assembler;
    std::unique_ptr<tcQTcpClient> m_tcp;
};
