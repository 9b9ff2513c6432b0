#pragma once
// The record a sprite render node's custom data points to, kept beside the instancing fill that
// reads its colour and flips for nodes drawn by the sprite draw callback; the sprite draw path
// fills and reads the rest.
#include <cstdint>
#include "Runtime/Math/Color.h"

class SharedMeshData;

// Where a sprite shows relative to sprite masks: 0 everywhere, 1 only inside a mask (stencil at
// least 1), 2 only outside it (stencil 0).
enum SpriteMaskInteraction : uint32_t
{
    kSpriteMaskNone = 0,
    kSpriteMaskVisibleInside = 1,
    kSpriteMaskVisibleOutside = 2
};

// What a sprite render node's custom data points to: the sprite's geometry (a reference the
// filler took and gives back), the renderer's colour in gamma space, the flips and the mask
// interaction. The first word belongs to the render-node machinery. Plain data: read on any
// thread that draws or fills instances while the node array lives.
struct SpriteRenderNodeData
{
    void* header = nullptr;
    SharedMeshData* mesh = nullptr;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    bool flipX = false;
    bool flipY = false;
    uint32_t maskInteraction = kSpriteMaskNone;
};
