/*
 * Grows and shrinks two parallel arrays in step and deletes the renderers of dropped nodes first,
 * so one index names a renderer's node and its box.
 */
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/BaseRenderer.h"

void IntermediateRenderers::Resize(size_t count)
{
    for (size_t i = count; i < nodes.size(); ++i)
    {
        BaseRenderer* renderer = nodes[i].renderer;
        nodes[i].renderer = nullptr;
        delete renderer;
    }
    nodes.resize_initialized(count, SceneNode());
    bounds.resize_initialized(count, AABB());
}

SceneNode& IntermediateRenderers::AddNode()
{
    bounds.push_back(AABB());
    return nodes.emplace_back();
}
