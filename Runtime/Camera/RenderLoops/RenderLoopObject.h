#pragma once
#include <cstdint>

class Shader;

// One visible render node drawn with one of its materials: the element of a render's opaque and
// transparent lists and of the list a deferred path hands back. A compact record copied by value
// into passes, so that jobs order and draw objects without reading the scene's much larger nodes.
// Filled once per render on the main thread, only read afterwards.
struct RenderLoopObject
{
    // The replacement shader of the cull results when there is one, else the material's shader.
    Shader* shader;
    // Bits 20-31 the low 12 bits of the material's instance ID; bits 0-19 (materials without
    // instancing only) bits 1-20 of the word the node's custom-property block carries for the
    // material.
    uint32_t batchingKey;
    // Index of the RenderNode in the scene's node array.
    uint32_t nodeIndex;
    // The queue the object was sorted by (compared as signed).
    uint16_t renderQueue;
    // The node's first submesh plus the material index, limited to the node's last submesh when
    // the node has a submesh count.
    uint16_t subMesh;
    // Subshader of the replacement shader; -1 without replacement.
    int16_t subShader;
    // The material index in bits 1-15; bit 0 carries nothing.
    uint16_t materialSlot;
    float sortDistance;
    // The negated view-space z of the sorting position: positive in front of the camera.
    float viewDepth;
    // Instanced materials: the node's mesh identifier << 16 | the low 16 bits of subMesh; else 0.
    uint32_t instancingKey;
    // The node's sorting value (sorting layer and order), or its sorting group's.
    int32_t sortingValue;
    // The node's sorting-group word: bits 12-31 the group index (0xFFFFF for none).
    uint32_t sortingGroup;

    int GetMaterialIndex() const { return materialSlot >> 1; }
    void SetMaterialIndex(int index) { materialSlot = uint16_t(index << 1); }
};
