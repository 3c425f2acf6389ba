// Empty meter and graph rows, linked only while the meter and graph sources
// are not part of the library: those elements are then ignored.
#include "skin_grammar.h"

namespace {
const tcSkinElementTable kNone{};
}

const tcSkinElementTable &meterElementRows() { return kNone; }
const tcSkinElementTable &apGraphElementRows() { return kNone; }
const tcSkinElementTable &dynGraphElementRows() { return kNone; }
tcSkinObjectFactory meterFactory() { return nullptr; }
tcSkinObjectFactory apGraphFactory() { return nullptr; }
tcSkinObjectFactory dynGraphFactory() { return nullptr; }
