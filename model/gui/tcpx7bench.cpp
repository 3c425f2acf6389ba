// Processor bench: skin load, the ten groups, edit state and refresh routing.
#include "tcpx7bench.h"

#include "tcgfx.h"
#include "tcgroups.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include "common/tcinifile.h"
#include "gui/gui_image.h"
#include "gui/tczuzadwidget.h"

#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

// Messages at warning level and above are enabled by default. The qCInfo lines for ordinary loader
// text stay hidden unless this category is enabled.
Q_LOGGING_CATEGORY(lcModelBench, "rn38.model", QtWarningMsg)

namespace {
constexpr uint16_t PID_STEREO_ID = 1000;
constexpr uint16_t PID_PROCMODE_ID = 1001;
// vreport formats into a stack buffer of this size; vsnprintf truncates longer messages.
constexpr int kReportBufferSize = 2048;
} // namespace

tcPX7Bench::tcPX7Bench(tcZUZadWidget *host, const QString &skinFolder, const tcBenchModels &models)
    : tcBenchMaster(skinFolder), m_host(host), m_models(models)
{
    // Both maps are dereferenced without checks by map() and globals(), starting with
    // deriveGraphFromStream just below, before any skin is loaded.
    Q_ASSERT(m_models.map && m_models.globals);
    m_graphCurve = option("GRCURVE", 0);
    deriveGraphFromStream();
}

tcPX7Bench::~tcPX7Bench()
{
    // Options are saved only after a successful load. A failed or absent load does not overwrite
    // the stored values with the defaults.
    if (m_loaded) {
        setOption("SPECTRA_RANGE", m_spectraRange);
        setOption("CONTROL", m_visibleBlock);
    }
    // Groups are destroyed in reverse creation order, and explicitly here so that they go before
    // the base class's skin objects they are bound to.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        it->reset();
}

// ---- options ---------------------------------------------------------------

int tcPX7Bench::option(const char *key, int def) const
{
    return m_models.ini ? m_models.ini->getInt(QStringLiteral("OPTIONS"), QString::fromLatin1(key), def) : def;
}

void tcPX7Bench::setOption(const char *key, int value)
{
    if (m_models.ini)
        m_models.ini->setInt(QStringLiteral("OPTIONS"), QString::fromLatin1(key), value);
}

// ---- loading ---------------------------------------------------------------

int tcPX7Bench::load_skin()
{
    // A reload binds afresh: drop the groups bound to the old objects first.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        it->reset();
    m_visibleGroup = nullptr;
    m_background = nullptr;
    // m_loaded stays false until all groups exist. selectBlock, showParam, paint's callers and the
    // meter feeds all test it, so nothing reaches a half-rebuilt bench in between.
    m_loaded = false;
    m_problems.clear();
    m_files.clear();

    // The base loader must finish first: the groups built below look up skin objects, and each
    // object gets the host widget as its parent.
    if (tcBenchMaster::load_skin() != 0)
        return -1;
    for (const auto &o : objects())
        o->set_parent_widget(m_host);

    m_background = static_cast<tcGuiImage *>(find_object("BKGRND", GUI_KIND_IMAGE));
    if (!m_background) {
        report("ERROR: Loading the skin file, no BKGRND image found");
        return -1;
    }
    m_bgWidth = m_background->m_w;
    m_bgHeight = m_background->m_h;

    // Every group slot is filled here, which is what lets refreshAllGroups, showParam and
    // showGlobal call the groups without null checks once m_loaded is set.
    m_groups[size_t(tcGroupId::Main)] = std::make_unique<tcControlGroupMain>(this);
    m_groups[size_t(tcGroupId::Input)] = std::make_unique<tcControlGroupInput>(this);
    m_groups[size_t(tcGroupId::Filter)] = std::make_unique<tcControlGroupFilter>(this);
    m_groups[size_t(tcGroupId::Expander)] = std::make_unique<tcControlGroupExpander>(this);
    m_groups[size_t(tcGroupId::DeEsser)] = std::make_unique<tcControlGroupDeEsser>(this);
    m_groups[size_t(tcGroupId::Parametric)] = std::make_unique<tcControlGroupParametric>(this);
    m_groups[size_t(tcGroupId::Compressor)] = std::make_unique<tcControlGroupCompressor>(this);
    m_groups[size_t(tcGroupId::MBLimiter)] = std::make_unique<tcControlGroupMBLimiter>(this);
    m_groups[size_t(tcGroupId::Output)] = std::make_unique<tcControlGroupOutput>(this);
    m_groups[size_t(tcGroupId::System)] = std::make_unique<tcControlGroupSystem>(this);
    m_loaded = true;
    refreshAllGroups();

    // A stored range outside 0 to 7 is clamped rather than rejected, so 9 becomes 7 and -1 becomes
    // 0. The current value is the default when no option is stored.
    m_spectraRange = std::clamp(option("SPECTRA_RANGE", m_spectraRange), 0, 7);
    gfx::setGraphRange(graph(), m_spectraRange);
    mainGroup()->setActive(true);
    m_visibleBlock = option("CONTROL", 0);
    // selectBlock returns early unless m_loaded is set, so it must run after the assignment above.
    selectBlock(m_visibleBlock);

    // MAP_STRM is read again because the link may have changed it since construction.
    // setGraphSource then writes the same source and channel back and updates the graph buttons.
    deriveGraphFromStream();
    setGraphSource(m_graphSource, m_graphChannel);
    setGraphCurve(m_graphCurve, m_editChannel);
    mainGroup()->resetMeters();
    return 0;
}

void tcPX7Bench::layoutWindow()
{
    if (!m_host)
        return;
    m_host->setWindowFlags(Qt::WindowFlags(2049)); // a frameless top-level window
    m_host->set_skin_size(QSize(m_bgWidth, m_bgHeight));
}

// ---- groups ----------------------------------------------------------------

tcControlGroup *tcPX7Bench::group(tcGroupId id) const { return m_groups[size_t(id)].get(); }

tcControlGroupMain *tcPX7Bench::mainGroup() const { return static_cast<tcControlGroupMain *>(group(tcGroupId::Main)); }

tcGuiApGraph *tcPX7Bench::graph() const
{
    tcControlGroupMain *m = mainGroup();
    return m ? m->apGraph(tcControlGroupMain::GRAPH) : nullptr;
}

bool tcPX7Bench::stereo() const { return map().getBool(PID_STEREO_ID, 0); }

void tcPX7Bench::refreshAllGroups()
{
    for (const auto &g : m_groups)
        if (g)
            g->refreshAll();
}

tcControlGroup *tcPX7Bench::groupForBlock(int n) const
{
    switch (n) {
    case 0: return group(tcGroupId::System);
    case 1: return group(tcGroupId::Output);
    case 2:
        // Block 2 depends on the edit channel's processing mode: mode 1 shows the multiband
        // limiter, any other value the compressor. Any n outside 0 to 6, for example -1 or 9,
        // falls to the input group.
        return map().getInt(PID_PROCMODE_ID, m_editChannel) == 1 ? group(tcGroupId::MBLimiter)
                                                                 : group(tcGroupId::Compressor);
    case 3: return group(tcGroupId::Parametric);
    case 4: return group(tcGroupId::DeEsser);
    case 5: return group(tcGroupId::Expander);
    case 6: return group(tcGroupId::Filter);
    default: return group(tcGroupId::Input);
    }
}

// ---- edit state --------------------------------------------------------------

void tcPX7Bench::selectBlock(int n)
{
    if (!m_loaded)
        return;
    tcControlGroup *chosen = groupForBlock(n);
    // Host painting is suspended while groups switch, so no frame shows two groups active. It is
    // re-enabled only if it was enabled on entry, so an outer suspension is left as it was.
    const bool updates = m_host && m_host->updatesEnabled();
    if (updates)
        m_host->setUpdatesEnabled(false);
    for (const auto &g : m_groups)
        if (g && g.get() != chosen && g.get() != mainGroup())
            g->setActive(false);
    chosen->setActive(true);
    chosen->attachGraph(graph());
    m_visibleBlock = n;
    m_visibleGroup = chosen;
    mainGroup()->updateFlowButtons();
    if (updates) {
        m_host->setUpdatesEnabled(true);
        m_host->update();
    }
}

void tcPX7Bench::selectChannel(int ch)
{
    if (ch != 0 && ch != 1)
        return;
    m_selectedChannel = ch;
    // In stereo both channels share channel 0's parameters, so the edit channel is 0 whichever
    // side is selected. The selected channel is still remembered for when stereo is switched off.
    const uint16_t edit = stereo() ? 0 : uint16_t(ch);
    if (edit != m_editChannel) {
        m_editChannel = edit;
        const int old = globals().getInt(GID_MAP_STRM);
        // MAP_STRM packs the graph source in the 2 and the channel in the 1. The source part of
        // the old value is kept and only the channel is replaced; for example, old 3 with edit
        // channel 0 becomes 2.
        globals().setInt(GID_MAP_STRM, (edit ? 1 : 0) + ((old == 2 || old == 3) ? 2 : 0), ORIGIN_USER);
        if (m_loaded) {
            refreshAllGroups();
            const bool dynamicsShown =
                m_visibleGroup == group(tcGroupId::Compressor) || m_visibleGroup == group(tcGroupId::MBLimiter);
            // The other channel may use the other processing mode. When the two modes differ, the
            // dynamics block is selected again so that groupForBlock picks the group matching the
            // new edit channel.
            if (dynamicsShown && map().getInt(PID_PROCMODE_ID, 0) != map().getInt(PID_PROCMODE_ID, 1))
                selectBlock(2);
        }
        setGraphSource(m_graphSource, m_editChannel);
        setGraphCurve(m_graphCurve, m_editChannel);
    }
    if (m_loaded)
        mainGroup()->updateFlowButtons();
}

void tcPX7Bench::setStereo(bool on)
{
    if (stereo() == on)
        return;
    // The link is written before selectChannel(0), so selectChannel already sees stereo on and
    // keeps channel 0 as the edit channel. showParam then redraws whatever is bound to the link.
    map().setBool(PID_STEREO_ID, 0, on, ORIGIN_USER);
    selectChannel(0);
    showParam(PID_STEREO_ID);
}

// ---- refresh routing ----------------------------------------------------------

void tcPX7Bench::refreshParam(uint16_t id, uint16_t ch)
{
    // Ids the parameter map does not know are dropped before any group sees them.
    if (tcParamMap::kindOf(id) < 0)
        return;
    // A shared parameter is shown whichever channel it was reported for.
    if (!tcParamMap::isChannelIndependent(id) && ch != m_editChannel)
        return;
    showParam(id);
}

void tcPX7Bench::showParam(uint16_t id)
{
    if (!m_loaded)
        return;
    for (const auto &g : m_groups)
        g->showParam(id);
    // The stereo link can also change from the processor or a preset, not only through setStereo.
    // The edit channel is therefore recomputed here and re-selected when it no longer matches.
    if (id == PID_STEREO_ID) {
        // The edited channel follows the link whoever changed it.
        const uint16_t want = stereo() ? 0 : uint16_t(m_selectedChannel);
        if (want != m_editChannel)
            selectChannel(m_selectedChannel);
    } else if (id == PID_PROCMODE_ID) {
        const bool dynamicsShown =
            m_visibleGroup == group(tcGroupId::Compressor) || m_visibleGroup == group(tcGroupId::MBLimiter);
        // A mode change re-selects block 2 only if the other dynamics group should now be shown.
        // If the visible group already matches the mode, nothing is swapped.
        if (dynamicsShown && groupForBlock(2) != m_visibleGroup)
            selectBlock(2);
    }
}

void tcPX7Bench::refreshGlobal(uint16_t id)
{
    if (tcGlobalMap::kindOf(id) < 0)
        return;
    showGlobal(id);
}

void tcPX7Bench::showGlobal(uint16_t id)
{
    // MAP_STRM is handled before the m_loaded check, so the bench's graph source and channel stay
    // in step with the map even when no skin is loaded.
    if (id == GID_MAP_STRM) {
        deriveGraphFromStream();
        gfx::graphChannel(graph(), m_graphChannel, stereo());
    }
    if (!m_loaded)
        return;
    for (const auto &g : m_groups)
        g->showGlobal(id);
}

// ---- graph -------------------------------------------------------------------

void tcPX7Bench::deriveGraphFromStream()
{
    const int v = globals().getInt(GID_MAP_STRM);
    // Decodes the same packing setGraphSource writes: 0 means source 0 and channel 0, 1 means
    // source 0 and channel 1, 2 means source 1 and channel 0, 3 means source 1 and channel 1.
    // Other values read as source 0 and channel 0.
    m_graphSource = (v == 2 || v == 3) ? 1 : 0;
    m_graphChannel = (v == 1 || v == 3) ? 1 : 0;
}

void tcPX7Bench::setGraphSource(int source, int ch)
{
    m_graphSource = source ? 1 : 0;
    m_graphChannel = ch ? 1 : 0;
    // Example: source 1 with channel 0 stores 2. Any nonzero argument counts as 1, so the stored
    // value is always 0 to 3.
    globals().setInt(GID_MAP_STRM, m_graphSource ? (m_graphChannel ? 3 : 2) : (m_graphChannel ? 1 : 0), ORIGIN_USER);
    gfx::graphChannel(graph(), m_graphChannel, stereo());
    if (m_loaded)
        mainGroup()->updateGraphButtons();
}

void tcPX7Bench::setGraphCurve(int curve, int ch)
{
    // The option is written only when the curve actually changes. The graph channel and buttons
    // are updated on every call, since the channel argument may differ.
    if (curve != m_graphCurve) {
        m_graphCurve = curve;
        setOption("GRCURVE", curve);
    }
    gfx::graphChannel(graph(), ch ? 1 : 0, stereo());
    if (m_loaded)
        mainGroup()->updateGraphButtons();
}

void tcPX7Bench::setGraphView(int bits)
{
    gfx::setGraphView(graph(), bits);
    setOption("GRAPHVIEW", bits);
    // The visible group attaches the graph again so that it picks up the new view bits.
    if (m_visibleGroup)
        m_visibleGroup->attachGraph(graph());
}

int tcPX7Bench::graphView() const { return gfx::graphView(graph()); }

// ---- meters --------------------------------------------------------------------

void tcPX7Bench::feedMeters(std::span<const uint8_t> packet)
{
    // Only the packet's start pointer is passed on, so anything shorter than kMeterPacketSize is
    // dropped here. Longer packets are passed on unchanged.
    if (!m_loaded || packet.size() < size_t(kMeterPacketSize))
        return;
    mainGroup()->feedMeters(packet.data());
}

void tcPX7Bench::linkDown()
{
    if (m_loaded)
        mainGroup()->resetMeters();
}

void tcPX7Bench::setMetersStale(bool stale)
{
    if (m_loaded)
        mainGroup()->setMetersStale(stale);
}

// ---- tcBench -------------------------------------------------------------------

void tcPX7Bench::paint(QPainter &p, const QRect &rect)
{
    p.save();
    p.setClipRect(rect);
    // A graph paints every pixel of its box: a repaint inside one (the
    // analyser's plot on each meter tick) needs no background.
    const auto underGraph = [this, &rect] {
        for (const auto &o : objects())
            if ((o->kind() == GUI_KIND_APGRAPH || o->kind() == GUI_KIND_DYNGRAPH) && o->is_visible()
                && QRect(o->m_x, o->m_y, o->m_w, o->m_h).contains(rect))
                return true;
        return false;
    };
    // The background is redrawn only when the rect lies wholly outside every visible graph box.
    // For example, a repaint of just the analyser plot skips it, while one overlapping a graph
    // edge still paints it.
    if (m_background && m_background->has_pixmap() && rect != m_pending && !underGraph()) {
        // One skin pixel more on each side: at a fractional scale the edge
        // of a scaled part would otherwise blend with what lies outside it.
        const QRect part = rect.adjusted(-1, -1, 1, 1);
        const QPoint origin(m_background->m_x, m_background->m_y);
        // The source rectangle is the same area expressed relative to the background image's
        // origin; the destination stays in skin coordinates at the area's top-left.
        m_background->draw_frame_part(p, 0, part.translated(-origin), part.topLeft());
    }
    // Groups paint after the background so that their controls cover it; all run inside the clip
    // set above.
    for (const auto &g : m_groups)
        if (g)
            g->paint(p, rect);
    p.restore();
}

void tcPX7Bench::request_update(const QRect &rect)
{
    if (m_host)
        m_host->update_skin_rect(rect);
    // m_pending is reset to a rect that is inverted, and so empty, after every update request.
    m_pending = QRect(QPoint(0, 0), QPoint(-2, -2));
}

void tcPX7Bench::vreport(const char *fmt, va_list args)
{
    char buffer[kReportBufferSize];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    // m_lastReport keeps the untrimmed, possibly truncated text; only the trimmed view below is
    // parsed and logged.
    m_lastReport = buffer;
    std::string_view text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    // The loader names every file it enters and leaves: keep the stack so that
    // each problem carries the file it was found in.
    auto quoted = [](std::string_view t, std::string_view prefix) -> std::optional<std::string> {
        // Only a line of the form prefix, path, closing quote matches. The result is the part
        // after the last slash; for example, Entering file "skins/x/main.xml" pushes main.xml.
        if (!t.starts_with(prefix) || t.size() < prefix.size() + 1 || t.back() != '"')
            return std::nullopt;
        const std::string path(t.substr(prefix.size(), t.size() - prefix.size() - 1));
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    if (const auto f = quoted(text, "Entering file \"")) {
        m_files.push_back(*f);
    } else if (quoted(text, "Leaving file \"")) {
        // A leave without a matching enter is ignored rather than popping an empty stack.
        if (!m_files.empty())
            m_files.pop_back();
    } else if (text.starts_with("ERROR") || text.starts_with("WARNING") || text.starts_with("Parse error")
               || text.starts_with("XML ") || text.starts_with("Couldn't")) {
        std::string entry;
        const int line = current_line();
        if (!m_files.empty())
            entry = m_files.back() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
        entry += text;
        qCWarning(lcModelBench, "skin: %s", entry.c_str());
        m_problems.push_back(std::move(entry));
        return;
    }
    // Any text that is neither a file enter or leave nor a recognised problem is logged at info
    // level and not collected.
    qCInfo(lcModelBench, "skin: %.*s", int(text.size()), text.data());
}
