#pragma once
#include <cstdint>

struct RenderSurfaceBase;
struct RenderSurfaceGLES;
class GfxDeviceGLES;

// What the readback, grab and resolve paths of the OpenGL ES device decide by: the format a
// surface really holds (the shell's back buffer has the capabilities' default format, sRGB or
// linear by its flag) and whether a surface must be resolved before its pixels can be read.
int32_t GetEffectiveSurfaceFormatGLES(const RenderSurfaceBase& surface);
// Whether the source must be resolved first (into the destination's format when one is given).
bool NeedsResolveGLES(GfxDeviceGLES& device, const RenderSurfaceBase& source, const RenderSurfaceBase* destination);
