// tcGuiImage (kind 17): a bitmap strip of equal frames; the picture store of
// every other object and a drawable object itself. Owned by the bench's list;
// GUI thread only.
#pragma once

#include "gui_object.h"

#include <QPixmap>

class tcGuiImage final : public tcGuiObject
{
public:
    tcGuiImage(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    // Loads the file once; later calls do nothing.
    void prepare() override;
    void paint(QPainter &p) override;
    bool accepts_left() const override { return false; }

    void set_file(const QString &path) { m_file = path; }
    void set_sections(int n) { m_sections = n < 1 ? 1 : n; }
    void set_transparent(uint32_t argb) { m_trans = true; m_trans_color = argb; }

    int sections() const { return m_sections; }
    int frame_width() const { return m_w / m_sections; }
    int frame_height() const { return m_h; }
    bool has_pixmap() const { return !m_pixmap.isNull(); }
    const QPixmap &pixmap() const { return m_pixmap; }

    // Frame n at its natural size at (x, y); placeholder when missing.
    void draw_frame(QPainter &p, int n, int x, int y) const;
    // Frame n scaled into target.
    void draw_frame_scaled(QPainter &p, int n, const QRect &target) const;
    // Part of frame n (src in frame coordinates) at dst, unscaled.
    void draw_frame_part(QPainter &p, int n, const QRect &src, QPoint dst) const;
    // The whole picture scaled into target.
    void draw_scaled(QPainter &p, const QRect &target) const;
    // 16 x 16 white square, red outline and diagonals.
    static void draw_placeholder(QPainter &p, int x, int y);

    QString m_file;
    QPixmap m_pixmap;
    int m_sections = 1;
    bool m_trans = false;
    uint32_t m_trans_color = 0;
    bool m_loaded = false;
};
