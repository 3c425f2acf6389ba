// tcGuiImage (kind 17): a bitmap strip of equal frames; the picture store of
// every other object and a drawable object itself. Owned by the bench's list;
// GUI thread only. Sizes and drawing positions are skin pixels; when the
// bench's pixel ratio is above 1 the picture comes from "NAME@2x.EXT" beside
// the file (twice the size, drawn at the same skin size) where there is one.
#pragma once

#include "gui_object.h"

#include <QPixmap>

class tcGuiImage final : public tcGuiObject
{
public:
    tcGuiImage(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    // Reads the file (and its @2x picture) once; later calls do nothing.
    void prepare() override;
    // Takes the picture for the bench's current pixel ratio. The files were
    // read by prepare: an archive's unpacked folder may be gone by now.
    void reload();
    void paint(QPainter &p) override;
    bool accepts_left() const override { return false; }

    void set_file(const QString &path) { m_file = path; }
    void set_sections(int n) { m_sections = n < 1 ? 1 : n; }
    void set_transparent(uint32_t argb)
    {
        m_trans = true;
        m_trans_color = argb;
    }

    int sections() const { return m_sections; }
    int frame_width() const { return m_w / m_sections; }
    int frame_height() const { return m_h; }
    bool has_pixmap() const { return !m_pixmap.isNull(); }
    // The picture drawn: device pixels, its devicePixelRatio 1 or 2.
    const QPixmap &pixmap() const { return m_pixmap; }
    bool is_double_density() const { return m_pixmap.devicePixelRatio() > 1.0; }
    // "dir/NAME@2x.EXT" for "dir/NAME.EXT".
    static QString double_density_path(const QString &file);

    // Frame n at its natural size at (x, y); placeholder when missing.
    void draw_frame(QPainter &p, int n, int x, int y) const;
    // Frame n scaled into target.
    void draw_frame_scaled(QPainter &p, int n, const QRect &target) const;
    // Part of frame n (src in frame coordinates, skin pixels) at dst, unscaled.
    void draw_frame_part(QPainter &p, int n, const QRect &src, QPoint dst) const;
    // The whole picture scaled into target.
    void draw_scaled(QPainter &p, const QRect &target) const;
    // 16 x 16 white square, red outline and diagonals.
    static void draw_placeholder(QPainter &p, int x, int y);

private:
    // A rectangle of skin pixels in the picture's device pixels.
    QRectF source(const QRect &r) const;
    QPixmap decode(const QByteArray &data) const;
    // Encoded pictures as read: 1x, and @2x when exactly twice its size.
    QByteArray m_data;
    QByteArray m_data_2x;

public:
    QString m_file;
    QPixmap m_pixmap;
    int m_sections = 1;
    bool m_trans = false;
    uint32_t m_trans_color = 0;
    bool m_loaded = false;
};
