// The meter receiver's port and stream number for the window tests; apart from
// test_app.cpp because the receiver's header and the bench's both name the
// packet size.
#include "link/meteriface.h"

uint16_t meterPortOf(const METERIFACE *m) { return m ? m->port() : 0; }
uint8_t meterStreamOf(const METERIFACE *m) { return m ? m->streamNumber() : 0; }
