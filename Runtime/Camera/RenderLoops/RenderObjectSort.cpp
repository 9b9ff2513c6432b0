#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/Shader.h"

int32_t GetRenderObjectShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const ForwardOpaqueObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const ForwardTransparentObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(RenderLoopObject* first, RenderLoopObject* last, size_t budget, const DeferredObjectOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderLoopEntries(const ReflectionProbeSortData** first, const ReflectionProbeSortData** last, size_t budget,
                           const ReflectionProbeOrder& order)
{
    IntroSort(first, last, ptrdiff_t(budget), order);
}

void SortRenderObjects(RenderLoopObject* first, RenderLoopObject* last, const RenderNode* nodes, bool opaque, bool roughFrontToBack)
{
    if (last - first < 2)
        return;
    const size_t count = size_t(last - first);
    if (opaque)
        SortRenderLoopEntries(first, last, count, ForwardOpaqueObjectOrder{first, nodes, roughFrontToBack});
    else
        SortRenderLoopEntries(first, last, count, ForwardTransparentObjectOrder{first, nodes, roughFrontToBack});
}

void SortRenderObjects(const RenderLoopContext& context, RenderLoopObject* first, RenderLoopObject* last, bool opaque)
{
    // Objects name nodes of the context's queue; without one there is nothing they could name.
    if (context.nodes == nullptr)
        return;
    SortRenderObjects(first, last, context.nodes->GetNodes(), opaque, RenderObjectsSortRoughlyFrontToBack(0, false));
}

void SortReflectionProbes(const ReflectionProbeSortData** first, const ReflectionProbeSortData** last)
{
    SortRenderLoopEntries(first, last, size_t(last - first), ReflectionProbeOrder());
}
