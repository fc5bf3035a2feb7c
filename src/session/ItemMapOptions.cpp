/*
 * Selects a source item and flags the shared destination as in a set, first or last.
 */
#include "session/ItemMapOptions.h"

namespace tarnwick {

void TNTo1ItemMapOptions::SelectItem(int index)
{
    SourceSet->SelectItem(index);
    TDestOptionsBase* dest = DestSet->CurrentDestOptions();
    dest->InSet = true;
    dest->IsFirstItem = index == 0;
    dest->IsLastItem = ItemCount() == index + 1;
}

} // namespace tarnwick
