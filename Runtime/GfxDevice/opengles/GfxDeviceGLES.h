#pragma once

class GfxDevice;

// The OpenGL ES device is not built yet: the factory answers null and device creation falls back.
constexpr bool kGfxDeviceGLESBuilt = false;

// Creates the OpenGL ES device for renderer 8, 11 or 17; null when it cannot be made.
GfxDevice* CreateGfxDeviceGLES(int renderer);
