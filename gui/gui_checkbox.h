// tcGuiCheckBox (kind 5): a two-state box. Owned by the bench's list; GUI
// thread only.
#pragma once

#include "gui_object.h"

class tcGuiImage;

class tcGuiCheckBox final : public tcGuiObject
{
public:
    tcGuiCheckBox(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    bool accepts_hover() const override { return true; }

    // Owner's push: repaints when changed, never calls back.
    void set_ticked(bool on);
    bool ticked() const { return m_ticked; }
    int frame() const;

    bool m_ticked = false;
    bool m_pressed = false;
    tcGuiImage *m_image = nullptr;
    tcGuiChangeCallback m_change = nullptr;
};
