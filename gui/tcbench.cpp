/*
 * Keeps an ordered list of owned GUI objects, paints and ticks them in list order, and routes each
 * press, double click or wheel event to the first object in the list that accepts it at that
 * point; a captured object then takes drags and the release. tcBenchMaster adds the skin's named
 * tables of colors, offsets, regions, fonts and screens with find-or-create entries, the value
 * grammars used by skin attribute setters, and resolve_skin_file, which confines names to the skin
 * folder or the shared image folder. A plain bench asks its parent for fonts.
 */
#include "tcbench.h"

#include "gui_image.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

// ---------------------------------------------------------------- tcBench

tcBench::tcBench(tcBench *parent) : m_parent_bench(parent) {}

// Captured pointers are cleared before the objects they point at are destroyed.
tcBench::~tcBench()
{
    m_left_captured = m_right_captured = nullptr;
    m_objects.clear();
}

void tcBench::report(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vreport(fmt, args);
    va_end(args);
}

// save and restore keep object painters from leaking state; objects later in the list paint over
// earlier ones, and those outside rect are skipped.
void tcBench::paint(QPainter &p, const QRect &rect)
{
    p.save();
    for (const auto &o : m_objects)
        if (o->intersects(rect))
            o->paint(p);
    p.restore();
}

void tcBench::tick_all()
{
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_objects[i]->tick();
}

void tcBench::clear()
{
    m_left_captured = m_right_captured = nullptr;
    m_objects.clear();
    m_hfont = QFont();
    m_monofont = QFont();
}

tcFontRecord *tcBench::find_font(const char *name)
{
    return m_parent_bench ? m_parent_bench->find_font(name) : nullptr;
}

tcGuiObject *tcBench::append(std::unique_ptr<tcGuiObject> item)
{
    Q_ASSERT_X(item != nullptr, "tcBench::append", "item != NULL");
    m_objects.push_back(std::move(item));
    return m_objects.back().get();
}

tcGuiObject *tcBench::find_object(std::string_view id) const
{
    const tcString key(id);
    for (const auto &o : m_objects)
        if (o->m_id == key)
            return o.get();
    return nullptr;
}

// Only the first object with the id is checked: a wrong kind gives null even if a later object
// matches.
tcGuiObject *tcBench::find_object(std::string_view id, int kind) const
{
    tcGuiObject *o = find_object(id);
    return o && o->m_kind == kind ? o : nullptr;
}

// The first accepting object under the point, in list order, consumes the press and the search
// stops; it is captured only when left_press returns true.
bool tcBench::mouse_left_press(int x, int y)
{
    for (const auto &o : m_objects) {
        if (o->accepts_left() && o->contains(x, y)) {
            if (o->left_press(x, y))
                m_left_captured = o.get();
            return true;
        }
    }
    return false;
}

bool tcBench::mouse_right_press(int x, int y)
{
    for (const auto &o : m_objects) {
        if (o->accepts_right() && o->contains(x, y)) {
            if (o->right_press(x, y))
                m_right_captured = o.get();
            return true;
        }
    }
    return false;
}

// A captured object receives every move and the call returns true; otherwise each hover-accepting
// object is told of the move wherever the pointer is, and the call returns false.
bool tcBench::mouse_move(int x, int y, int modifiers)
{
    if (m_left_captured) {
        m_left_captured->drag(x, y, modifiers);
        return true;
    }
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i]->accepts_hover())
            m_objects[i]->hover(x, y, modifiers);
    return false;
}

void tcBench::mouse_left_release(int x, int y)
{
    if (tcGuiObject *o = std::exchange(m_left_captured, nullptr))
        o->release(x, y);
}

void tcBench::mouse_right_release(int x, int y)
{
    if (tcGuiObject *o = std::exchange(m_right_captured, nullptr))
        o->release(x, y);
}

bool tcBench::mouse_double_click(int x, int y)
{
    for (const auto &o : m_objects) {
        if (o->accepts_double_click() && o->contains(x, y)) {
            o->double_click(x, y);
            return true;
        }
    }
    return false;
}

bool tcBench::mouse_wheel(int x, int y, int steps, int modifiers)
{
    for (const auto &o : m_objects) {
        if (o->accepts_wheel() && o->contains(x, y)) {
            o->wheel(steps, modifiers);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------- tcBenchMaster

tcBenchMaster::tcBenchMaster(const QString &skin_folder, tcBench *parent)
    : tcBench(parent), m_skin_folder(QDir::cleanPath(skin_folder))
{
    reset_tables();
}

tcBenchMaster::~tcBenchMaster()
{
    // Objects may point at font records: drop them first.
    tcBench::clear();
}

QString tcBenchMaster::skin_file() const { return m_skin_folder + QStringLiteral("/skin.xml"); }

void tcBenchMaster::set_pixel_ratio(qreal ratio)
{
    const bool was_high = m_pixel_ratio > 1.0;
    m_pixel_ratio = ratio;
    if (was_high == (ratio > 1.0))
        return;
    for (const auto &o : m_objects)
        if (o->kind() == GUI_KIND_IMAGE && o->is_ready())
            static_cast<tcGuiImage *>(o.get())->reload();
}

// Objects go first, through the base clear, before the font records and screens they may
// reference.
void tcBenchMaster::clear()
{
    tcBench::clear();
    m_screens.clear();
    m_fonts.clear();
    m_last_radio_group = nullptr;
}

void tcBenchMaster::reset_tables()
{
    m_colors.clear();
    m_offsets.clear();
    m_regions.clear();
    m_fonts.clear();
    m_screens.clear();
    // With capacity at the cap and entries added only below it, color_entry and region_entry never
    // reallocate, so pointers they returned earlier stay valid.
    m_colors.reserve(MAX_COLORS);
    m_regions.reserve(MAX_REGIONS);
}

// Created through font_entry, so a later font_entry with the same name returns and modifies these
// records rather than adding new ones.
void tcBenchMaster::add_builtin_fonts()
{
    tcFontRecord *h = font_entry("ZUZAD_HFONT");
    h->set_face(QStringLiteral("Arial"));
    h->set_size(14);
    h->space = 11;
    tcFontRecord *m = font_entry("ZUZAD_MONOFONT");
    m->set_face(QStringLiteral("Lucida Console"));
    m->font.setStyleHint(QFont::Monospace);
    m->set_size(15);
    m->space = 11;
}

// Exact-name lookup in this master's own fonts; unlike the base version it does not consult the
// parent bench. Null or empty names find nothing.
tcFontRecord *tcBenchMaster::find_font(const char *name)
{
    if (!name || !*name)
        return nullptr;
    const tcString key(name);
    for (const auto &f : m_fonts)
        if (f->name == key)
            return f.get();
    return nullptr;
}

template <typename T>
static T *findIn(std::vector<T> &v, std::string_view name)
{
    const tcString key(name);
    for (auto &e : v)
        if (e.name == key)
            return &e;
    return nullptr;
}

const tcSkinColor *tcBenchMaster::find_color(std::string_view name) const
{
    return findIn(const_cast<std::vector<tcSkinColor> &>(m_colors), name);
}

const tcSkinOffset *tcBenchMaster::find_offset(std::string_view name) const
{
    return findIn(const_cast<std::vector<tcSkinOffset> &>(m_offsets), name);
}

const tcSkinRegion *tcBenchMaster::find_region(std::string_view name) const
{
    return findIn(const_cast<std::vector<tcSkinRegion> &>(m_regions), name);
}

// Find-or-create: an existing name returns its entry; a new one starts opaque black. Past
// MAX_COLORS it reports and returns null, so callers must check.
tcSkinColor *tcBenchMaster::color_entry(std::string_view name)
{
    if (tcSkinColor *c = findIn(m_colors, name))
        return c;
    if (int(m_colors.size()) >= MAX_COLORS) {
        report("ERROR: Maximimum number of COLOR objects exceeded");
        return nullptr;
    }
    m_colors.push_back({tcString(name), 0xFF000000u});
    return &m_colors.back();
}

tcSkinOffset *tcBenchMaster::offset_entry(std::string_view name)
{
    if (tcSkinOffset *o = findIn(m_offsets, name))
        return o;
    if (int(m_offsets.size()) >= MAX_OFFSETS) {
        report("ERROR: Maximimum number of OFFSET objects exceeded");
        return nullptr;
    }
    m_offsets.push_back({tcString(name), 0});
    return &m_offsets.back();
}

tcSkinRegion *tcBenchMaster::region_entry(std::string_view name)
{
    if (tcSkinRegion *r = findIn(m_regions, name))
        return r;
    if (int(m_regions.size()) >= MAX_REGIONS) {
        report("ERROR: Maximimum number of REGION objects exceeded");
        return nullptr;
    }
    m_regions.push_back({tcString(name)});
    return &m_regions.back();
}

// New fonts get the Arial, size 14, non-bold defaults; each record is heap-allocated, so its
// address survives growth of m_fonts.
tcFontRecord *tcBenchMaster::font_entry(std::string_view name)
{
    const std::string n(name);
    if (tcFontRecord *f = find_font(n.c_str()))
        return f;
    if (int(m_fonts.size()) >= MAX_FONTS) {
        report("ERROR: Maximimum number of FONT objects exceeded");
        return nullptr;
    }
    auto f = std::make_unique<tcFontRecord>();
    f->name.set(name);
    f->set_face(QStringLiteral("Arial"));
    f->set_size(14);
    f->set_bold(false);
    m_fonts.push_back(std::move(f));
    return m_fonts.back().get();
}

tcSkinScreen *tcBenchMaster::screen_entry(std::string_view name)
{
    const tcString key(name);
    for (auto &s : m_screens)
        if (s.id == key)
            return &s;
    m_screens.push_back({});
    m_screens.back().id = key;
    return &m_screens.back();
}

// ------------------------------------------------------------ value grammars

namespace {
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr int64_t kLimit = int64_t(1) << 40; // keeps the running sums far from overflow
int64_t bounded(int64_t v) { return std::clamp<int64_t>(v, -kLimit, kLimit); }
} // namespace

// A string that exactly names an offset returns its value. Otherwise digits build a number, '+' or
// '-' sets the sign for what follows, a letter starts an offset name running to the next space,
// tab, '+' or '-', and any other character ends the pending number. With offset "left" at 100,
// "left+10-3" gives 100, then 110, then 107.
int tcBenchMaster::eval_int(const char *s)
{
    if (!s || !*s)
        return 0;
    if (const tcSkinOffset *o = find_offset(s))
        return o->value;
    int64_t total = 0, pending = 0;
    int sign = 1;
    const char *p = s;
    while (*p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            pending = bounded(pending * 10 + (c - '0'));
            ++p;
        } else if (c == '-' || c == '+') {
            total = bounded(total + sign * pending);
            pending = 0;
            sign = c == '-' ? -1 : 1;
            ++p;
        } else if (isLetter(c)) {
            total = bounded(total + sign * pending);
            pending = 0;
            const char *start = p;
            while (*p && *p != ' ' && *p != '\t' && *p != '-' && *p != '+')
                ++p;
            const std::string name(start, size_t(p - start));
            if (const tcSkinOffset *o = find_offset(name)) {
                total = bounded(total + sign * int64_t(o->value));
            } else {
                report("ERROR: Could not find a definition for offset \"%s\" on line %d of the skin file.",
                       name.c_str(), current_line());
            }
            if (*p == '-' || *p == '+') {
                sign = *p == '-' ? -1 : 1;
                ++p;
            }
        } else {
            total = bounded(total + sign * pending);
            pending = 0;
            ++p;
        }
    }
    // Both parts stay within 2^40 either side of zero, so this last sum cannot overflow before the
    // clamp to the int range.
    total += sign * pending;
    return int(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

// A named color wins; otherwise the text is read as hex, only the low 24 bits kept and alpha
// forced opaque: "ff8000" gives 0xFFFF8000, and text that is not hex gives opaque black.
uint32_t tcBenchMaster::eval_color(const char *s) const
{
    if (!s || !*s)
        return 0xFF000000u;
    if (const tcSkinColor *c = find_color(s))
        return c->value;
    const unsigned long v = std::strtoul(s, nullptr, 16);
    return 0xFF000000u | (uint32_t(v) & 0x00FFFFFFu);
}

// The first character picks one flag and the second another, each with a fallback: "br" gives
// 0x42, "c" alone gives 0x81, and an empty string 0x21.
int tcBenchMaster::eval_align(const char *s)
{
    if (!s || !*s)
        return 0x21;
    int flags = s[0] == 'b' ? 0x40 : s[0] == 'c' ? 0x80 : 0x20;
    const char h = s[1];
    flags |= h == 'c' ? 0x04 : h == 'r' ? 0x02 : 0x01;
    return flags;
}

// An existing image id returns that image; an id of another kind is reported and gives null; an
// unknown id creates and appends an image that later uses of the name share.
tcGuiImage *tcBenchMaster::eval_image(const char *s)
{
    if (!s || !*s)
        return nullptr;
    if (tcGuiObject *o = find_object(s)) {
        if (o->m_kind == GUI_KIND_IMAGE)
            return static_cast<tcGuiImage *>(o);
        report("ERROR: Object \"%s\" on line %d of the skin file is not an image.", s, current_line());
        return nullptr;
    }
    return static_cast<tcGuiImage *>(append(std::make_unique<tcGuiImage>(this, s, next_index())));
}

// With skin folder "/s/skins/blue", "img\a.png" becomes "img/a.png", looked up first as
// "/s/skins/blue/img/a.png", then, with fallback, as "/s/skin_images/img/a.png".
std::optional<QString> tcBenchMaster::resolve_skin_file(const char *name, bool fall_back_to_shared)
{
    if (!name || !*name)
        return std::nullopt;
    QString rel = QString::fromUtf8(name);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A skin may only name files below its own folder (or the shared one):
    // no absolute paths, drive letters, or ".." components.
    const QStringList parts = rel.split(QLatin1Char('/'));
    // A colon as second character rejects drive-letter forms like "C:x" on every platform; the
    // split parts catch ".." anywhere in the path.
    const bool escapes = rel.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(rel)
                         || (rel.size() > 1 && rel[1] == QLatin1Char(':')) || parts.contains(QStringLiteral(".."));
    if (escapes) {
        report("ERROR: File \"%s\" on line %d of the skin file is outside the skin folder.", name, current_line());
        return std::nullopt;
    }
    // A link inside the folder must not lead out of it either.
    auto inside = [](const QString &file, const QString &folder) {
        const QString f = QFileInfo(file).canonicalFilePath();
        const QString d = QFileInfo(folder).canonicalFilePath();
        // canonicalFilePath is empty for missing paths, and the appended '/' stops a sibling such
        // as "/s/blue2" matching folder "/s/blue".
        return !f.isEmpty() && !d.isEmpty() && f.startsWith(d + QLatin1Char('/'));
    };
    const QString first = QDir::cleanPath(m_skin_folder + QLatin1Char('/') + rel);
    if (QFileInfo::exists(first)) {
        if (inside(first, m_skin_folder))
            return first;
        report("ERROR: File \"%s\" on line %d of the skin file is outside the skin folder.", name, current_line());
        return std::nullopt;
    }
    if (!fall_back_to_shared)
        return first;
    QDir shared(m_skin_folder);
    // The shared folder is "skin_images" two levels above the skin folder; if any step fails the
    // first path is returned.
    if (shared.cdUp() && shared.cdUp() && shared.cd(QStringLiteral("skin_images"))) {
        const QString second = QDir::cleanPath(shared.path() + QLatin1Char('/') + rel);
        if (QFileInfo::exists(second) && inside(second, shared.path()))
            return second;
    }
    return first;
}
