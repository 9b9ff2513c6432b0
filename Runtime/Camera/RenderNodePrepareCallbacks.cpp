#include "Runtime/Camera/RenderNodePrepareCallbacks.h"

namespace
{
RenderNodePrepareCallbacks s_Callbacks[kRendererTypeCount];
const RenderNodePrepareCallbacks kNone;
}

void RegisterRenderNodePrepareCallbacks(uint32_t rendererType, RenderNodePrepareCallbacks::Callback prepare,
                                        RenderNodePrepareCallbacks::Callback prepareStrict, uintptr_t userWord0,
                                        uintptr_t userWord1)
{
    if (rendererType < kRendererTypeCount)
        s_Callbacks[rendererType] = RenderNodePrepareCallbacks{prepare, prepareStrict, userWord0, userWord1};
}

const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType)
{
    return rendererType < kRendererTypeCount ? s_Callbacks[rendererType] : kNone;
}
