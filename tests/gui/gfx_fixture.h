// Shared helpers of the meter, graph and chooser tests: a bench that records
// repaint requests and reports, image strips with one colour per frame, and a
// widget that records the areas it was asked to paint.
#pragma once

#include "gui/tcbench.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

class RecordingMaster : public tcBenchMaster
{
public:
    using tcBenchMaster::tcBenchMaster;
    void request_update(const QRect &r) override { updates.push_back(r); }
    void vreport(const char *fmt, va_list args) override
    {
        char buf[2048];
        std::vsnprintf(buf, sizeof buf, fmt, args);
        reports.emplace_back(buf);
    }
    int count_reports(const std::string &text) const
    {
        int n = 0;
        for (const std::string &r : reports)
            n += r.find(text) != std::string::npos;
        return n;
    }
    std::vector<QRect> updates;
    std::vector<std::string> reports;
};

// A strip of `colors.size()` frames, each fw x fh filled with its colour.
inline bool write_strip(const QString &path, int fw, int fh, const std::vector<QRgb> &colors)
{
    QImage img(fw * int(colors.size()), fh, QImage::Format_RGB32);
    for (size_t i = 0; i < colors.size(); ++i)
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                img.setPixel(int(i) * fw + x, y, colors[i]);
    return img.save(path, "PNG");
}

inline bool write_text(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Renders every visible object of the bench into an image of the given size.
inline QImage render(tcBench &bench, QSize size, QRgb fill = 0xFF202020)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(fill);
    QPainter p(&img);
    bench.paint(p, QRect(QPoint(0, 0), size));
    p.end();
    return img;
}

// A widget that records the region of each paint event.
class PaintSpy : public QWidget
{
public:
    PaintSpy() { resize(800, 700); }
    std::vector<QRegion> regions;

    // Paints a 1x1 marker and waits until its paint arrives; returns every
    // region painted before and with it, the marker removed. A region that
    // an earlier update asked for arrives no later than the marker's.
    std::vector<QRegion> settle()
    {
        regions.clear();
        const QRect marker(799, 699, 1, 1);
        update(marker);
        QDeadlineTimer deadline(3000);
        auto seen = [&] {
            for (const QRegion &r : regions)
                if (r.contains(marker))
                    return true;
            return false;
        };
        while (!seen() && !deadline.hasExpired())
            QTest::qWait(2);
        std::vector<QRegion> out;
        for (QRegion r : regions) {
            r -= QRegion(marker);
            if (!r.isEmpty())
                out.push_back(r);
        }
        regions.clear();
        return out;
    }

protected:
    void paintEvent(QPaintEvent *e) override { regions.push_back(e->region()); }
};
