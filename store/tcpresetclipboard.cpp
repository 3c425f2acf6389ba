/*
 * Each item gets its own tcParamMap, filled from `map` by copyFrom before the item is moved into
 * the list.
 */
#include "tcpresetclipboard.h"

#include "model/tcparammap.h"

tcPresetClipboard::tcPresetClipboard() = default;
tcPresetClipboard::~tcPresetClipboard() = default;

void tcPresetClipboard::add(const tcPresetEntry &entry, const tcParamMap &map)
{
    Item item{entry, std::make_unique<tcParamMap>()};
    item.map->copyFrom(map);
    m_items.push_back(std::move(item));
}
