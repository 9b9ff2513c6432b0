#pragma once
// Debug views of realtime GI drawn over the current frame: one GI texture of a system in screen
// space with the UV layout of a renderer that lies in it, and a renderer's world bounds as a wire
// box. Three engine materials draw them ("Hidden/GIDebug/TextureUV", "Unlit/Color",
// "Hidden/GIDebug/UV1sAsPositions"), each made on first use from the shader of its name and kept;
// a missing shader or a pass that cannot be bound draws nothing of its step and the rest goes on.
// The device's viewport, matrices and lightmap scale-offsets are given back. Nothing in a game's
// frame draws them. Main thread, with the graphics device.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

class AABB;
class Renderer;
class Texture;

// Where a texture of w x h is shown on a screen of W x H at a scale: the texture rectangle at
// (5, 5) as large as the screen less a margin of 5 allows with the texture's proportions, and a
// frame one pixel around it. A texture or screen without area shows nothing (false).
struct GIDebugTextureLayout
{
    GfxDisplayRect texture;
    GfxDisplayRect frame;
};
bool ComputeGIDebugTextureLayout(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float scale, GIDebugTextureLayout& out);

// The baked texture kinds (5, 6, 8-13); the others are realtime kinds.
bool IsBakedGITextureKind(int kind);

// How the texture view reads a kind: "_Decode_HDR" and "_ConvertToLinearSpace".
struct GIDebugTextureDecode
{
    Vector4f decodeHDR;
    float convertToLinearSpace;
};
GIDebugTextureDecode GetGIDebugTextureDecode(int kind);

// The colour of the UV overlay and the bounds box: (125, 176, 250, 95) / 255.
ColorRGBAf GetGIDebugOverlayColor();

// Shows the texture over the frame at the scale (the visualiser's 1): the white frame, the
// texture, and, when a renderer is given and the texture was drawn, its UV layout.
void DrawGIDebugTexture(Texture& texture, Renderer* renderer, int kind, float scale);
// The renderer's UVs of the kind's lightmap space drawn as wireframe in the overlay colour under
// the current matrices.
void DrawGIDebugRendererUVs(Renderer& renderer, int kind);
// The wire box 1.01 times the bounds' size around their centre, 12 lines (bottom face, top face,
// vertical edges), under the current view and projection with an identity world matrix.
void DrawGIDebugBounds(const AABB& bounds);

// The debug materials bound for a draw: the pass's channels, or -1 (nothing bound).
int SetupGIDebugTextureMaterial(Texture* texture, int kind, const Vector4f& scaleOffset, const Vector4f& decodeHDR);
int SetupGIDebugColorMaterial(const ColorRGBAf& color);
int SetupGIDebugUVMaterial(const ColorRGBAf& color, const Vector4f& scaleOffset, bool realtime);
// Both built-in lightmap scale-offsets ("zelko_LightmapST", "zelko_DynamicLightmapST") of the
// device.
void SetGIDebugLightmapST(const Vector4f& scaleOffset);
