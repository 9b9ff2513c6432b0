#pragma once
#include <cstdint>

// The ways a camera draws its opaque objects, by the integers the settings store (a camera's
// m_RenderingPath, a graphics tier's renderingPath): the values never change. Use player
// settings is a camera's own setting only: Camera::GetRenderingPath resolves it, and a deferred
// path the device or the projection cannot take, to a path that draws, before anything reads it.
enum RenderingPath : int32_t
{
    kRenderingPathUsePlayerSettings = -1,
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathDeferredLighting = 2,
    kRenderingPathDeferredShading = 3
};
