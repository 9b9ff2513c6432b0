#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLTexture;
}

// What a texture copy between two ids works on: the texture to read (a multisampled texture's
// resolved copy in its place) and the one to write, the slices of each (array length for arrays,
// 6 for a cube, else 1), the levels both have, the source format's block width, and whether a
// blit copies the bytes. Between formats a colour-renderable destination is drawn into (unless
// flag bit 0 asks for a view); any other is written through a view that reinterprets it in the
// source's format, after which a blit copies. Empty (both null) when an id has no texture; an id
// out of the map's range logs its error; viewFailed when the view could not be made (the
// destination is then null). Holds strong references to both textures. Device thread.
struct MetalCopyOperands
{
    MetalCopyOperands() = default;
    MetalCopyOperands(MetalCopyOperands&& other) noexcept;
    MetalCopyOperands(const MetalCopyOperands&) = delete;
    MetalCopyOperands& operator=(const MetalCopyOperands&) = delete;
    MetalCopyOperands& operator=(MetalCopyOperands&& other) noexcept;
    ~MetalCopyOperands();

    metalsw::MTLTexture* source = nullptr;
    metalsw::MTLTexture* destination = nullptr;
    int sourceSlices = 0;
    int destinationSlices = 0;
    int mipLevels = 0;
    int blockSize = 1;
    bool canBlit = false;
    bool viewFailed = false;
};

enum MetalCopyOperandFlags : uint32_t
{
    // Reinterpret a colour-renderable destination through a view as well.
    kMetalCopyViewAlways = 1
};

MetalCopyOperands MakeCopyOperands(TextureID sourceId, TextureID destinationId, uint32_t flags = 0);
