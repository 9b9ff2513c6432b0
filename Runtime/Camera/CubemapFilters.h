#pragma once
// The two GPU operations reflection probes run on cube textures: blending two cube maps into a
// cube render texture, and building the blurred mip chain of a cube render texture face by face
// (so the work can be spread over frames). Every face of every mip is drawn as a full-target quad
// whose corners carry the cube directions of that face, with the built-in "Hidden/CubeBlend",
// "Hidden/CubeCopy" and "Hidden/CubeBlur" shaders; their materials are made on first use and
// forgotten at clean-up. Main thread (the thread that owns the device).
#include <cstdint>

class Material;
class RenderTexture;
class Texture;
class GfxDevice;

enum CubeFilterMaterial
{
    kCubeBlendMaterial,
    kCubeCopyMaterial,
    kCubeBlurMaterial,
    kCubeFilterMaterialCount
};
// The material of one filter, made from its shader on first use; null without the shader.
Material* GetCubeFilterMaterial(CubeFilterMaterial which);

// The cube directions of face f's corners c0..c3 (+X, -X, +Y, -Y, +Z, -Z).
extern const float kCubeFaceCorners[6][4][3];

// D := A + (B - A) × t (t clamped to 0..1) on every face of every mip D has (mip 0 only for a
// destination without mips or with automatic mips). False when the blend shader is missing.
bool CubemapBlend(Texture* a, Texture* b, RenderTexture* destination, float t);

// Builds the blurred chain of source's mips first..last (-1: all) of the faces in the mask,
// ping-ponging through destination, and with finish its copy and glossiness chain. -1 when a
// texture or shader is missing; otherwise 1 when the source's trilinear filtering was restored
// (the mask held face 5 and the chain was complete), else 0.
int CubemapConvolve(RenderTexture* source, RenderTexture* destination, bool skipCopy, int faceMask, int firstMip, int lastMip, bool finish);

// The sample level of the glossiness chain at a mip (1 on) of a source that wide: from
// I = b^1.9 × width × 2 with b = mip / 6, the largest L of 8 down with 2^L <= I gives
// (L - 1) + (I - 2^L) / 2^L, and 0 when no L fits (I < 1); the 1-pixel mip samples level 7.
float CubeGlossinessLevel(int mip, int width);

// Draws one face quad of material's first pass into the target's mip and face at that depth.
void DrawCubeFace(GfxDevice& device, Material& material, RenderTexture& target, int mip, int face, float depth);
