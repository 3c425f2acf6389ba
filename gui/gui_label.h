// tcGuiLabel (kind 16): a background picture with a caption. Owned by the
// bench's list; GUI thread only.
#pragma once

#include "gui_object.h"

class tcGuiImage;

class tcGuiLabel final : public tcGuiObject
{
public:
    tcGuiLabel(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool accepts_left() const override { return false; }

    tcGuiImage *m_image = nullptr;
};
