#pragma once
// The references a render node holds on materials and property sheets, handed to release runs
// or tallies: what ReleaseRenderNode gives back, for a walk over many nodes (the queue's Clear)
// that lets the references of equal objects go back together. Inline: Clear runs it for every
// node of every camera, and its runs stay in registers there. The node keeps its entries (it is
// dropped, not reused); the runs give the references back when they flush.
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/ReferenceTally.h"

template<class Materials, class Sheets>
inline void HandOverRenderNodeReferences(const RenderNode& node, Materials& materials, Sheets& sheets)
{
    for (int i = 0; i < node.materialCount; ++i)
        materials.Add(node.materials[i].sharedData);
    if (node.customPropertyList != nullptr)
    {
        for (int i = 0; i < node.customPropertyCount; ++i)
            sheets.Add(node.customPropertyList[i]);
    }
    else
        sheets.Add(node.customProperties);
}
