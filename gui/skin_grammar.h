// The skin grammar as data: contexts, their element rows, each element's
// handler and attribute setter table. Used by tcBenchMaster's loader on the
// GUI thread while a skin loads. Meter and graph rows come from the meter and
// graph sources (skin_grammar_gfx.cpp) through the functions declared below.
#pragma once

#include <span>

class tcBenchMaster;
class tcGuiObject;

// Context codes of the parse stack.
enum tcSkinContext : int {
    SKIN_CTX_IGNORED = -1,
    SKIN_CTX_DOCUMENT = 0,
    SKIN_CTX_LEAF = 1, // an element that admits no children
    SKIN_CTX_SKIN = 3,
    SKIN_CTX_SCREEN = 8,
    SKIN_CTX_BUTTON = 10,
    SKIN_CTX_LAMP = 11,
    SKIN_CTX_CHECKBOX = 12,
    SKIN_CTX_DISPLAY = 13,
    SKIN_CTX_KNOB = 14,
    SKIN_CTX_SLIDER = 15,
    SKIN_CTX_COMBO = 16,
    SKIN_CTX_LISTBOX = 17,
    SKIN_CTX_RADIOGROUP = 18,
    SKIN_CTX_METER = 19,
    SKIN_CTX_APGRAPH = 20,
    SKIN_CTX_DYNGRAPH = 21,
    SKIN_CTX_LABEL = 22,
    SKIN_CTX_IMAGE = 23,
};

// One entry of the parse stack.
struct tcSkinStackEntry
{
    int context = SKIN_CTX_IGNORED;
    void *object = nullptr; // what this element's attributes and children modify
    int spare = 0;
};

// Applies one attribute value to entry.object.
using tcSkinSetter = void (*)(tcBenchMaster &m, tcSkinStackEntry &entry, const char *value);

struct tcSkinAttr
{
    const char *name;
    tcSkinSetter set;
};
using tcSkinAttrTable = std::span<const tcSkinAttr>;

// Creates or finds what the element defines and sets entry.context and
// entry.object (entry arrives preset to SKIN_CTX_LEAF, no object). Leaving
// entry.context at SKIN_CTX_IGNORED ignores the element and its subtree.
// attrs: expat's name/value pairs, null terminated.
using tcSkinHandler = void (*)(tcBenchMaster &m, const tcSkinStackEntry &parent, tcSkinStackEntry &entry,
                               const char *element, const char **attrs);

struct tcSkinElement
{
    const char *name;
    tcSkinHandler handler;
    tcSkinAttrTable attrs;
};
using tcSkinElementTable = std::span<const tcSkinElement>;

// Creates a default object of a kind contributed from another source file;
// the master appends it to its list.
using tcSkinObjectFactory = tcGuiObject *(*)(tcBenchMaster &owner, const char *id, int index);

// --- Rows contributed by the meter and graph sources -------------------------
// Sub-elements of "meter", "ap_graph" and "dyngraph" and the factories of
// their objects. Until those sources are linked, empty fallbacks are used and
// those elements are ignored.
const tcSkinElementTable &meterElementRows();
const tcSkinElementTable &apGraphElementRows();
const tcSkinElementTable &dynGraphElementRows();
tcSkinObjectFactory meterFactory();
tcSkinObjectFactory apGraphFactory();
tcSkinObjectFactory dynGraphFactory();

// --- Building blocks shared by every element table ---------------------------
namespace skin {
// Handler of a sub-element that modifies its parent's object (context LEAF).
void subElement(tcBenchMaster &m, const tcSkinStackEntry &parent, tcSkinStackEntry &entry, const char *element,
                const char **attrs);
// The last "id" attribute, or "" when none.
const char *idAttr(const char **attrs);

// Value grammars (all report through the master with the current line).
bool flagZero(const char *v);   // false exactly when "0"
bool flagNumber(const char *v); // decimal value non-zero
int plainNumber(const char *v); // decimal

// Setters on tcGuiObject fields, usable in any object's attribute table.
void setX(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setY(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setW(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setH(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setTextValue(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setTextX(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setTextY(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setTextColor(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setFont(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setAlign(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setFg(tcBenchMaster &, tcSkinStackEntry &, const char *);
void setBg(tcBenchMaster &, tcSkinStackEntry &, const char *);
} // namespace skin
