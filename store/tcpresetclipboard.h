// tcPresetClipboard: an ordered list of presets (record and a private copy of the values),
// filled by Copy or a drag and read by Paste or a drop. Owned by the presets dialog;
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "tcpresetentry.h"

class tcParamMap;

class tcPresetClipboard final
{
public:
    struct Item
    {
        tcPresetEntry entry;
        std::unique_ptr<tcParamMap> map;
    };

    tcPresetClipboard();
    ~tcPresetClipboard();
    tcPresetClipboard(const tcPresetClipboard &) = delete;
    tcPresetClipboard &operator=(const tcPresetClipboard &) = delete;

    void clear() { m_items.clear(); }
    // Appends copies of the record and of every value of `map` (input included).
    void add(const tcPresetEntry &entry, const tcParamMap &map);
    int count() const { return int(m_items.size()); }
    const Item &at(int k) const { return m_items[std::size_t(k)]; }

private:
    std::vector<Item> m_items;
};
