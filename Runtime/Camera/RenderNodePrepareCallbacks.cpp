#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
bool PrepareNothing(BaseRenderer&, RenderNode*, int, float, PagedLinearAllocator&, uintptr_t, uintptr_t)
{
    return false;
}

RenderNodePrepareCallbacks s_Callbacks[RenderNodePrepareCallbacks::kTableSize];
const RenderNodePrepareCallbacks kDefault{&PrepareNothing, &PrepareNothing, 0, 0, nullptr, nullptr, false};
}

void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepare,
                                        RenderNodePrepareCallbacks::Callback prepareStrict, uintptr_t userWord0,
                                        uintptr_t userWord1)
{
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize)
    {
        ErrorString(Format("Render node prepare callbacks of renderer type %u are refused: only types 0 to 15 have callbacks", rendererType).c_str());
        return;
    }
    s_Callbacks[rendererType] = RenderNodePrepareCallbacks{prepare, prepareStrict, userWord0, userWord1, nullptr, nullptr, prepare != nullptr};
}

bool SetRenderNodePrepareBeginEnd(uint32_t rendererType, RenderNodePrepareCallbacks::BeginCallback begin,
                                  RenderNodePrepareCallbacks::EndCallback end)
{
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize)
        return false;
    s_Callbacks[rendererType].begin = begin;
    s_Callbacks[rendererType].end = end;
    return true;
}

const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType)
{
    if (rendererType >= RenderNodePrepareCallbacks::kTableSize || !s_Callbacks[rendererType].IsRegistered())
        return kDefault;
    return s_Callbacks[rendererType];
}

void UnregisterRenderNodePrepareCallbacks(uint32_t rendererType)
{
    if (rendererType < RenderNodePrepareCallbacks::kTableSize)
        s_Callbacks[rendererType] = RenderNodePrepareCallbacks();
}
