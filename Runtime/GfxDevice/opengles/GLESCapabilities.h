#pragma once
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"

struct GraphicsCaps;

// Fills caps for the context current on the calling thread, once per device start, after the
// layer's entry points are loaded: the device level (in: the requested one, out: the one the
// device runs at, never above the request), the driver strings, the vendor, every feature flag and
// limit, the format usages, the default formats and the accepted program types; then describes the
// driver on the console. Publishes caps.gles as g_GraphicsCapsGLES. Thread that owns the context.
void InitGLESCaps(GLESApiLayer& api, GraphicsCaps& caps, GLESDeviceLevel* level);

// The per-format usage masks for the level, from the extensions and the fields InitGLESCaps has
// already set. The last step of InitGLESCaps.
void InitGLESFormatUsage(const GLESApiLayer& api, GraphicsCaps& caps, GLESDeviceLevel level);
