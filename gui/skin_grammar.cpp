// The skin grammar tables: which elements each context admits, how each
// element is created and which attributes it takes. Adding an attribute is
// adding a row.
#include "skin_grammar.h"

#include "gui_button.h"
#include "gui_checkbox.h"
#include "gui_combo.h"
#include "gui_display.h"
#include "gui_image.h"
#include "gui_knob.h"
#include "gui_label.h"
#include "gui_lamp.h"
#include "gui_listbox.h"
#include "gui_radio.h"
#include "gui_slider.h"
#include "tcbench.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

// Returns the element rows a context admits; defined after the tables it returns.
tcSkinElementTable skinContextElements(int context);

namespace skin {

// attrs is a null-terminated list of name and value pairs; the last id wins, and a null list or no
// id gives an empty string, which requireId then refuses.
const char *idAttr(const char **attrs)
{
    const char *id = "";
    for (const char **a = attrs; a && a[0]; a += 2)
        if (std::strcmp(a[0], "id") == 0)
            id = a[1];
    return id;
}

// Sub-elements such as position or text set attributes on their parent's object; the leaf context
// has no rows in skinContextElements, so nothing nests below them.
void subElement(tcBenchMaster &, const tcSkinStackEntry &parent, tcSkinStackEntry &entry, const char *, const char **)
{
    entry.context = SKIN_CTX_LEAF;
    entry.object = parent.object;
}

// Any value but exactly "0" is true here, so a word such as false counts as true.
bool flagZero(const char *v) { return std::strcmp(v, "0") != 0; }
// Reads a leading decimal integer: 2 is true, while a word such as false reads as 0 and is false.
bool flagNumber(const char *v) { return std::strtol(v, nullptr, 10) != 0; }
// Plain decimal with no expression evaluation, unlike eval_int; text that isn't a number gives 0.
int plainNumber(const char *v) { return int(std::strtol(v, nullptr, 10)); }

// Valid only in contexts whose entry object is a GUI object.
static tcGuiObject *obj(tcSkinStackEntry &e) { return static_cast<tcGuiObject *>(e.object); }

// These call the virtual setters, so a radio item's x and y become offsets from its group rather
// than absolute positions.
void setX(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->set_x(m.eval_int(v)); }
void setY(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->set_y(m.eval_int(v)); }
void setW(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->set_w(m.eval_int(v)); }
void setH(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->set_h(m.eval_int(v)); }
void setTextValue(tcBenchMaster &, tcSkinStackEntry &e, const char *v) { obj(e)->m_text.set(v); }
void setTextX(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->set_text_x(m.eval_int(v)); }
void setTextY(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->set_text_y(m.eval_int(v)); }
void setTextColor(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->m_text_color = m.eval_color(v); }
// An unknown font name leaves the object's font as it was.
void setFont(tcBenchMaster &m, tcSkinStackEntry &e, const char *v)
{
    if (tcFontRecord *f = m.find_font(v))
        obj(e)->set_font_record(f);
}
void setAlign(tcBenchMaster &, tcSkinStackEntry &e, const char *v)
{
    // eval_align is static, so the master isn't needed.
    obj(e)->m_text_flags = tcBenchMaster::eval_align(v);
}
void setFg(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->m_fg = m.eval_color(v); }
void setBg(tcBenchMaster &m, tcSkinStackEntry &e, const char *v) { obj(e)->m_bg = m.eval_color(v); }

} // namespace skin

using namespace skin;

// A setter row on a field of class T: o is the object, v the value, m the master.
#define SETTER(T, body)                                                                                                \
    [](tcBenchMaster &m, tcSkinStackEntry &e, const char *v) {                                                         \
        auto *o = static_cast<T *>(static_cast<tcGuiObject *>(e.object));                                              \
        (void)m;                                                                                                       \
        (void)o;                                                                                                       \
        body;                                                                                                          \
    }

namespace {

// An element without an id is reported with the current line, and its whole subtree is skipped,
// since SKIN_CTX_IGNORED has no rows.
bool requireId(tcBenchMaster &m, const char *element, const char *id, tcSkinStackEntry &entry)
{
    if (*id)
        return true;
    m.report("ERROR: Object \"%s\" with no id attribute on line %d of the skin file.", element, m.current_line());
    entry.context = SKIN_CTX_IGNORED;
    return false;
}

// ---- definitions ----------------------------------------------------------

void skinRoot(tcBenchMaster &m, const tcSkinStackEntry &, tcSkinStackEntry &entry, const char *, const char **)
{
    // The skin element's object is the master itself, which the definition rows below look up
    // through.
    entry.context = SKIN_CTX_SKIN;
    entry.object = &m;
}

// Lookup is a tcBenchMaster member that maps an id to its definition record; a null result skips
// the element with no error, and Ctx picks the rows the children may use.
template <auto Lookup, int Ctx>
void definition(tcBenchMaster &m, const tcSkinStackEntry &, tcSkinStackEntry &entry, const char *element,
                const char **attrs)
{
    const char *id = idAttr(attrs);
    if (!requireId(m, element, id, entry))
        return;
    void *def = (m.*Lookup)(id);
    if (!def) {
        entry.context = SKIN_CTX_IGNORED;
        return;
    }
    entry.context = Ctx;
    entry.object = def;
}

// Each obj element appends a new reference to the screen being read, and its attributes then write
// into that entry through entry.object.
void objRef(tcBenchMaster &m, const tcSkinStackEntry &parent, tcSkinStackEntry &entry, const char *element,
            const char **attrs)
{
    const char *id = idAttr(attrs);
    if (!requireId(m, element, id, entry))
        return;
    auto *screen = static_cast<tcSkinScreen *>(parent.object);
    screen->objs.push_back({});
    screen->objs.back().id.set(id);
    entry.object = &screen->objs.back();
}

// The image is looked up by id rather than created here; an unknown id skips the element.
void imageElement(tcBenchMaster &m, const tcSkinStackEntry &, tcSkinStackEntry &entry, const char *element,
                  const char **attrs)
{
    const char *id = idAttr(attrs);
    if (!requireId(m, element, id, entry))
        return;
    tcGuiImage *img = m.eval_image(id);
    if (!img) {
        entry.context = SKIN_CTX_IGNORED;
        return;
    }
    entry.context = SKIN_CTX_IMAGE;
    // Stored as a GUI object so the shared setX and setY rows work on images.
    entry.object = static_cast<tcGuiObject *>(img);
}

// Finds the object of that id or makes one; an id held by another kind is
// refused, since the element's setters would write the wrong class.
tcGuiObject *findOrMake(tcBenchMaster &m, const char *element, const char *id, int kind, tcSkinObjectFactory make)
{
    if (tcGuiObject *o = m.find_object(id)) {
        // A second element with the same id and kind reuses the object, so its attributes update
        // the first one.
        if (o->m_kind == kind)
            return o;
        m.report("ERROR: Object \"%s\" on line %d of the skin file is already defined as another type.", id,
                 m.current_line());
        return nullptr;
    }
    // Without a factory no object is made, and the caller ignores the element.
    if (!make)
        return nullptr;
    // The new object takes the next index and the master takes ownership; the pointer append
    // returns is the one handed back.
    tcGuiObject *o = make(m, id, m.next_index());
    return o ? m.append(std::unique_ptr<tcGuiObject>(o)) : nullptr;
}

template <typename T>
tcGuiObject *makeObject(tcBenchMaster &m, const char *id, int index)
{
    return new T(&m, id, index);
}

// Kind is checked against any existing object, Ctx picks the rows for children, and Make creates a
// missing object.
template <int Kind, int Ctx, tcSkinObjectFactory Make>
void objectElement(tcBenchMaster &m, const tcSkinStackEntry &, tcSkinStackEntry &entry, const char *element,
                   const char **attrs)
{
    const char *id = idAttr(attrs);
    if (!requireId(m, element, id, entry))
        return;
    tcGuiObject *o = findOrMake(m, element, id, Kind, Make);
    if (!o) {
        entry.context = SKIN_CTX_IGNORED;
        return;
    }
    // The master remembers the latest radio group element read.
    if (Kind == GUI_KIND_RADIOGROUP)
        m.m_last_radio_group = o;
    entry.context = Ctx;
    entry.object = o;
}

// The factory comes from a function call; a null factory skips the element before its id is
// checked, so no missing-id error is reported for it.
template <int Kind, int Ctx, tcSkinObjectFactory (*Factory)()>
void contributedElement(tcBenchMaster &m, const tcSkinStackEntry &, tcSkinStackEntry &entry, const char *element,
                        const char **attrs)
{
    const tcSkinObjectFactory make = Factory();
    if (!make) {
        entry.context = SKIN_CTX_IGNORED;
        return;
    }
    const char *id = idAttr(attrs);
    if (!requireId(m, element, id, entry))
        return;
    tcGuiObject *o = findOrMake(m, element, id, Kind, make);
    // On failure entry.object is null and the subtree is ignored.
    entry.context = o ? Ctx : SKIN_CTX_IGNORED;
    entry.object = o;
}

// Reached only from kRadioRows, so the parent entry's object is the enclosing radio group.
void radioItemElement(tcBenchMaster &m, const tcSkinStackEntry &parent, tcSkinStackEntry &entry, const char *element,
                      const char **attrs)
{
    const char *id = idAttr(attrs);
    if (!requireId(m, element, id, entry))
        return;
    tcGuiObject *o = findOrMake(m, element, id, GUI_KIND_RADIOITEM, &makeObject<tcGuiRadioItem>);
    if (!o) {
        entry.context = SKIN_CTX_IGNORED;
        return;
    }
    auto *item = static_cast<tcGuiRadioItem *>(o);
    // The item joins the group it is written in (the group created last when
    // the group is new) once.
    auto *group = static_cast<tcGuiRadioGroup *>(static_cast<tcGuiObject *>(parent.object));
    // An item already in a group keeps it, so naming the same item again, in this or another
    // group, adds nothing.
    if (!item->m_group && group) {
        item->m_group = group;
        item->m_group_id = group->m_id;
        group->add_item(item);
    }
    // Items take attributes only; no element nests inside them.
    entry.context = SKIN_CTX_LEAF;
    entry.object = o;
}

// ---- attribute tables -----------------------------------------------------

constexpr tcSkinAttr kColorAttrs[] = {
    {"rgb", [](tcBenchMaster &m, tcSkinStackEntry &e,
               const char *v) { static_cast<tcSkinColor *>(e.object)->value = m.eval_color(v); }},
};
// Like the colour row, definition rows write into the record that definition() found, evaluating
// each value.
constexpr tcSkinAttr kOffsetAttrs[] = {
    {"value", [](tcBenchMaster &m, tcSkinStackEntry &e,
                 const char *v) { static_cast<tcSkinOffset *>(e.object)->value = m.eval_int(v); }},
};
#define REGION(field)                                                                                                  \
    [](tcBenchMaster &m, tcSkinStackEntry &e, const char *v) {                                                         \
        static_cast<tcSkinRegion *>(e.object)->field = m.eval_int(v);                                                  \
    }
// Each region field goes through eval_int.
constexpr tcSkinAttr kRegionAttrs[] = {{"x", REGION(x)}, {"y", REGION(y)}, {"w", REGION(w)}, {"h", REGION(h)}};
#undef REGION
#define FONT(body)                                                                                                     \
    [](tcBenchMaster &m, tcSkinStackEntry &e, const char *v) {                                                         \
        auto *f = static_cast<tcFontRecord *>(e.object);                                                               \
        (void)m;                                                                                                       \
        body;                                                                                                          \
    }
// Font numbers use plainNumber and flagNumber, so they are not evaluated as expressions.
constexpr tcSkinAttr kFontAttrs[] = {
    {"face", FONT(f->set_face(QString::fromUtf8(v)))}, {"size", FONT(f->set_size(plainNumber(v)))},
    {"bold", FONT(f->set_bold(flagNumber(v)))},        {"italic", FONT(f->set_italic(flagNumber(v)))},
    {"angle", FONT(f->angle = plainNumber(v))},        {"space", FONT(f->space = plainNumber(v))},
};
#undef FONT
#define SCREEN(body)                                                                                                   \
    [](tcBenchMaster &m, tcSkinStackEntry &e, const char *v) {                                                         \
        auto *s = static_cast<tcSkinScreen *>(e.object);                                                               \
        (void)m;                                                                                                       \
        body;                                                                                                          \
    }
// visible follows flagNumber: any nonzero number shows the screen.
constexpr tcSkinAttr kScreenAttrs[] = {
    {"visible", SCREEN(s->visible = flagNumber(v))},
    {"image", SCREEN(s->image = QString::fromUtf8(v))},
    {"meta", SCREEN(s->meta = QString::fromUtf8(v))},
    {"title", SCREEN(s->title = QString::fromUtf8(v))},
    {"number", SCREEN(s->number = m.eval_int(v))},
    {"x", SCREEN(s->x = m.eval_int(v))},
    {"y", SCREEN(s->y = m.eval_int(v))},
};
#undef SCREEN
#define OBJREF(body)                                                                                                   \
    [](tcBenchMaster &m, tcSkinStackEntry &e, const char *v) {                                                         \
        auto *r = static_cast<tcSkinObjRef *>(e.object);                                                               \
        (void)m;                                                                                                       \
        body;                                                                                                          \
    }
// objref and meta keep the raw text; the offsets are evaluated.
constexpr tcSkinAttr kObjRefAttrs[] = {
    {"objref", OBJREF(r->objref = QString::fromUtf8(v))},
    {"meta", OBJREF(r->meta = QString::fromUtf8(v))},
    {"xoffset", OBJREF(r->xoffset = m.eval_int(v))},
    {"yoffset", OBJREF(r->yoffset = m.eval_int(v))},
};
#undef OBJREF

// A file that resolve_skin_file cannot resolve leaves the image's file unchanged.
constexpr tcSkinAttr kImageAttrs[] = {
    {"file", SETTER(tcGuiImage, if (auto path = m.resolve_skin_file(v, true)) o->set_file(*path))},
    {"sections", SETTER(tcGuiImage, o->set_sections(m.eval_int(v)))},
    {"trans", SETTER(tcGuiImage, o->set_transparent(m.eval_color(v)))},
};

// Shared attribute lists, reused by several element rows.
constexpr tcSkinAttr kXY[] = {{"x", setX}, {"y", setY}};
constexpr tcSkinAttr kXYWH[] = {{"x", setX}, {"y", setY}, {"w", setW}, {"h", setH}};
constexpr tcSkinAttr kCaption[] = {{"value", setTextValue}, {"x", setTextX},   {"y", setTextY},
                                   {"color", setTextColor}, {"font", setFont}, {"align", setAlign}};
// The radio group's caption takes no align attribute.
constexpr tcSkinAttr kCaptionNoAlign[] = {
    {"value", setTextValue}, {"x", setTextX}, {"y", setTextY}, {"color", setTextColor}, {"font", setFont}};

// A variable template, so each class casts to itself before writing its own m_image.
template <typename T>
constexpr tcSkinAttr kBitmapImage[] = {{"image", SETTER(T, o->m_image = m.eval_image(v))}};

// ---- per-object sub-elements ----------------------------------------------

template <typename T>
constexpr tcSkinElement kPlainRows[] = {
    {"position", subElement, kXY},
    {"text", subElement, kCaption},
    {"bitmap", subElement, kBitmapImage<T>},
};

// A display's text element takes only the font.
constexpr tcSkinAttr kDisplayText[] = {{"font", setFont}};
// The word TRANSPARENT marks the slot see-through; any other value clears the mark and sets the
// colour. Slots 0, 1 and 2 pair with bg, bg_error and bg_warn.
#define BG(index, field)                                                                                               \
    SETTER(                                                                                                            \
        tcGuiDisplay, if (std::strcmp(v, "TRANSPARENT") == 0) o->m_bg_transparent[index] = true; else {                \
            o->m_bg_transparent[index] = false;                                                                        \
            o->field = m.eval_color(v);                                                                                \
        })
constexpr tcSkinAttr kDisplayColors[] = {
    {"fg", setFg},
    {"bg", BG(0, m_bg)},
    {"fg_error", SETTER(tcGuiDisplay, o->m_fg_error = m.eval_color(v))},
    {"bg_error", BG(1, m_bg_error)},
    {"fg_warn", SETTER(tcGuiDisplay, o->m_fg_warn = m.eval_color(v))},
    {"bg_warn", BG(2, m_bg_warn)},
};
#undef BG
// editable turns on whatever its value is; marquee and dclickable are on unless the value is
// exactly "0".
constexpr tcSkinAttr kDisplayMode[] = {
    {"marquee", SETTER(tcGuiDisplay, o->m_auto_scroll = flagZero(v))},
    {"editable", SETTER(tcGuiDisplay, o->m_editable = true)},
    {"units", SETTER(tcGuiDisplay, o->m_units = QString::fromUtf8(v))},
    {"dlgregexp", SETTER(tcGuiDisplay, o->m_pattern = QString::fromUtf8(v))},
    {"dclickable", SETTER(tcGuiDisplay, o->m_dclickable = flagZero(v))},
};
constexpr tcSkinElement kDisplayRows[] = {
    {"position", subElement, kXYWH},
    {"text", subElement, kDisplayText},
    {"color", subElement, kDisplayColors},
    {"mode", subElement, kDisplayMode},
};

// Only vert and horz change the direction; any other word leaves it as it was.
constexpr tcSkinAttr kSliderPosition[] = {
    {"x", setX},
    {"y", setY},
    {"direction", SETTER(tcGuiSlider, if (std::strcmp(v, "vert") == 0) o->m_horizontal = false;
                         else if (std::strcmp(v, "horz") == 0) o->m_horizontal = true)},
};
constexpr tcSkinAttr kSliderBitmap[] = {
    {"rail", SETTER(tcGuiSlider, o->m_rail = m.eval_image(v))},
    {"thumb", SETTER(tcGuiSlider, o->m_thumb = m.eval_image(v))},
};
constexpr tcSkinElement kSliderRows[] = {
    {"position", subElement, kSliderPosition},
    {"text", subElement, kCaption},
    {"bitmap", subElement, kSliderBitmap},
};

#define LISTCOLOR(T, field) SETTER(T, o->m_colors.field = m.eval_color(v))
// One colour table per list class; each row writes one member of o->m_colors.
template <typename T>
constexpr tcSkinAttr kListColors[] = {
    {"fg", LISTCOLOR(T, fg)},
    {"bg", LISTCOLOR(T, bg)},
    {"fg_list", LISTCOLOR(T, fg_list)},
    {"bg_list", LISTCOLOR(T, bg_list)},
    {"fg_select", LISTCOLOR(T, fg_select)},
    {"bg_select", LISTCOLOR(T, bg_select)},
    {"fg_hilite", LISTCOLOR(T, fg_hilite)},
    {"bg_hilite", LISTCOLOR(T, bg_hilite)},
    {"bg_rail", LISTCOLOR(T, bg_rail)},
};
#undef LISTCOLOR
// The caption rows plus dfont, which stores whatever find_font returns, null for an unknown name,
// unlike setFont.
template <typename T>
constexpr tcSkinAttr kListText[] = {{"value", setTextValue},
                                    {"x", setTextX},
                                    {"y", setTextY},
                                    {"color", setTextColor},
                                    {"font", setFont},
                                    {"align", setAlign},
                                    {"dfont", SETTER(T, o->m_dfont = m.find_font(v))}};

// A combo's height is not set here.
constexpr tcSkinAttr kComboPosition[] = {{"x", setX}, {"y", setY}, {"w", setW}};
constexpr tcSkinAttr kComboDrop[] = {{"rows", SETTER(tcGuiCombo, o->m_rows = m.eval_int(v))}};
// type can also be given on the combo element itself through kComboType; both call set_style_word.
constexpr tcSkinAttr kComboMode[] = {
    {"type", SETTER(tcGuiCombo, o->set_style_word(v))},
    {"reverse", SETTER(tcGuiCombo, o->m_reverse = flagZero(v))},
    {"autoroll", SETTER(tcGuiCombo, o->m_auto_scroll = flagZero(v))},
    {"editable", SETTER(tcGuiCombo, o->m_editable = true)},
    {"units", SETTER(tcGuiCombo, o->m_units = QString::fromUtf8(v))},
    {"dlgregexp", SETTER(tcGuiCombo, o->m_pattern = QString::fromUtf8(v))},
    {"dclickable", SETTER(tcGuiCombo, o->m_dclickable = flagZero(v))},
};
constexpr tcSkinElement kComboRows[] = {
    {"position", subElement, kComboPosition},
    {"text", subElement, kListText<tcGuiCombo>},
    {"color", subElement, kListColors<tcGuiCombo>},
    {"drop", subElement, kComboDrop},
    {"mode", subElement, kComboMode},
    {"bitmap", subElement, kBitmapImage<tcGuiCombo>},
};

// type may also sit on the listbox element itself, through kListboxType.
constexpr tcSkinAttr kListboxMode[] = {{"type", SETTER(tcGuiListbox, o->set_mode_word(v))}};
constexpr tcSkinElement kListboxRows[] = {
    {"position", subElement, kXYWH},
    {"text", subElement, kListText<tcGuiListbox>},
    {"color", subElement, kListColors<tcGuiListbox>},
    {"mode", subElement, kListboxMode},
    {"bitmap", subElement, kBitmapImage<tcGuiListbox>},
};

// w and h give the group's size; a nonzero size survives prepare instead of taking the background
// image's.
constexpr tcSkinAttr kRadioBitmap[] = {
    {"image", SETTER(tcGuiRadioGroup, o->m_bg_image = m.eval_image(v))},
    {"item", SETTER(tcGuiRadioGroup, o->m_item_image = m.eval_image(v))},
    {"w", setW},
    {"h", setH},
};
// x and y are offsets from the group; tx and ty place the caption and override its default.
constexpr tcSkinAttr kRadioItemAttrs[] = {
    {"x", setX},
    {"y", setY},
    {"value", setTextValue},
    {"color", setTextColor},
    {"font", setFont},
    {"tx", setTextX},
    {"ty", setTextY},
    {"image", SETTER(tcGuiRadioItem, o->m_image = m.eval_image(v))},
};
// radioitem is the one row here that makes an object; the others set attributes on the group.
constexpr tcSkinElement kRadioRows[] = {
    {"position", subElement, kXY},
    {"text", subElement, kCaptionNoAlign},
    {"bitmap", subElement, kRadioBitmap},
    {"radioitem", radioItemElement, kRadioItemAttrs},
};

// A label's bitmap row takes its image and its size.
constexpr tcSkinAttr kLabelBitmap[] = {
    {"image", SETTER(tcGuiLabel, o->m_image = m.eval_image(v))}, {"w", setW}, {"h", setH}};
constexpr tcSkinElement kLabelRows[] = {
    {"position", subElement, kXY},
    {"text", subElement, kCaption},
    {"bitmap", subElement, kLabelBitmap},
};

// An image element takes only a position.
constexpr tcSkinElement kImageRows[] = {{"position", subElement, kXY}};
// A screen admits only obj references.
constexpr tcSkinElement kScreenRows[] = {{"obj", objRef, kObjRefAttrs}};

// ---- element attributes and the two top contexts ----------------------------

constexpr tcSkinAttr kKnobType[] = {{"type", SETTER(tcGuiKnob, o->set_style_word(v))}};
// Attributes read on the element tag itself, beside its id.
constexpr tcSkinAttr kComboType[] = {{"type", SETTER(tcGuiCombo, o->set_style_word(v))}};
constexpr tcSkinAttr kListboxType[] = {{"type", SETTER(tcGuiListbox, o->set_mode_word(v))}};

// The document admits only the skin root.
constexpr tcSkinElement kDocumentRows[] = {{"skin", skinRoot, {}}};

// Each row names an element, its handler and the attributes on its own tag; the handler sets the
// context whose rows its children use.
constexpr tcSkinElement kSkinRows[] = {
    {"color", definition<&tcBenchMaster::color_entry, SKIN_CTX_LEAF>, kColorAttrs},
    {"offset", definition<&tcBenchMaster::offset_entry, SKIN_CTX_LEAF>, kOffsetAttrs},
    {"region", definition<&tcBenchMaster::region_entry, SKIN_CTX_LEAF>, kRegionAttrs},
    {"font", definition<&tcBenchMaster::font_entry, SKIN_CTX_LEAF>, kFontAttrs},
    {"screen", definition<&tcBenchMaster::screen_entry, SKIN_CTX_SCREEN>, kScreenAttrs},
    {"image", imageElement, kImageAttrs},
    {"button", objectElement<GUI_KIND_BUTTON, SKIN_CTX_BUTTON, &makeObject<tcGuiButton>>, {}},
    {"combo", objectElement<GUI_KIND_COMBO, SKIN_CTX_COMBO, &makeObject<tcGuiCombo>>, kComboType},
    {"listbox", objectElement<GUI_KIND_LISTBOX, SKIN_CTX_LISTBOX, &makeObject<tcGuiListbox>>, kListboxType},
    {"lamp", objectElement<GUI_KIND_LAMP, SKIN_CTX_LAMP, &makeObject<tcGuiLamp>>, {}},
    {"checkbox", objectElement<GUI_KIND_CHECKBOX, SKIN_CTX_CHECKBOX, &makeObject<tcGuiCheckBox>>, {}},
    {"display", objectElement<GUI_KIND_DISPLAY, SKIN_CTX_DISPLAY, &makeObject<tcGuiDisplay>>, {}},
    {"knob", objectElement<GUI_KIND_KNOB, SKIN_CTX_KNOB, &makeObject<tcGuiKnob>>, kKnobType},
    {"slider", objectElement<GUI_KIND_SLIDER, SKIN_CTX_SLIDER, &makeObject<tcGuiSlider>>, {}},
    {"radiogroup", objectElement<GUI_KIND_RADIOGROUP, SKIN_CTX_RADIOGROUP, &makeObject<tcGuiRadioGroup>>, {}},
    {"meter", contributedElement<GUI_KIND_METER, SKIN_CTX_METER, &meterFactory>, {}},
    {"ap_graph", contributedElement<GUI_KIND_APGRAPH, SKIN_CTX_APGRAPH, &apGraphFactory>, {}},
    {"dyngraph", contributedElement<GUI_KIND_DYNGRAPH, SKIN_CTX_DYNGRAPH, &dynGraphFactory>, {}},
    {"label", objectElement<GUI_KIND_LABEL, SKIN_CTX_LABEL, &makeObject<tcGuiLabel>>, {}},
};

} // namespace

// Any context not listed, the leaf and ignored ones among them, gets an empty table, so its
// children match no row.
tcSkinElementTable skinContextElements(int context)
{
    switch (context) {
    case SKIN_CTX_DOCUMENT: return kDocumentRows;
    case SKIN_CTX_SKIN: return kSkinRows;
    case SKIN_CTX_SCREEN: return kScreenRows;
    case SKIN_CTX_BUTTON: return kPlainRows<tcGuiButton>;
    case SKIN_CTX_LAMP: return kPlainRows<tcGuiLamp>;
    case SKIN_CTX_CHECKBOX: return kPlainRows<tcGuiCheckBox>;
    case SKIN_CTX_KNOB: return kPlainRows<tcGuiKnob>;
    case SKIN_CTX_DISPLAY: return kDisplayRows;
    case SKIN_CTX_SLIDER: return kSliderRows;
    case SKIN_CTX_COMBO: return kComboRows;
    case SKIN_CTX_LISTBOX: return kListboxRows;
    case SKIN_CTX_RADIOGROUP: return kRadioRows;
    case SKIN_CTX_METER: return meterElementRows();
    case SKIN_CTX_APGRAPH: return apGraphElementRows();
    case SKIN_CTX_DYNGRAPH: return dynGraphElementRows();
    case SKIN_CTX_LABEL: return kLabelRows;
    case SKIN_CTX_IMAGE: return kImageRows;
    default: return {};
    }
}
