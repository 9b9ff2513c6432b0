#pragma once
// Full-target copies and a camera's image-effect chain. A blit draws a source texture through a
// material's passes over a quad covering the destination (a render texture, or the back buffer
// for null); the built-in copy materials are made from the data's hidden blit shaders on first
// use and kept until the unit's cleanup. The chain runs a camera's "OnRenderImage" filters in
// order through temporary textures of the pool, and with no filter at all it is the copy that
// takes a camera stack's intermediate target to the stack's final target. Device matrices,
// wireframe and viewport are what they were after each blit; the active target is the blit's
// destination. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Camera/Camera.h"

class Material;
class RenderTexture;
class ShaderContext;
class Texture;
struct CameraRenderLoop;
struct RenderTextureDescriptor;

namespace ImageFilters
{
// The built-in copy materials by number (their shaders' names in the unit's table).
enum BlitMaterial
{
    kBlitCopy = 0,
    kBlitTexArraySlice = 1,
    kBlitCopyDepth = 2,
    kConvertTexture = 3,
    kBlitToDepth = 4,
    kBlitToDepthMSAA = 5,
    kBlitTexArraySliceToDepth = 6,
    kBlitTexArraySliceToDepthMSAA = 7,
    kBlitMaterialCount = 8
};

// Draw flags: make the destination the active target; bind the source as "_MainTex" (with the
// blit's scale and offset in "_MainTex_ST"); keep the viewport the caller set when the
// destination is made active.
enum BlitFlags : uint32_t
{
    kBlitSetTarget = 0x1,
    kBlitBindSource = 0x2,
    kBlitKeepViewport = 0x4
};

// The cached material of the number, made on first request; null with "Unable to blit. Shader is
// not yet initialized!" while the data has no such shader (the next request looks again), and for
// a number outside the table.
Material* GetBlitMaterial(int index);
// The material of texture conversion ("Hidden/ConvertTexture").
Material* GetConvertTextureMaterial();
// Forgets every cached material (the unit's cleanup; the materials themselves are the object
// system's).
void CleanupBlitMaterials();

// Copies source into destination (null: the back buffer) with the copy material of its kind
// (depth sources through the depth copy). A null source grabs the current target into the
// destination over the current camera's pixel rect (the whole destination without a camera);
// source and destination the same object copies nothing.
void Blit(ShaderContext& context, Texture* source, RenderTexture* destination, int depthSlice, const Vector2f& scale, const Vector2f& offset,
          uint32_t flags);
// Draws source into destination through the material's pass (-1: every pass of its active
// subshader, in order). A pass the shader lacks is logged and nothing is drawn.
void BlitWithMaterial(ShaderContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material, int pass,
                      uint32_t flags, const Vector2f& scale, const Vector2f& offset);
// Runs a list of filters from source to destination (null: the back buffer); no filter copies
// source into destination when they differ.
void DoRender(ShaderContext& context, RenderTexture* source, RenderTexture* destination, const std::vector<Camera::ImageFilter>& filters);

// The opaque-only filters, in place on the stack's source texture; answers the camera's
// intermediate target (the texture it draws into).
RenderTexture* RenderOpaqueImageFilters(CameraRenderLoop& loop);
// The ordinary filters, from the stack's source texture to its destination; answers the stack's
// final target when the camera is the stack's last, else the camera's intermediate target.
RenderTexture* RenderImageFilters(CameraRenderLoop& loop);

// A temporary texture of the pool named "ImageEffects Temp" with its texel size corrected for a
// flipped target, or null when the pool gives none: like desc (colour format the camera target
// format of hdr, no depth buffer, one sample), or camera-sized (half-sized by the switches)
// with or without a depth buffer, two slices of a 2D array for stereo.
RenderTexture* GetTemporaryTexture(const RenderTextureDescriptor& desc, bool hdr);
RenderTexture* GetTemporaryTexture(bool depth, bool hdr, bool halfWidth, bool halfHeight, bool stereo, bool dynamicallyScaled);
}
