#pragma once
// The link state of the main window and its status display texts, as plain data so the
// link core and the window agree without the link including the window. Any thread.

#include <cstdint>

enum class tcLinkState : int32_t {
    None = 0,    // "OffLine "
    Trying = 1,  // "Trying.."
    Pending = 2, // "Pending"
    Online = 3,  // "Online"
    Offline = 4, // "Offline" (or "Rejected" after a refused log-in)
};

inline constexpr uint16_t kControlPort = 55889; // the processor's control link

struct tcLinkStatusText
{
    const char *text;
    int colour; // index into the status display's colours
};

// Status text and colour of a state; `rejected` selects the text after a refused log-in.
constexpr tcLinkStatusText linkStatusText(tcLinkState s, bool onlineMode, bool rejected = false)
{
    switch (s) {
    case tcLinkState::None: return {"OffLine ", 0};
    case tcLinkState::Trying: return {"Trying..", 2};
    case tcLinkState::Pending: return {"Pending", 0};
    case tcLinkState::Online: return {"Online", 0};
    case tcLinkState::Offline:
        if (rejected)
            return {"Rejected", 1};
        return {"Offline", onlineMode ? 1 : 0};
    }
    return {"OffLine ", 0};
}

// The online test: on-line mode on and the state Online.
constexpr bool linkIsOnline(bool onlineMode, tcLinkState s) { return onlineMode && s == tcLinkState::Online; }
