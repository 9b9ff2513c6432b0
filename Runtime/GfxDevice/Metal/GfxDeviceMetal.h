#pragma once

class GfxDevice;

// The Metal device is not built yet: the factory answers null and device creation falls back.
constexpr bool kGfxDeviceMetalBuilt = false;

// Creates the Metal device; null when it cannot be made.
GfxDevice* CreateGfxDeviceMetal();
