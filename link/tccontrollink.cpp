/*
 * Bridges the TCP client's callbacks to the codec: bytes go through the frame assembler into the
 * models, and each status change resets the assembler before reaching the events.
 */
#include "tccontrollink.h"

tcControlLink::tcControlLink(const std::string &address, uint16_t port, const tcLinkModels &models)
    : m_models(models), m_assembler(&dispatchToModels, &m_models)
{
    tcQTcpCallbacks cb;
    cb.context = this;
    cb.onData = &tcControlLink::onData;
    cb.onStatus = &tcControlLink::onStatus;
    // Created last, since its callbacks use m_assembler and m_models.
    m_tcp = std::make_unique<tcQTcpClient>(address, port, cb);
}

// Destroyed first, so the receive thread ends before the assembler and models go.
tcControlLink::~tcControlLink() { m_tcp.reset(); }

void tcControlLink::onData(void *context, const uint8_t *bytes, int count)
{
    assembleBytes(static_cast<tcControlLink *>(context)->m_assembler, bytes, count);
}

void tcControlLink::onStatus(void *context, int code)
{
    auto *self = static_cast<tcControlLink *>(context);
    // A frame cut by a reconnection is dropped.
    self->m_assembler.requestReset();
    if (self->m_models.events)
        self->m_models.events->linkStatus(code);
}
