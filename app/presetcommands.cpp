// The main window's preset side: the grabber and pusher, and the commands of
// the "Presets" menu and the skin's preset buttons.
#include "app/tcapwidget.h"

#include "app/applog.h"
#include "app/presetstate.h"

void tcApWidget::createPresetState()
{
    m_presetState = std::make_unique<tcPresetState>();
}

void tcApWidget::destroyPresetState()
{
    m_presetState.reset();
}

void tcApWidget::presetLinkDown() {}

tcParamMap *tcApWidget::grabberMap() { return nullptr; }
void tcApWidget::grabDone() {}
void tcApWidget::presetEntryArrived(int) {}

void tcApWidget::slot_preset_take() {}
void tcApWidget::slot_preset_save() {}
void tcApWidget::slot_preset_dlg() {}
void tcApWidget::slot_diff_current() {}

void tcApWidget::slot_preset_pkg_install()
{
    m_startDir.mkpath(QStringLiteral("presets/autoload"));
}
