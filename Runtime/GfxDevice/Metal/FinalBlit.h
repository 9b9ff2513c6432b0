#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLBuffer;
class MTLFunction;
class MTLRenderPipelineState;
class MTLTexture;
class MTLVertexDescriptor;
}
class GfxDeviceMetalBase;

// Puts one texture on another through the render pipeline: a textured full-target quad of the
// device's own program ("vprog", "fshader"), optionally letterboxed onto opaque black. The library,
// quad buffers and vertex layout are made on the first Prepare; the pipeline fits the last
// destination's pixel format and is built again only for another one (a failed build is reported
// and stays absent until then). Owned by the device; the device's thread.
class FinalBlit
{
public:
    FinalBlit() = default;
    ~FinalBlit();
    FinalBlit(const FinalBlit&) = delete;
    FinalBlit& operator=(const FinalBlit&) = delete;

    // Remembers the destination and makes the pipeline fit it; whether the vertex function exists.
    bool Prepare(metalsw::MTLTexture* destination);
    // Draws the source into the remembered destination (the open pass ends first); a slice, level
    // or kind other than one plain 2D image is read through a 2D view (skipped with a message
    // where the device makes no such views).
    void Blit(GfxDeviceMetalBase& device, metalsw::MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, uint32_t destinationSlice,
              uint32_t destinationLevel, bool letterbox);
    // The same for the texture registered under the id (its resolved copy when it has one).
    void BlitById(GfxDeviceMetalBase& device, TextureID id, bool letterbox);

    // The source's fitted rectangle in a destination, centred with its aspect ratio kept
    // (x, y, width, height; empty for an empty source).
    static void FitLetterbox(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height, uint32_t rect[4]);

    metalsw::MTLRenderPipelineState* GetPipeline() const { return m_Pipeline; }
    int GetPipelineBuildCount() const { return m_PipelineBuilds; }

private:
    void BlitImage(GfxDeviceMetalBase& device, metalsw::MTLTexture* source, uint32_t destinationSlice, uint32_t destinationLevel, bool letterbox);

    metalsw::MTLFunction* m_Vertex = nullptr;              // strong
    metalsw::MTLFunction* m_Fragment = nullptr;            // strong
    metalsw::MTLBuffer* m_Vertices = nullptr;              // strong
    metalsw::MTLBuffer* m_Indices = nullptr;               // strong
    metalsw::MTLVertexDescriptor* m_VertexLayout = nullptr;  // strong
    metalsw::MTLRenderPipelineState* m_Pipeline = nullptr;   // strong, or null
    metalsw::MTLTexture* m_Destination = nullptr;          // strong
    bool m_Made = false;
    int m_PipelineBuilds = 0;
};
