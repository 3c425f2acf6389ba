// The few meter and graph operations the control groups use, in one place.
// GUI thread only; every function accepts nullptr and then does nothing.
#pragma once

#include <cstdint>

class tcGuiMeter;
class tcGuiApGraph;
class tcGuiDynGraph;
class tcGuiGraphDragger;

namespace gfx {

// Meters: levels, peaks and overs for both channels at once (repaints what changed).
void meterLevels(tcGuiMeter *m, const uint8_t levels[2], const uint8_t peaks[2], const bool overs[2]);
void meterActive(tcGuiMeter *m, int channel, bool on);
// Changes only the style, keeping clip and channel count.
void meterStyle(tcGuiMeter *m, int style);

// Spectrum graph.
void graphAttach(tcGuiApGraph *g, tcGuiGraphDragger *editor, int blockNumber, const char *title);
int graphView(const tcGuiApGraph *g);
void setGraphView(tcGuiApGraph *g, int bits);
void graphChannel(tcGuiApGraph *g, int channel, bool stereo);
// Level table (0 to 7) of the spectrum trace; the graph does not report it back.
void setGraphRange(tcGuiApGraph *g, int range);
// 500 spectrum bytes from a meter packet, or nullptr to clear.
void graphData(tcGuiApGraph *g, const uint8_t *bytes500);

// Dynamics graph.
void dynMode(tcGuiDynGraph *g, int curveType, int mode, int curves);
void dynCurve(tcGuiDynGraph *g, int curve, float threshold, float ratio, float gain, float ceiling,
              float lowerThreshold, float depth, float lowerRatio);

} // namespace gfx
