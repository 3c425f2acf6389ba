// tcPresetContext: what the preset dialogs reach of the main window (the preset table,
// grabber, pusher, live maps, settings and the link). Filled by the main window or a
// test; the pointed-to objects outlive every dialog. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class tcPresetTable;
class tcPresetGrabber;
class tcParamMap;
class tcGlobalMap;
class tcIniFile;
class tcMsgSender;

struct tcPresetContext
{
    tcPresetTable *table = nullptr;
    tcPresetGrabber *grabber = nullptr; // with its scratch map
    tcPresetGrabber *pusher = nullptr;
    tcParamMap *live = nullptr;
    tcGlobalMap *globals = nullptr;
    tcIniFile *settings = nullptr;
    QString favoritesRoot;                 // presets/favorites
    QString workDir;                       // where the package file dialogs start
    std::function<tcMsgSender *()> sender; // null while off-line
    std::function<void()> summaryChanged;  // emits the main window's sig_summary_changed

    tcMsgSender *tx() const { return sender ? sender() : nullptr; }
    // Settings "FACTORY"/"TECH" (0 when there are no settings).
    int techLevel() const;
    // System value 2000 INFOLLOW.
    bool inputFollows() const;
};
