// tcControlGroup: one block of the processor screen. Finds its skin objects by id from its
// binding table, gives each a tag, takes the objects' change callbacks, writes the live
// parameter and global maps (origin 0) and shows the values that the maps hold.
// Owned by tcPX7Bench (created after the skin load, deleted before the skin objects);
// GUI thread only.
#pragma once

#include "model/bindings.h"

#include <QObject>
#include <cstdint>
#include <vector>

class QPainter;
class QRect;
class tcPX7Bench;
class tcParamMap;
class tcGlobalMap;
class tcIniFile;
class tcGuiObject;
struct tcGuiEntryInfo;
class tcGuiButton;
class tcGuiLamp;
class tcGuiCheckBox;
class tcGuiDisplay;
class tcGuiKnob;
class tcGuiSlider;
class tcGuiRadioGroup;
class tcGuiRadioItem;
class tcGuiMeter;
class tcGuiApGraph;
class tcGuiDynGraph;
class tcGuiImage;
class tcGuiGraphDragger;

class tcControlGroup : public QObject
{
    Q_OBJECT
public:
    // Binds every object of the group's table that the skin has with the expected kind
    // (a knob row also takes a slider); missing objects leave their record empty.
    tcControlGroup(tcPX7Bench *bench, tcGroupId group);
    ~tcControlGroup() override;

    // Shows every bound value of the edit channel (sets knob ranges first).
    virtual void refreshAll();
    // Shows or hides every bound object when the state changes.
    virtual void setActive(bool on);
    // User path: sets the knob or slider (which clamps), reads it back, writes the bound
    // parameter on the edit channel (origin 0) and redraws everything bound to it.
    virtual void setControlValue(int tag, int raw);
    // User path for a check box: sets it, writes the bound value (origin 0), redraws.
    virtual void setCheckState(int tag, bool state);
    // Configures the main spectrum graph for this block (curve editor, block number).
    virtual void attachGraph(tcGuiApGraph *graph);

    // Object callbacks (the objects' context is this group).
    virtual void onButton(int tag);
    virtual void onValue(int tag, int value);
    virtual void onCheck(int tag, int state);
    virtual void onRadio(int tag, int item);
    virtual void onText(int tag, const char *text);
    // The typed-value entry of display `tag`: with a null `text` the current value,
    // range and unit; with a text, whether it is a number in range (see tcGuiEntryInfo).
    void describeEntry(int tag, const char *text, tcGuiEntryInfo &out) const;
    virtual void onEditRequest(int tag);
    // The knob tag paired with a display tag, or -1.
    virtual int knobOfDisplay(int tag) const;

    // Refresh routing (no map writes, nothing sent): redraw the objects bound to a
    // parameter (already known to be of the edit channel) or to a global.
    virtual void showParam(uint16_t id);
    virtual void showGlobal(uint16_t id);

    // Gain reduction bytes for this block's curve editor (three bands, or one).
    virtual void feedReduction(const uint8_t *values, int count) {}
    // The curve editor this block attaches to the spectrum graph, if any. A block with an
    // editor owns it, returns it here and feeds it from paramShown() (frequencies, In
    // switches) and feedReduction() (gain reduction); attachGraph() hands it to the graph.
    virtual tcGuiGraphDragger *curveEditor() const { return nullptr; }

    // Lookups by tag: the bound object, or nullptr when unbound or of another kind.
    tcGuiObject *findObject(int tag) const;
    tcGuiButton *button(int tag) const;
    tcGuiLamp *lamp(int tag) const;
    tcGuiCheckBox *checkBox(int tag) const;
    tcGuiDisplay *display(int tag) const;
    tcGuiKnob *knob(int tag) const;
    tcGuiSlider *slider(int tag) const;
    tcGuiRadioGroup *radioGroup(int tag) const;
    tcGuiRadioItem *radioItem(int tag) const;
    tcGuiMeter *meter(int tag) const;
    tcGuiApGraph *apGraph(int tag) const;
    tcGuiDynGraph *dynGraph(int tag) const;
    tcGuiImage *image(int tag) const;

    bool getControlValue(int tag, int &value) const;
    bool getCheckState(int tag, bool &state) const;

    void setDisplayText(int tag, const char *text);
    void setDisplayMarquee(int tag, bool on);
    void setDisplayStatus(int tag, int status);
    void setDisplayUnits(int tag, const char *text);
    void setDisplayEditable(int tag, bool on);
    void setDisplayDoubleClickable(int tag, bool on);

    // Paints the bound objects that meet rect, only while active.
    void paint(QPainter &p, const QRect &rect);

    bool isActive() const { return m_active; }
    int blockNumber() const { return m_blockNumber; }
    tcGroupId groupId() const { return m_group; }
    const tcBinding *bindingOf(int tag) const;

signals:
    void sig_exit_app();
    void sig_minimize();
    void sig_about();
    void sig_pset_save();
    void sig_pset_take();
    void sig_pset_dlg();
    void sig_device_dlg();
    void sig_online();
    void sig_diff_current();
    void sig_password();
    void sig_fppasswd();
    void sig_gui_lock();
    void sig_gui_access();
    void sig_event_dlg();
    void sig_choose_skin();

protected:
    struct Record
    {
        const tcBinding *binding;
        tcGuiObject *object; // nullptr when the skin lacks it
    };

    // Called after a bound parameter of the edit channel was shown or changed: graphs,
    // curve editors and anything else the block derives from it.
    virtual void paramShown(uint16_t id) {}
    virtual void globalShown(uint16_t id) {}

    // Shows one object of a record from the maps (no writes).
    void showRecord(const Record &r);
    // Selects the radio item of `groupTag` whose value is `value` (no callback).
    void selectRadioValue(int groupTag, int32_t value);
    void showObject(int tag, bool on);
    // Sets a knob's range to the raw range of its parameter on the edit channel.
    void setKnobRange(const Record &r);

    const Record *record(int tag) const;
    const std::vector<Record> &records() const { return m_records; }

    uint16_t editChannel() const;
    tcParamMap &map() const;
    tcGlobalMap &globals() const;
    tcIniFile *ini() const;

    tcPX7Bench *m_bench;
    tcGroupId m_group;
    bool m_active = false;
    int m_blockNumber;
    std::vector<Record> m_records;
};
