#pragma once

// What the render loops can do on the current graphics device, as others ask it before deciding
// on a feature. Read from the graphics capabilities each call; main thread, once the device exists.

// Motion vectors need a two-channel half-float render target (format 46).
bool SupportsMotionVectors();
// Shadows need depth textures or native shadow maps to render shadow maps into.
bool CheckPlatformSupportsShadows();
