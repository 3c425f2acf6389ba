// Meter and graph operations of the control groups.
#include "tcgfx.h"

#include "gui/gui_apgraph.h"
#include "gui/gui_dyngraph.h"
#include "gui/gui_meter.h"

#include <span>

namespace gfx {

// Each array must hold exactly two entries, one per channel; they are passed as spans of length 2.
void meterLevels(tcGuiMeter *m, const uint8_t levels[2], const uint8_t peaks[2], const bool overs[2])
{
    if (m)
        m->set_levels(std::span<const uint8_t>(levels, 2), std::span<const uint8_t>(peaks, 2),
                      std::span<const bool>(overs, 2));
}

void meterActive(tcGuiMeter *m, int channel, bool on)
{
    if (m)
        m->set_active(channel, on);
}

void meterStyle(tcGuiMeter *m, int style)
{
    // The meter's own clip and channel count are passed back unchanged.
    if (m)
        m->set_style(style, m->m_clip, m->m_channels);
}

void graphAttach(tcGuiApGraph *g, tcGuiGraphDragger *editor, int blockNumber, const char *title)
{
    if (!g)
        return;
    // The editor is set first, then the title (empty for nullptr), then the layout for the block
    // number.
    g->set_dragger(editor);
    g->set_extra_title(title ? QString::fromUtf8(title) : QString());
    g->select_layout(blockNumber);
}

// Without a graph the view is reported as 0, no bits set.
int graphView(const tcGuiApGraph *g) { return g ? g->display() : 0; }

void setGraphView(tcGuiApGraph *g, int bits)
{
    if (g)
        g->set_display(bits);
}

void graphChannel(tcGuiApGraph *g, int channel, bool stereo)
{
    if (g)
        g->set_channel(channel, stereo);
}

void setGraphRange(tcGuiApGraph *g, int range)
{
    if (g)
        g->set_level_table(range);
}

void graphData(tcGuiApGraph *g, const uint8_t *bytes500)
{
    if (!g)
        return;
    // A non-null pointer must reach DATA_BYTES bytes; nullptr clears the trace.
    if (bytes500)
        g->set_data(std::span<const uint8_t>(bytes500, tcGuiApGraph::DATA_BYTES));
    else
        g->clear_data();
}

void dynMode(tcGuiDynGraph *g, int curveType, int mode, int curves)
{
    if (g)
        g->set_mode(curveType, mode, curves);
}

void dynCurve(tcGuiDynGraph *g, int curve, float threshold, float ratio, float gain, float ceiling,
              float lowerThreshold, float depth, float lowerRatio)
{
    if (g)
        g->set_curve(curve, threshold, ratio, gain, ceiling, lowerThreshold, depth, lowerRatio);
}

} // namespace gfx
