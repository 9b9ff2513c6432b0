#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Graphics/Renderer.h"

void IntermediateRenderers::Clear(size_t start)
{
    for (size_t i = start; i < nodes.size(); ++i)
    {
        BaseRenderer* renderer = nodes[i].renderer;
        nodes[i].renderer = nullptr;
        delete renderer;
    }
    if (start < nodes.size())
        nodes.resize_uninitialized(start);
    if (start < bounds.size())
        bounds.resize_uninitialized(start);
}
