#pragma once
// The main window's preset side: grabber, pusher and the take window. Owned
// by tcApWidget; GUI thread, except where a member says otherwise.

#include "app/tcapwidget.h"

struct tcApWidget::tcPresetState {
};
