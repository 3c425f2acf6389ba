// tcGuiLamp (kind 4): shows one frame per state; display only. Owned by the
// bench's list; GUI thread only.
#pragma once

#include "gui_object.h"

class tcGuiImage;

class tcGuiLamp final : public tcGuiObject
{
public:
    tcGuiLamp(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool accepts_left() const override { return false; }
    bool accepts_hover() const override { return true; }

    // Owner's push: repaints when changed.
    void set_state(int state);
    int state() const { return m_state; }
    int frame() const;

    int m_state = 0;
    tcGuiImage *m_image = nullptr;
};
