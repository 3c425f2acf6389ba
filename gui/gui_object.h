// Base of every drawn skin object, plus the toolkit string and font record.
// Owned by the bench's object list (tcBench); created by the skin loader.
// GUI thread only.
#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>
#include <string>
#include <string_view>

class QPainter;
class QWidget;
class tcBench;
class tcBenchMaster;
class tcGuiImage;

// ARGB veil laid over readings that have gone stale (meters, spectrum): the last
// picture stays visible, greyed and darkened.
inline constexpr uint32_t kDimVeil = 0xB0505050;

// Toolkit string: every skin id. Equal when length and character-sum hash
// agree and the bytes compare equal (case-sensitive).
class tcString
{
public:
    tcString() = default;
    tcString(std::string_view s) { set(s); }
    void set(std::string_view s);
    const char *c_str() const { return m_buf.c_str(); }
    std::string_view view() const { return m_buf; }
    int length() const { return int(m_buf.size()); }
    int capacity() const { return m_buf.capacity() < 32 ? 32 : int(m_buf.capacity()); }
    int hash() const { return m_hash; }
    bool empty() const { return m_buf.empty(); }
    bool operator==(const tcString &o) const
    {
        return m_buf.size() == o.m_buf.size() && m_hash == o.m_hash && m_buf == o.m_buf;
    }
    bool operator==(std::string_view s) const { return *this == tcString(s); }

private:
    std::string m_buf;
    int m_hash = 0; // sum of the characters as signed bytes
};

// Font record of the skin's font table.
struct tcFontRecord
{
    tcString name;
    QString face = QStringLiteral("Arial");
    QFont font;
    int size = 14;
    int angle = 0;  // integer degrees
    int space = 10; // line spacing in pixels

    void set_size(int n);     // pixel size max(n, 8) - 3
    void set_bold(bool bold); // weight 75 / 50 (Qt 4 scale)
    void set_italic(bool it);
    void set_face(const QString &f);
};

// Plain change callbacks installed by the owner; never called for values the
// owner pushes with a setter.
using tcGuiChangeCallback = void (*)(void *context, int tag, int value);
using tcGuiClickCallback = void (*)(void *context, int tag);
using tcGuiTextCallback = void (*)(void *context, int tag, const char *text);

// What the owner of a typed-value entry says about it. Asked with a null text for
// the line shown above the field; asked with the typed text when OK is pressed.
struct tcGuiEntryInfo
{
    enum Verdict { FITS = 0, CLAMPED = 1, NOT_UNDERSTOOD = 2 };
    std::string info;        // current value, range and unit
    int verdict = FITS;      // for a typed text
    std::string message;     // why, for CLAMPED and NOT_UNDERSTOOD
    std::string replacement; // CLAMPED: the nearest value in range, as text to type
};
using tcGuiEntryCallback = void (*)(void *context, int tag, const char *text, tcGuiEntryInfo &out);

// Object kinds: the integer every object carries and the owner switches on.
enum tcGuiKind : int {
    GUI_KIND_BUTTON = 3,
    GUI_KIND_LAMP = 4,
    GUI_KIND_CHECKBOX = 5,
    GUI_KIND_DISPLAY = 6,
    GUI_KIND_KNOB = 7,
    GUI_KIND_SLIDER = 8,
    GUI_KIND_COMBO = 9,
    GUI_KIND_LISTBOX = 10,
    GUI_KIND_RADIOGROUP = 11,
    GUI_KIND_RADIOITEM = 12,
    GUI_KIND_METER = 13,
    GUI_KIND_APGRAPH = 14,
    GUI_KIND_DYNGRAPH = 15,
    GUI_KIND_LABEL = 16,
    GUI_KIND_IMAGE = 17,
};

// Alignment flags used by captions (Qt's values).
enum : int {
    GUI_ALIGN_LEFT = 0x01,
    GUI_ALIGN_RIGHT = 0x02,
    GUI_ALIGN_HCENTER = 0x04,
    GUI_ALIGN_TOP = 0x20,
    GUI_ALIGN_BOTTOM = 0x40,
    GUI_ALIGN_VCENTER = 0x80,
};

// Modifier bits given to drag, hover and wheel.
enum : int { GUI_MOD_SHIFT = 1, GUI_MOD_CONTROL = 2 };

// Inclusive-corner box (x, y, x + w - 1, y + h - 1).
inline QRect guiBox(int x, int y, int w, int h) { return QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1)); }
// Device pixels per skin pixel of a painter: its device's ratio times its
// world scale. Caches of drawn layers are made at this ratio.
qreal guiPaintRatio(const QPainter &p);

// Fields are public: the skin loader's setter tables and the owner's binding
// code write them directly; change callbacks live in the subclasses.
class tcGuiObject
{
public:
    tcGuiObject(tcBenchMaster *owner, std::string_view id, int kind, int index);
    virtual ~tcGuiObject();
    tcGuiObject(const tcGuiObject &) = delete;
    tcGuiObject &operator=(const tcGuiObject &) = delete;

    virtual tcGuiObject *clone(tcBenchMaster *owner) const { return nullptr; }
    virtual tcGuiObject *group() const { return nullptr; }
    virtual int item_kind() const { return 2; }
    virtual QWidget *parent_widget() const { return m_parent; }
    virtual void prepare() {}
    virtual void show(bool on);
    virtual void hide();
    virtual void set_text(const char *text);
    virtual void set_x(int v) { m_x = v; }
    virtual void set_y(int v) { m_y = v; }
    virtual void set_h(int v) { m_h = v; }
    virtual void set_w(int v) { m_w = v; }
    virtual void set_text_x(int v) { m_text_x = v; }
    virtual void set_text_y(int v) { m_text_y = v; }
    virtual bool contains(int x, int y) const;
    virtual bool intersects(const QRect &r) const;
    virtual bool left_press(int x, int y) { return false; }
    virtual void release(int x, int y);
    virtual bool right_press(int x, int y) { return false; }
    virtual void right_release(int x, int y);
    virtual void drag(int x, int y, int modifiers) {}
    virtual void hover(int x, int y, int modifiers);
    virtual void wheel(int steps, int modifiers) {}
    virtual void double_click(int x, int y) {}
    virtual bool accepts_left() const { return true; }
    virtual bool accepts_right() const { return false; }
    virtual bool accepts_wheel() const { return false; }
    virtual bool accepts_double_click() const { return false; }
    virtual bool accepts_hover() const { return false; }
    virtual int get_min() const { return m_min; }
    virtual int get_max() const { return m_max; }
    virtual void set_auto_scroll(bool on) { m_auto_scroll = on; }
    virtual void tick() {}
    virtual void paint(QPainter &p) {}
    virtual void layout_text(int flags);
    virtual void draw_text(QPainter &p, int flags, int offset);

    // Binding by the owner: context and tag come back in every callback.
    void bind(void *context, int tag)
    {
        m_context = context;
        m_tag = tag;
    }
    void set_parent_widget(QWidget *w) { m_parent = w; }
    void set_text_color(uint32_t argb) { m_text_color = argb; }
    void set_font_record(tcFontRecord *f);
    void set_text_flags(int flags) { m_text_flags = flags; }
    // Asks the bench to repaint the union of box and text box.
    void repaint();
    // Takes "ZUZAD_HFONT" when no font was given.
    void take_default_font();
    // For objects drawn from a frame strip: the default font, then the box
    // sized to one frame of `image` (the given size without one).
    void size_to_frames(tcGuiImage *image);
    bool owner_locked() const; // owner's is_locked(tag)
    const tcString &id() const { return m_id; }
    int kind() const { return m_kind; }
    bool is_visible() const { return m_visible; }
    bool is_ready() const { return m_ready; }
    QRect update_rect() const { return m_box.united(m_text_box); }

    bool m_ready = false;
    bool m_visible = false;
    int m_kind;
    tcBenchMaster *m_owner;
    bool m_auto_scroll = false;
    tcString m_id;
    QWidget *m_parent = nullptr;
    int m_index;
    int m_x = 0, m_y = 0, m_h = 100, m_w = 50;
    QRect m_box{QPoint(0, 0), QPoint(49, 99)};
    QRect m_text_box{QPoint(0, 0), QPoint(49, 99)};
    int m_press_x = 0, m_press_y = 0;
    int m_rpress_x = 0, m_rpress_y = 0;
    bool m_hot = false;
    uint32_t m_fg = 0xFF000000u;
    uint32_t m_bg = 0xFFC0C0C0u;
    uint32_t m_text_color = 0xFF000000u;
    tcFontRecord *m_font_rec = nullptr;
    QFont m_font;
    bool m_has_font = false;
    tcString m_text;
    int m_text_x = 10, m_text_y = 10;
    int m_text_flags = 0x21;
    int m_min = 0, m_max = 0;
    int m_tag = -1;
    void *m_context = nullptr;

protected:
    // Copies the common skin settings onto a clone.
    void copy_base_to(tcGuiObject &o) const;
    int font_space() const { return m_font_rec ? m_font_rec->space : 10; }
    int font_angle() const { return m_font_rec ? m_font_rec->angle : 0; }
};
