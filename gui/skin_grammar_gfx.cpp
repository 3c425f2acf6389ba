// Skin grammar rows of "meter", "ap_graph" and "dyngraph": their
// sub-elements, attribute setters and object factories.
#include "skin_grammar.h"

#include "gui_apgraph.h"
#include "gui_dyngraph.h"
#include "gui_meter.h"
#include "tcbench.h"

#include <array>

using namespace skin;

namespace {

// Casts through tcGuiObject, so entry.object must hold a tcGuiObject pointer to an object that
// really is a T; the cast is not checked.
template <typename T>
T *as(tcSkinStackEntry &e)
{
    return static_cast<T *>(static_cast<tcGuiObject *>(e.object));
}

// ---- meter -------------------------------------------------------------------

// Meter coordinate setters: Field selects the per-channel array, Ch the
// channel (-1 both channels).
enum MeterField { BAR_X, BAR_Y, LAMP_X, LAMP_Y };

// F and Ch are fixed per table row, so each attribute gets its own instantiation; the value goes
// through eval_int, so offset names and sums work. A negative Ch fills every channel: "bary" set
// to "12" writes 12 to both bar y entries.
template <MeterField F, int Ch>
void setMeterCoord(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    tcGuiMeter *o = as<tcGuiMeter>(e);
    // The chained conditional binds a reference, so all four per-channel arrays need the same
    // type.
    auto &arr = F == BAR_X ? o->m_bar_x : F == BAR_Y ? o->m_bar_y : F == LAMP_X ? o->m_lamp_x : o->m_lamp_y;
    const int value = m.eval_int(v);
    if (Ch < 0)
        arr.fill(value);
    else
        arr[Ch] = value;
}

// The three bitmap setters resolve through eval_image, which reuses an image object of that id or
// creates and appends a new one.
void setMeterBg(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    as<tcGuiMeter>(e)->m_bg_image = m.eval_image(v);
}
void setMeterBar(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    as<tcGuiMeter>(e)->m_bar_image = m.eval_image(v);
}
void setMeterOvr(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    as<tcGuiMeter>(e)->m_lamp_image = m.eval_image(v);
}

// A negative style means the word was not recognised; the meter then keeps its previous style.
void setMeterStyle(tcBenchMaster &, tcSkinStackEntry &e, const char *v)
{
    const int style = tcGuiMeter::style_from_word(v);
    if (style >= 0)
        as<tcGuiMeter>(e)->m_style = style;
}
void setMeterClip(tcBenchMaster &, tcSkinStackEntry &e, const char *v) { as<tcGuiMeter>(e)->m_clip = flagNumber(v); }
// Only "1" gives a single channel; any other number, including "0" or "3", gives two.
void setMeterChannels(tcBenchMaster &, tcSkinStackEntry &e, const char *v)
{
    as<tcGuiMeter>(e)->m_channels = plainNumber(v) == 1 ? 1 : 2;
}
void setMeterVertical(tcBenchMaster &, tcSkinStackEntry &e, const char *v)
{
    as<tcGuiMeter>(e)->m_vertical = flagNumber(v);
}

// Table order is the order attributes apply: bary and ovry after the
// per-channel y values.
constexpr tcSkinAttr kMeterPosition[] = {
    {"x", setX},
    {"y", setY},
    {"barlx", setMeterCoord<BAR_X, 0>},
    {"barrx", setMeterCoord<BAR_X, 1>},
    {"barly", setMeterCoord<BAR_Y, 0>},
    {"barry", setMeterCoord<BAR_Y, 1>},
    {"ovrlx", setMeterCoord<LAMP_X, 0>},
    {"ovrrx", setMeterCoord<LAMP_X, 1>},
    {"ovrly", setMeterCoord<LAMP_Y, 0>},
    {"ovrry", setMeterCoord<LAMP_Y, 1>},
    {"bary", setMeterCoord<BAR_Y, -1>},
    {"ovry", setMeterCoord<LAMP_Y, -1>},
};
// Unlike the position rows, x and y here move the meter's text, not the object.
constexpr tcSkinAttr kMeterText[] = {{"x", setTextX}, {"y", setTextY}, {"color", setTextColor}};
constexpr tcSkinAttr kMeterBitmap[] = {{"bg", setMeterBg}, {"bar", setMeterBar}, {"ovr", setMeterOvr}};
constexpr tcSkinAttr kMeterType[] = {
    {"style", setMeterStyle}, {"clip", setMeterClip}, {"channels", setMeterChannels}, {"vertical", setMeterVertical}};

// Every sub-element uses subElement, so it adds no object of its own and its attributes apply to
// the enclosing meter.
constexpr tcSkinElement kMeterRowsData[] = {
    {"position", subElement, kMeterPosition},
    {"text", subElement, kMeterText},
    {"bitmap", subElement, kMeterBitmap},
    {"type", subElement, kMeterType},
};

// ---- graphs ------------------------------------------------------------------

template <uint32_t tcGuiGraph::*Field>
void setGraphColor(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    // Field is a member of the shared graph base, so the ap_graph and dyngraph color tables both
    // use these setters; the object must be reachable as a tcGuiGraph. eval_color accepts a named
    // color or a hex value.
    as<tcGuiGraph>(e)->*Field = m.eval_color(v);
}

// ap_graph placements: "position1" .. "position9".
template <int N, char C>
void setPlacement(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    // N is zero based: "position1" passes 0. Any C other than 'x', 'y' or 'w' selects the height
    // setter.
    tcGuiApGraph *o = as<tcGuiApGraph>(e);
    const int value = m.eval_int(v);
    if constexpr (C == 'x')
        o->set_placement_x(N, value);
    else if constexpr (C == 'y')
        o->set_placement_y(N, value);
    else if constexpr (C == 'w')
        o->set_placement_w(N, value);
    else
        o->set_placement_h(N, value);
}

template <int N>
struct PlacementAttrs
{
    // One static table per N gives each placement row a span over storage that lives for the whole
    // program.
    static constexpr tcSkinAttr rows[] = {{"x", setPlacement<N, 'x'>},
                                          {"y", setPlacement<N, 'y'>},
                                          {"w", setPlacement<N, 'w'>},
                                          {"h", setPlacement<N, 'h'>}};
};

void setApAudio(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    as<tcGuiApGraph>(e)->m_audio = m.eval_color(v);
}

constexpr tcSkinAttr kApColor[] = {
    {"plot_bg", setGraphColor<&tcGuiGraph::m_plot_bg>},       {"gutter_fg", setGraphColor<&tcGuiGraph::m_gutter_fg>},
    {"gutter_bg", setGraphColor<&tcGuiGraph::m_gutter_bg>},   {"axis_major", setGraphColor<&tcGuiGraph::m_axis_major>},
    {"axis_minor", setGraphColor<&tcGuiGraph::m_axis_minor>}, {"audio", setApAudio},
};

// Each positionK row maps to placement K-1 of the same ap_graph object.
constexpr tcSkinElement kApRowsData[] = {
    {"position1", subElement, PlacementAttrs<0>::rows}, {"position2", subElement, PlacementAttrs<1>::rows},
    {"position3", subElement, PlacementAttrs<2>::rows}, {"position4", subElement, PlacementAttrs<3>::rows},
    {"position5", subElement, PlacementAttrs<4>::rows}, {"position6", subElement, PlacementAttrs<5>::rows},
    {"position7", subElement, PlacementAttrs<6>::rows}, {"position8", subElement, PlacementAttrs<7>::rows},
    {"position9", subElement, PlacementAttrs<8>::rows}, {"color", subElement, kApColor},
};

template <int C>
void setCurveColor(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    // C is zero based: "curve_1" writes entry 0, "curve_5" entry 4.
    as<tcGuiDynGraph>(e)->m_curve_color[C] = m.eval_color(v);
}

// Unlike ap_graph placements, a dyngraph's position sets the object's own bounds.
constexpr tcSkinAttr kDynPosition[] = {{"x", setX}, {"y", setY}, {"w", setW}, {"h", setH}};
constexpr tcSkinAttr kDynColor[] = {
    {"plot_bg", setGraphColor<&tcGuiGraph::m_plot_bg>},
    {"gutter_fg", setGraphColor<&tcGuiGraph::m_gutter_fg>},
    {"gutter_bg", setGraphColor<&tcGuiGraph::m_gutter_bg>},
    {"axis_major", setGraphColor<&tcGuiGraph::m_axis_major>},
    {"axis_minor", setGraphColor<&tcGuiGraph::m_axis_minor>},
    {"curve_1", setCurveColor<0>},
    {"curve_2", setCurveColor<1>},
    {"curve_3", setCurveColor<2>},
    {"curve_4", setCurveColor<3>},
    {"curve_5", setCurveColor<4>},
};

constexpr tcSkinElement kDynRowsData[] = {
    {"position", subElement, kDynPosition},
    {"color", subElement, kDynColor},
};

// Returns a raw pointer; under the factory contract the master takes it into its object list.
template <typename T>
tcGuiObject *make(tcBenchMaster &m, const char *id, int index)
{
    return new T(&m, id, index);
}

// These spans and the arrays they view live at namespace scope, so the references returned below
// stay valid for the whole program.
const tcSkinElementTable kMeterRows{kMeterRowsData};
const tcSkinElementTable kApRows{kApRowsData};
const tcSkinElementTable kDynRows{kDynRowsData};

} // namespace

const tcSkinElementTable &meterElementRows() { return kMeterRows; }
const tcSkinElementTable &apGraphElementRows() { return kApRows; }
const tcSkinElementTable &dynGraphElementRows() { return kDynRows; }
// Unlike the fallback rows, these factories are never null.
tcSkinObjectFactory meterFactory() { return &make<tcGuiMeter>; }
tcSkinObjectFactory apGraphFactory() { return &make<tcGuiApGraph>; }
tcSkinObjectFactory dynGraphFactory() { return &make<tcGuiDynGraph>; }
