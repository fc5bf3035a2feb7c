/*
 * Runs load, save and validate over the controllers in the order they were added; an exception
 * from any controller ends the walk and passes to the caller.
 */
#include "ui/framework/ConvertSessionFormMapper.h"

#include "ui/framework/DataConvertController.h"

namespace tarnwick {

void TConvertSessionFormMapper::LoadSessionOptions()
{
    for (TDataConvertController* controller : Controllers)
        controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveSessionOptions()
{
    for (TDataConvertController* controller : Controllers)
        controller->SaveSessionOptions();
}

bool TConvertSessionFormMapper::ValidatePages()
{
    for (TDataConvertController* controller : Controllers) {
        // Controllers after the first invalid one are not validated at all.
        if (!controller->Validate())
            return false;
    }
    return true;
}

} // namespace tarnwick
