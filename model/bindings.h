// Binding tables of the processor screen: for each of the ten control groups, every skin
// object it binds (id text, expected object kind, tag) and what stands behind it (a
// parameter of the live map, a system value of the global map, or nothing).
// Pure read-only data, no Qt; safe to read from any thread. The control groups bind by
// walking these tables and the skin checks use them to verify that a skin covers them.
#pragma once

#include <cstdint>
#include <span>

// Object kinds as the skin toolkit numbers them.
enum tcBindKind : uint8_t {
    BK_BUTTON = 3,
    BK_LAMP = 4,
    BK_CHECKBOX = 5,
    BK_DISPLAY = 6,
    BK_KNOB = 7,
    BK_SLIDER = 8,
    BK_COMBO = 9,
    BK_LISTBOX = 10,
    BK_RADIOGROUP = 11,
    BK_RADIOITEM = 12,
    BK_METER = 13,
    BK_APGRAPH = 14,
    BK_DYNGRAPH = 15,
    BK_LABEL = 16,
    BK_IMAGE = 17,
};

enum class tcBindTarget : uint8_t {
    None,   // behaviour of its own (signals, block selection, options) or decoration
    Param,  // parameter `id` of the live parameter map, on the edited channel
    Global, // system value `id` of the global map
};

// One bound object. For a radio item, target and id are those of its group and `value` is
// what the item stands for. Other uses of `value`: the block a FLOW button selects, the
// graph source/curve/view bit of a GRAPH button, the step of a delay knob in tenths of a
// millisecond, the sample-rate code (bit 0 SAMPRATE, bit 1 AUTORATE) of a sample-rate item.
struct tcBinding
{
    uint32_t tag;
    const char *objectId;
    uint8_t kind;
    tcBindTarget target;
    uint16_t id;
    int32_t value;
};

// The ten groups in creation order.
enum class tcGroupId : uint8_t {
    Main,
    Input,
    Filter,
    Expander,
    DeEsser,
    Parametric,
    Compressor,
    MBLimiter,
    Output,
    System,
};
inline constexpr int kGroupCount = 10;

struct tcGroupBindings
{
    tcGroupId group;
    const char *name;      // "main", "input", ... (diagnostics only)
    const char *className; // "tcControlGroupMain", ...
    int blockNumber;       // which block's curve the spectrum graph draws
    std::span<const tcBinding> bindings;
};

// All groups, in creation order (index = tcGroupId).
std::span<const tcGroupBindings> allGroupBindings();
const tcGroupBindings &groupBindings(tcGroupId group);

// The binding of `tag` in `group`, or nullptr.
const tcBinding *findBinding(tcGroupId group, uint32_t tag);
// The first binding in `group` of the given kind bound to `target`/`id`, or nullptr.
const tcBinding *findBindingFor(tcGroupId group, tcBindTarget target, uint16_t id, uint8_t kind);
// Whether an object of `kind` found under the binding's id serves it. The groups bind
// every object found by its id and install the callback of its own kind; it works as
// the binding means when the kinds agree, when a knob and a slider stand for each other,
// or when the binding is decoration (a block's background or label) that is only drawn.
bool bindingKindFits(const tcBinding &b, int kind);
// The knob paired with a display (same target and id), or nullptr when there is none.
const tcBinding *knobForDisplay(tcGroupId group, uint32_t displayTag);
