// Shared helpers of the skin toolkit tests: a master that records reports and
// repaint requests, and temporary skin folders.
#pragma once

#include "gui/tcbench.h"
#include "gui/tczuzadwidget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

class TestMaster : public tcBenchMaster
{
public:
    explicit TestMaster(const QString &folder = QString()) : tcBenchMaster(folder) {}

    void request_update(const QRect &r) override
    {
        updates.push_back(r);
        if (widget)
            guiUpdateSkinRect(widget, r);
    }
    void vreport(const char *fmt, va_list args) override
    {
        char buf[2048];
        std::vsnprintf(buf, sizeof buf, fmt, args);
        reports.emplace_back(buf);
    }
    bool is_locked(int tag) const override { return locked; }

    int count_reports(const std::string &needle) const
    {
        int n = 0;
        for (const auto &r : reports)
            n += r.find(needle) != std::string::npos;
        return n;
    }
    std::string all_reports() const
    {
        std::string s;
        for (const auto &r : reports)
            s += r + "|";
        return s;
    }

    std::vector<std::string> reports;
    std::vector<QRect> updates;
    QWidget *widget = nullptr;
    bool locked = false;
};

// A skin folder in a temporary directory, laid out as skins/<name>/ with a
// shared skin_images/ two levels above it.
struct TempSkin
{
    QTemporaryDir root;
    QString folder;

    explicit TempSkin(const std::string &xml)
    {
        QDir(root.path()).mkpath(QStringLiteral("skins/s"));
        QDir(root.path()).mkpath(QStringLiteral("skin_images"));
        folder = root.path() + QStringLiteral("/skins/s");
        write("skin.xml", xml);
    }
    void write(const QString &name, const std::string &text) const
    {
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(text.data(), qint64(text.size()));
    }
};

inline QString testData(const char *rel) { return QStringLiteral(RN38_TEST_DATA "/gui/") + QLatin1String(rel); }

#include "gui/gui_image.h"

#include <QPainter>
#include <QPixmap>

// Frame n of a strip is filled with stripColour(n).
inline QColor stripColour(int n) { return QColor(n * 9 % 256, 200, 255 - n * 9 % 256); }

// An image object with an in-memory strip of `sections` frames of fw x fh.
inline tcGuiImage *makeStrip(tcBenchMaster &m, const char *id, int sections, int fw, int fh)
{
    auto *img = static_cast<tcGuiImage *>(m.eval_image(id));
    QPixmap pm(sections * fw, fh);
    QPainter p(&pm);
    for (int n = 0; n < sections; ++n)
        p.fillRect(n * fw, 0, fw, fh, stripColour(n));
    p.end();
    img->m_pixmap = pm;
    img->m_w = pm.width();
    img->m_h = pm.height();
    img->set_sections(sections);
    img->m_loaded = true;
    return img;
}

// Records every callback.
struct Calls
{
    std::vector<std::pair<int, int>> values; // (tag, value)
    std::vector<int> clicks;
    std::vector<std::string> texts;
    static void change(void *ctx, int tag, int v) { static_cast<Calls *>(ctx)->values.push_back({tag, v}); }
    static void click(void *ctx, int tag) { static_cast<Calls *>(ctx)->clicks.push_back(tag); }
    static void text(void *ctx, int tag, const char *t) { static_cast<Calls *>(ctx)->texts.push_back(t); }
    std::vector<int> just_values() const
    {
        std::vector<int> v;
        for (auto &p : values)
            v.push_back(p.second);
        return v;
    }
};

template <typename T>
T *addObject(TestMaster &m, const char *id)
{
    return static_cast<T *>(m.append(std::make_unique<T>(&m, id, m.next_index())));
}
