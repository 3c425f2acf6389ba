#pragma once
// The main window's preset side: grabber, pusher and the take window. Owned
// by tcApWidget; GUI thread, except where a member says otherwise.

#include "app/tcapwidget.h"
#include "common/gui/tcpresetcontext.h"
#include "link/tcpresetgrabber.h"

#include <QPointer>

#include <memory>

class tcPresetTakeDlg;

struct tcApWidget::tcPresetState
{
    // Both are reached from the link's receive thread (scratch map, done flags)
    // while the transport exists; they outlive it.
    std::unique_ptr<tcPresetGrabber> grabber; // with its scratch map: every fetch
    std::unique_ptr<tcPresetGrabber> pusher;  // every store
    QPointer<tcPresetTakeDlg> takeWindow;     // at most one, modeless
};
