// tcBench: an ordered list of skin objects with hit-testing, capture and paint.
// tcBenchMaster: the bench that loads "skin.xml" and owns the resource tables.
// Owned by the host widget (tcZUZadWidget); GUI thread only.
#pragma once

#include "gui_object.h"

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <array>
#include <cstdarg>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class tcGuiImage;
struct tcSkinParser;

class tcBench
{
public:
    explicit tcBench(tcBench *parent = nullptr);
    virtual ~tcBench();
    tcBench(const tcBench &) = delete;
    tcBench &operator=(const tcBench &) = delete;

    virtual bool is_locked(int tag) const { return false; }
    virtual void paint(QPainter &p, const QRect &rect);
    // The owner invalidates that part of its widget (widget = skin pixels).
    virtual void request_update(const QRect &rect) = 0;
    virtual void tick_all();
    virtual void clear();
    // printf-style sink for loader messages; the owner decides where text goes.
    void report(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void vreport(const char *fmt, va_list args) = 0;
    virtual tcFontRecord *find_font(const char *name);

    // Object list, in creation order.
    tcGuiObject *append(std::unique_ptr<tcGuiObject> item);
    tcGuiObject *find_object(std::string_view id) const;
    tcGuiObject *find_object(std::string_view id, int kind) const;
    const std::vector<std::unique_ptr<tcGuiObject>> &objects() const { return m_objects; }

    // Mouse dispatch from the host; each returns true when consumed.
    bool mouse_left_press(int x, int y);
    bool mouse_right_press(int x, int y);
    bool mouse_move(int x, int y, int modifiers);
    void mouse_left_release(int x, int y);
    void mouse_right_release(int x, int y);
    bool mouse_double_click(int x, int y);
    bool mouse_wheel(int x, int y, int steps, int modifiers);
    tcGuiObject *left_captured() const { return m_left_captured; }
    tcGuiObject *right_captured() const { return m_right_captured; }

    const QFont &heading_font() const { return m_hfont; }
    const QFont &mono_font() const { return m_monofont; }
    // A painter target for text measuring only.
    QPixmap &measure_pixmap() { return m_measure; }

    // Device pixels per skin pixel on the host's screen (screen ratio times
    // the host's skin scale). Above 1, images take their @2x pictures.
    qreal pixel_ratio() const { return m_pixel_ratio; }

protected:
    tcGuiObject *m_left_captured = nullptr;
    tcGuiObject *m_right_captured = nullptr;
    QFont m_hfont;
    QFont m_monofont;
    QPixmap m_measure{10, 10};
    qreal m_pixel_ratio = 1.0;
    std::vector<std::unique_ptr<tcGuiObject>> m_objects;
    tcBench *m_parent_bench;
};

struct tcSkinObjRef
{
    tcString id;
    QString objref;
    QString meta;
    int xoffset = 0;
    int yoffset = 0;
};

struct tcSkinScreen
{
    tcString id;
    QString meta, image, title;
    bool visible = false;
    int x = 0, y = 0, number = 0;
    std::vector<tcSkinObjRef> objs;
};

struct tcSkinColor
{
    tcString name;
    uint32_t value = 0xFF000000u;
};
struct tcSkinOffset
{
    tcString name;
    int value = 0;
};
struct tcSkinRegion
{
    tcString name;
    int x = 0, y = 0, w = 100, h = 100;
};

class tcBenchMaster : public tcBench
{
public:
    static constexpr int MAX_COLORS = 256;
    static constexpr int MAX_FONTS = 64;
    static constexpr int MAX_OFFSETS = 10000;
    static constexpr int MAX_REGIONS = 1024;
    static constexpr int MAX_DEPTH = 10;
    static constexpr int FIRST_INDEX = 10001;

    // skin_folder: the directory holding "skin.xml"; shared bitmaps are looked
    // up in "skin_images" two levels above it.
    explicit tcBenchMaster(const QString &skin_folder, tcBench *parent = nullptr);
    ~tcBenchMaster() override;

    void clear() override;
    tcFontRecord *find_font(const char *name) override;
    // 0 on success, -1 on failure (reported).
    virtual int load_skin();
    // Sets the pixel ratio; loaded images change pictures when the ratio
    // crosses 1. Set it before load_skin to load the right pictures at once.
    void set_pixel_ratio(qreal ratio);

    const QString &skin_folder() const { return m_skin_folder; }
    QString skin_file() const;

    // Lookups used while parsing and afterwards.
    const tcSkinColor *find_color(std::string_view name) const;
    const tcSkinOffset *find_offset(std::string_view name) const;
    const tcSkinRegion *find_region(std::string_view name) const;
    const std::vector<tcSkinScreen> &screens() const { return m_screens; }
    int font_count() const { return int(m_fonts.size()); }
    int color_count() const { return int(m_colors.size()); }

    // Value grammars of the skin file. The line for reports comes from the
    // parser that is running (0 outside a parse).
    int eval_int(const char *s);
    uint32_t eval_color(const char *s) const;
    static int eval_align(const char *s);
    // Finds or creates (kind 17) the image object of that id; null for "".
    tcGuiImage *eval_image(const char *s);
    // Resolves a file named by the skin inside the skin folder or the shared
    // "skin_images" folder; nullopt when it would leave them (reported).
    std::optional<QString> resolve_skin_file(const char *name, bool fall_back_to_shared);
    int current_line() const;
    // Next creation index (10001, 10002, ... per load).
    int next_index() { return m_index_counter++; }
    // Radio group created last (radio items join it).
    tcGuiObject *m_last_radio_group = nullptr;

    // Table access for element handlers: nullptr when full (reported).
    tcSkinColor *color_entry(std::string_view name);
    tcSkinOffset *offset_entry(std::string_view name);
    tcSkinRegion *region_entry(std::string_view name);
    tcFontRecord *font_entry(std::string_view name);
    tcSkinScreen *screen_entry(std::string_view name);

private:
    friend struct tcSkinParser;
    void reset_tables();
    void add_builtin_fonts();

    QString m_skin_folder;
    std::vector<tcSkinColor> m_colors;
    std::vector<std::unique_ptr<tcFontRecord>> m_fonts;
    std::vector<tcSkinOffset> m_offsets;
    std::vector<tcSkinRegion> m_regions;
    std::vector<tcSkinScreen> m_screens;
    int m_index_counter = FIRST_INDEX;
    tcSkinParser *m_parser = nullptr; // while load_skin runs
};
