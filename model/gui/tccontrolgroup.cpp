// Control group base: binding, raw values, typed display entry and refresh routing.
#include "tccontrolgroup.h"

#include "tcgfx.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "tcpx7bench.h"

#include "gui/gui_apgraph.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_display.h"
#include "gui/gui_dyngraph.h"
#include "gui/gui_image.h"
#include "gui/gui_knob.h"
#include "gui/gui_lamp.h"
#include "gui/gui_meter.h"
#include "gui/gui_radio.h"
#include "gui/gui_slider.h"

#include <QPainter>
#include <QRegularExpression>

// The binding tables name object kinds with the toolkit's numbers and the groups
// compare them as integers: the two lists must agree row by row.
static_assert(int(BK_BUTTON) == GUI_KIND_BUTTON && int(BK_LAMP) == GUI_KIND_LAMP
                  && int(BK_CHECKBOX) == GUI_KIND_CHECKBOX && int(BK_DISPLAY) == GUI_KIND_DISPLAY
                  && int(BK_KNOB) == GUI_KIND_KNOB && int(BK_SLIDER) == GUI_KIND_SLIDER
                  && int(BK_COMBO) == GUI_KIND_COMBO && int(BK_LISTBOX) == GUI_KIND_LISTBOX
                  && int(BK_RADIOGROUP) == GUI_KIND_RADIOGROUP && int(BK_RADIOITEM) == GUI_KIND_RADIOITEM
                  && int(BK_METER) == GUI_KIND_METER && int(BK_APGRAPH) == GUI_KIND_APGRAPH
                  && int(BK_DYNGRAPH) == GUI_KIND_DYNGRAPH && int(BK_LABEL) == GUI_KIND_LABEL
                  && int(BK_IMAGE) == GUI_KIND_IMAGE,
              "binding kinds and toolkit kinds differ");

namespace {

// Plain callbacks installed on the objects; the context is the group.
void cbButton(void *ctx, int tag)
{
    // The destructor clears the context of the objects, so a callback that comes after that does
    // nothing.
    if (ctx)
        static_cast<tcControlGroup *>(ctx)->onButton(tag);
}
void cbValue(void *ctx, int tag, int value)
{
    if (ctx)
        static_cast<tcControlGroup *>(ctx)->onValue(tag, value);
}
void cbCheck(void *ctx, int tag, int state)
{
    if (ctx)
        static_cast<tcControlGroup *>(ctx)->onCheck(tag, state);
}
void cbRadio(void *ctx, int tag, int item)
{
    if (ctx)
        static_cast<tcControlGroup *>(ctx)->onRadio(tag, item);
}
void cbText(void *ctx, int tag, const char *text)
{
    if (ctx)
        static_cast<tcControlGroup *>(ctx)->onText(tag, text);
}
// describeEntry is const, so this cast keeps the const.
void cbEntry(void *ctx, int tag, const char *text, tcGuiEntryInfo &out)
{
    if (ctx)
        static_cast<const tcControlGroup *>(ctx)->describeEntry(tag, text, out);
}
void cbEdit(void *ctx, int tag)
{
    if (ctx)
        static_cast<tcControlGroup *>(ctx)->onEditRequest(tag);
}

// The decimal number at the start of a text ("-12.5dB" gives -12.5); a text that does not
// start with one gives 0. Only [sign] digits [. digits] is read: no exponents, no "nan".
double leadingNumber(const char *text)
{
    // Reads an optional sign, then digits, then a fraction: "+3.25x" gives 3.25, while "-" or "."
    // alone give 0.
    if (!text)
        return 0.0;
    const char *p = text;
    double sign = 1.0;
    if (*p == '-' || *p == '+')
        sign = *p++ == '-' ? -1.0 : 1.0;
    double v = 0.0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        v = v * 10.0 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        // Each fraction digit is weighted by a scale that drops by ten: "0.25" gives 0.2 + 0.05.
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true, scale *= 0.1)
            v += (*p - '0') * scale;
    }
    // A text with no digits gives 0 whatever its sign, and a value above 1e9 is capped to ±1e9.
    if (!digits || v > 1e9)
        return digits ? sign * 1e9 : 0.0;
    return sign * v;
}

} // namespace

tcControlGroup::tcControlGroup(tcPX7Bench *bench, tcGroupId group)
    : m_bench(bench), m_group(group), m_blockNumber(groupBindings(group).blockNumber)
{
    // One record is made for each table row, in table order, even when the skin lacks the object;
    // the object is then left null. This keeps m_records the same size as the table.
    const auto &table = groupBindings(group).bindings;
    m_records.reserve(table.size());
    for (const tcBinding &b : table) {
        Record r{&b, nullptr};
        tcGuiObject *o = bench->find_object(b.objectId);
        // Every object found by its id is bound, whatever its kind, and gets the
        // callback of its own kind: a block's label made as an image is still
        // drawn with its block. Typed lookups return none for another kind.
        if (o) {
            r.object = o;
            // Gives the object this group as its context, together with the row's tag; the switch
            // then installs the callback of the object's kind.
            o->bind(this, int(b.tag));
            switch (o->kind()) {
            case GUI_KIND_BUTTON: {
                auto *btn = static_cast<tcGuiButton *>(o);
                btn->m_click = cbButton;
                // Only the click callback reaches the group; the press hook is cleared.
                btn->m_press_event = nullptr;
                break;
            }
            case GUI_KIND_CHECKBOX: static_cast<tcGuiCheckBox *>(o)->m_change = cbCheck; break;
            // A display gets three callbacks: typed text, double click and the entry description
            // used while typing.
            case GUI_KIND_DISPLAY: {
                auto *d = static_cast<tcGuiDisplay *>(o);
                d->m_text_entered = cbText;
                d->m_dclick = cbEdit;
                d->m_entry = cbEntry;
                break;
            }
            case GUI_KIND_KNOB: static_cast<tcGuiKnob *>(o)->m_change = cbValue; break;
            case GUI_KIND_SLIDER: static_cast<tcGuiSlider *>(o)->m_change = cbValue; break;
            case GUI_KIND_RADIOGROUP: static_cast<tcGuiRadioGroup *>(o)->m_change = cbRadio; break;
            // Objects of the kinds not handled here are bound but get no callback.
            default: break;
            }
        }
        m_records.push_back(r);
    }
}

// Only contexts that still point at this group are cleared.
tcControlGroup::~tcControlGroup()
{
    // The skin objects outlive the group only until the master clears them; make sure
    // nothing calls back into a deleted group meanwhile.
    for (Record &r : m_records)
        if (r.object && r.object->m_context == this)
            r.object->m_context = nullptr;
}

// ---- lookups ---------------------------------------------------------------

const tcControlGroup::Record *tcControlGroup::record(int tag) const
{
    // A linear search; when two rows share a tag, the first one wins.
    for (const Record &r : m_records)
        if (int(r.binding->tag) == tag)
            return &r;
    return nullptr;
}

const tcBinding *tcControlGroup::bindingOf(int tag) const
{
    const Record *r = record(tag);
    return r ? r->binding : nullptr;
}

tcGuiObject *tcControlGroup::findObject(int tag) const
{
    const Record *r = record(tag);
    return r ? r->object : nullptr;
}

namespace {
template <class T>
T *typed(tcGuiObject *o, int kind)
{
    // Gives nullptr for a null object or for an object of another kind.
    return o && o->kind() == kind ? static_cast<T *>(o) : nullptr;
}
} // namespace

tcGuiButton *tcControlGroup::button(int tag) const { return typed<tcGuiButton>(findObject(tag), GUI_KIND_BUTTON); }
tcGuiLamp *tcControlGroup::lamp(int tag) const { return typed<tcGuiLamp>(findObject(tag), GUI_KIND_LAMP); }
tcGuiCheckBox *tcControlGroup::checkBox(int tag) const
{
    return typed<tcGuiCheckBox>(findObject(tag), GUI_KIND_CHECKBOX);
}
tcGuiDisplay *tcControlGroup::display(int tag) const { return typed<tcGuiDisplay>(findObject(tag), GUI_KIND_DISPLAY); }
tcGuiKnob *tcControlGroup::knob(int tag) const { return typed<tcGuiKnob>(findObject(tag), GUI_KIND_KNOB); }
tcGuiSlider *tcControlGroup::slider(int tag) const { return typed<tcGuiSlider>(findObject(tag), GUI_KIND_SLIDER); }
tcGuiRadioGroup *tcControlGroup::radioGroup(int tag) const
{
    return typed<tcGuiRadioGroup>(findObject(tag), GUI_KIND_RADIOGROUP);
}
tcGuiRadioItem *tcControlGroup::radioItem(int tag) const
{
    return typed<tcGuiRadioItem>(findObject(tag), GUI_KIND_RADIOITEM);
}
tcGuiMeter *tcControlGroup::meter(int tag) const { return typed<tcGuiMeter>(findObject(tag), GUI_KIND_METER); }
tcGuiApGraph *tcControlGroup::apGraph(int tag) const { return typed<tcGuiApGraph>(findObject(tag), GUI_KIND_APGRAPH); }
tcGuiDynGraph *tcControlGroup::dynGraph(int tag) const
{
    return typed<tcGuiDynGraph>(findObject(tag), GUI_KIND_DYNGRAPH);
}
tcGuiImage *tcControlGroup::image(int tag) const { return typed<tcGuiImage>(findObject(tag), GUI_KIND_IMAGE); }

bool tcControlGroup::getControlValue(int tag, int &value) const
{
    // Tries a knob first, then a slider. When it returns false, value is left as it was.
    if (tcGuiKnob *k = knob(tag)) {
        value = k->value();
        return true;
    }
    if (tcGuiSlider *s = slider(tag)) {
        value = s->value();
        return true;
    }
    return false;
}

bool tcControlGroup::getCheckState(int tag, bool &state) const
{
    // Returns false, leaving state as it was, when the tag is not a bound check box.
    if (tcGuiCheckBox *c = checkBox(tag)) {
        state = c->ticked();
        return true;
    }
    return false;
}

// ---- displays --------------------------------------------------------------

void tcControlGroup::setDisplayText(int tag, const char *text)
{
    // This and the display setters below do nothing when the tag is unbound or is not a display.
    if (tcGuiDisplay *d = display(tag))
        d->set_text(text);
}

void tcControlGroup::setDisplayMarquee(int tag, bool on)
{
    if (tcGuiDisplay *d = display(tag))
        d->set_auto_scroll(on);
}

void tcControlGroup::setDisplayStatus(int tag, int status)
{
    if (tcGuiDisplay *d = display(tag))
        d->set_status(status);
}

void tcControlGroup::setDisplayUnits(int tag, const char *text)
{
    if (tcGuiDisplay *d = display(tag))
        d->m_units = QString::fromUtf8(text);
}

void tcControlGroup::setDisplayEditable(int tag, bool on)
{
    if (tcGuiDisplay *d = display(tag))
        d->m_editable = on;
}

void tcControlGroup::setDisplayDoubleClickable(int tag, bool on)
{
    if (tcGuiDisplay *d = display(tag))
        d->m_dclickable = on;
}

// ---- state -----------------------------------------------------------------

uint16_t tcControlGroup::editChannel() const { return m_bench->editChannel(); }
tcParamMap &tcControlGroup::map() const { return m_bench->map(); }
tcGlobalMap &tcControlGroup::globals() const { return m_bench->globals(); }
tcIniFile *tcControlGroup::ini() const { return m_bench->ini(); }

void tcControlGroup::setActive(bool on)
{
    // Returns early when the state is unchanged, so objects are not shown or hidden again for
    // nothing.
    if (m_active == on)
        return;
    m_active = on;
    for (const Record &r : m_records)
        if (r.object)
            r.object->show(on);
}

void tcControlGroup::showObject(int tag, bool on)
{
    // While the group is inactive, the object is always hidden, whatever on asks for.
    if (tcGuiObject *o = findObject(tag))
        o->show(on && m_active);
}

void tcControlGroup::paint(QPainter &p, const QRect &rect)
{
    // An inactive group paints nothing. Otherwise only the objects that meet rect are painted,
    // inside a saved painter state.
    if (!m_active)
        return;
    p.save();
    for (const Record &r : m_records)
        if (r.object && r.object->intersects(rect))
            r.object->paint(p);
    p.restore();
}

void tcControlGroup::attachGraph(tcGuiApGraph *graph)
{
    // Hands the graph this block's curveEditor(), which is nullptr unless a subclass returns one,
    // and the block number.
    gfx::graphAttach(graph, curveEditor(), m_blockNumber, nullptr);
}

// ---- showing values (no writes) -------------------------------------------

void tcControlGroup::setKnobRange(const Record &r)
{
    // Only parameter bindings get a range; global bindings and missing objects are skipped.
    if (!r.object || r.binding->target != tcBindTarget::Param)
        return;
    const int lo = map().getRawMin(r.binding->id, editChannel());
    const int hi = map().getRawMax(r.binding->id, editChannel());
    if (r.object->kind() == GUI_KIND_KNOB)
        static_cast<tcGuiKnob *>(r.object)->set_range(lo, hi);
    else if (r.object->kind() == GUI_KIND_SLIDER)
        static_cast<tcGuiSlider *>(r.object)->set_range(lo, hi);
}

// Looks for a radio item row bound to the same target and id as the group, and whose value equals
// value. The first match is selected. With no match the selection stays as it was.
void tcControlGroup::selectRadioValue(int groupTag, int32_t value)
{
    tcGuiRadioGroup *g = radioGroup(groupTag);
    const Record *gr = record(groupTag);
    if (!g || !gr)
        return;
    for (const Record &r : m_records) {
        if (r.binding->kind != BK_RADIOITEM || !r.object || r.object->kind() != GUI_KIND_RADIOITEM
            || r.binding->target != gr->binding->target || r.binding->id != gr->binding->id
            || r.binding->value != value)
            continue;
        g->set_selection(static_cast<tcGuiRadioItem *>(r.object));
        return;
    }
}

void tcControlGroup::showRecord(const Record &r)
{
    const tcBinding &b = *r.binding;
    // Rows with no target or no object show nothing.
    if (!r.object || b.target == tcBindTarget::None)
        return;
    const bool isParam = b.target == tcBindTarget::Param;
    const uint16_t ch = editChannel();
    switch (r.object->kind()) {
    case GUI_KIND_KNOB:
        // Knobs and sliders show parameters only; a knob bound to a global is not updated here.
        if (isParam)
            static_cast<tcGuiKnob *>(r.object)->set_value(map().getRaw(b.id, ch));
        break;
    case GUI_KIND_SLIDER:
        if (isParam)
            static_cast<tcGuiSlider *>(r.object)->set_value(map().getRaw(b.id, ch));
        break;
    case GUI_KIND_CHECKBOX:
        // A parameter is read from the map on the edit channel, a global from the global map.
        static_cast<tcGuiCheckBox *>(r.object)->set_ticked(isParam ? map().getBool(b.id, ch) : globals().getBool(b.id));
        break;
    case GUI_KIND_DISPLAY: {
        const std::string text = isParam ? map().formatLabel(b.id, ch) : globals().formatGlobal(b.id);
        r.object->set_text(text.c_str());
        break;
    }
    case GUI_KIND_BUTTON:
        // A button bound to a switch shows it as state 1 (on) or 0 (off).
        if (isParam)
            static_cast<tcGuiButton *>(r.object)->set_state(map().getRaw(b.id, ch) != 0 ? 1 : 0);
        break;
    case GUI_KIND_RADIOGROUP:
        // The group's raw value picks its item through selectRadioValue(), matching each item
        // row's value.
        selectRadioValue(int(b.tag), isParam ? map().getRaw(b.id, ch) : globals().getInt(b.id));
        break;
    default: break;
    }
}

void tcControlGroup::showParam(uint16_t id)
{
    for (const Record &r : m_records)
        if (r.binding->target == tcBindTarget::Param && r.binding->id == id)
            showRecord(r);
    // The hook runs once per call, even when no record is bound to the id.
    paramShown(id);
}

void tcControlGroup::showGlobal(uint16_t id)
{
    for (const Record &r : m_records)
        if (r.binding->target == tcBindTarget::Global && r.binding->id == id)
            showRecord(r);
    globalShown(id);
}

void tcControlGroup::refreshAll()
{
    // Ranges are set first, so that the values shown next are clamped to the parameter's current
    // range rather than a stale one.
    for (const Record &r : m_records)
        if (r.binding->kind == BK_KNOB)
            setKnobRange(r);
    // Each id once, in table order.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const tcBinding &b = *m_records[i].binding;
        if (b.target == tcBindTarget::None)
            continue;
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = m_records[j].binding->target == b.target && m_records[j].binding->id == b.id;
        if (seen)
            continue;
        if (b.target == tcBindTarget::Param)
            showParam(b.id);
        else
            showGlobal(b.id);
    }
}

// ---- user changes -----------------------------------------------------------

void tcControlGroup::setControlValue(int tag, int raw)
{
    const Record *r = record(tag);
    // Unknown tags are ignored.
    if (!r)
        return;
    if (tcGuiKnob *k = knob(tag)) {
        k->set_value(raw);
        // Reads back the clamped value, so the map stores what the control shows: with a range of
        // 0..100, a raw of 150 stores 100.
        raw = k->value();
    } else if (tcGuiSlider *s = slider(tag)) {
        s->set_value(raw);
        raw = s->value();
    }
    // Bindings that are not parameters only move the control.
    if (r->binding->target != tcBindTarget::Param)
        return;
    // Writes with user origin on the edit channel, then hands the id to the bench to redraw.
    map().setRaw(r->binding->id, editChannel(), raw, ORIGIN_USER);
    m_bench->showParam(r->binding->id);
}

void tcControlGroup::setCheckState(int tag, bool state)
{
    const Record *r = record(tag);
    if (!r)
        return;
    if (tcGuiCheckBox *c = checkBox(tag))
        c->set_ticked(state);
    const tcBinding &b = *r->binding;
    // A check box bound to a parameter writes the parameter map; one bound to a global writes the
    // global map. Other targets only change the tick.
    if (b.target == tcBindTarget::Param) {
        map().setBool(b.id, editChannel(), state, ORIGIN_USER);
        m_bench->showParam(b.id);
    } else if (b.target == tcBindTarget::Global) {
        globals().setBool(b.id, state, ORIGIN_USER);
        m_bench->showGlobal(b.id);
    }
}

// Does nothing here; since it is virtual, a subclass may act on clicks.
void tcControlGroup::onButton(int tag) {}

void tcControlGroup::onValue(int tag, int value) { setControlValue(tag, value); }

// Any non-zero state counts as ticked.
void tcControlGroup::onCheck(int tag, int state) { setCheckState(tag, state != 0); }

void tcControlGroup::onRadio(int tag, int item)
{
    const Record *g = record(tag);
    const Record *it = record(item);
    // item is the tag of the chosen radio item. Its binding's value is written to the group
    // binding's target.
    if (!g || !it || it->binding->kind != BK_RADIOITEM)
        return;
    const tcBinding &b = *g->binding;
    const int32_t value = it->binding->value;
    if (b.target == tcBindTarget::Param) {
        map().setRaw(b.id, editChannel(), value, ORIGIN_USER);
        m_bench->showParam(b.id);
    } else if (b.target == tcBindTarget::Global) {
        globals().setInt(b.id, value, ORIGIN_USER);
        m_bench->showGlobal(b.id);
    }
}

void tcControlGroup::onText(int tag, const char *text)
{
    // Typed text goes to the knob paired with the display; a display with no pair, or one paired
    // with a non-parameter, is ignored.
    const int knobTag = knobOfDisplay(tag);
    const Record *k = record(knobTag);
    if (!k || k->binding->target != tcBindTarget::Param)
        return;
    const double v = leadingNumber(text);
    const uint16_t id = k->binding->id;
    int raw;
    // A float parameter turns the number into a knob position through the map. Others clamp the
    // number into the raw range: with 0..10, "12dB" gives 10 and "abc" gives 0.
    if (tcParamMap::kindOf(id) == KIND_FLOAT) {
        raw = int(map().positionOf(id, editChannel(), float(v)));
    } else {
        const double lo = map().getRawMin(id, editChannel());
        const double hi = map().getRawMax(id, editChannel());
        raw = int(v < lo ? lo : v > hi ? hi : v);
    }
    setControlValue(knobTag, raw);
}

void tcControlGroup::describeEntry(int tag, const char *text, tcGuiEntryInfo &out) const
{
    const Record *k = record(knobOfDisplay(tag));
    if (!k || k->binding->target != tcBindTarget::Param)
        return;
    const uint16_t id = k->binding->id;
    const uint16_t ch = editChannel();
    double lo = map().getRawMin(id, ch);
    double hi = map().getRawMax(id, ch);
    // For float parameters the shown range is the values at the minimum and maximum positions, not
    // the raw limits.
    if (const MAP_FLOAT *f = map().floatEntry(id, ch)) {
        lo = f->valueAt(f->minPosition);
        hi = f->valueAt(f->maxPosition);
    }
    const tcGuiDisplay *d = display(tag);
    const QString unit = d ? d->m_units.trimmed() : QString();
    // Prints with up to six significant digits.
    auto number = [](double v) { return QString::number(v, 'g', 6); };
    const QString range = unit.isEmpty() ? QStringLiteral("%1 to %2").arg(number(lo), number(hi))
                                         : QStringLiteral("%1 to %2 %3").arg(number(lo), number(hi), unit);
    out.info = QStringLiteral("Now: %1\nRange: %2")
                   .arg(QString::fromStdString(map().formatLabel(id, ch)).trimmed(), range)
                   .toStdString();
    // With a null text only out.info is filled.
    if (!text)
        return;
    // A plain decimal number, the unit after it allowed.
    QString typed = QString::fromUtf8(text).trimmed();
    // A trailing unit is stripped without regard to case: with the unit "dB", "3.5 dB" becomes
    // "3.5".
    if (!unit.isEmpty() && typed.endsWith(unit, Qt::CaseInsensitive))
        typed = typed.left(typed.size() - unit.size()).trimmed();
    // Accepts forms such as "12", "-3.", ".5" and "+0.25"; rejects "1e3", an empty text and words.
    static const QRegularExpression kNumber(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!kNumber.match(typed).hasMatch()) {
        out.verdict = tcGuiEntryInfo::NOT_UNDERSTOOD;
        out.message = QStringLiteral("\"%1\" is not a number. Type a number from %2.")
                          .arg(QString::fromUtf8(text).trimmed(), range)
                          .toStdString();
        return;
    }
    const double v = typed.toDouble();
    // A number in range leaves the verdict as the caller set it. A number out of range is clamped
    // to the nearer end: with a range of 0..10, "12" gives the replacement "10".
    if (v < lo || v > hi) {
        const double nearest = v < lo ? lo : hi;
        out.verdict = tcGuiEntryInfo::CLAMPED;
        out.replacement = number(nearest).toStdString();
        out.message = QStringLiteral("%1 is outside %2: OK again stores %3.")
                          .arg(typed, range, number(nearest) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit))
                          .toStdString();
    }
}

void tcControlGroup::onEditRequest(int tag) {}

int tcControlGroup::knobOfDisplay(int tag) const
{
    // The pairing comes from the group's binding tables; -1 is returned when the display has no
    // knob.
    const tcBinding *k = knobForDisplay(m_group, uint32_t(tag));
    return k ? int(k->tag) : -1;
}
