#pragma once
#include "Runtime/Math/Vector4.h"

// The decode vector shaders use to undo a texture's special encoding (HDR lightmap encodings,
// normal maps), stored next to every bound texture as its "_HDR" companion. usageMode is the
// texture's own setting; colorSpace is the texture's colour-space value when the active colour
// space is linear, else 0. Pure functions: any thread.
Vector4f TextureDecodeVector(int usageMode, int colorSpace);
// The same vectors scaled by an intensity v; with valueColorSpace 1 the intensity is given in
// gamma space and converted to linear first.
Vector4f TextureDecodeVectorWithIntensity(int usageMode, int colorSpace, int valueColorSpace, float v);
