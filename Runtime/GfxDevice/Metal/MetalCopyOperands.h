#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLTexture;
}

// What a texture copy between two ids works on: the texture to read (a multisampled texture's
// resolved copy in its place) and the one to write, the slices of each (array length for arrays,
// 6 for a cube, else 1), the levels both have, the source format's block width, and whether a
// blit copies the bytes (equal formats). Between formats a colour-renderable destination is drawn
// into; any other needs a view reinterpreting it. Empty (both null) when an id has no texture; an
// id out of the map's range logs its error. The textures are the records' own (borrowed), valid
// while the ids keep them. Device thread.
struct MetalCopyOperands
{
    metalsw::MTLTexture* source = nullptr;
    metalsw::MTLTexture* destination = nullptr;
    int sourceSlices = 0;
    int destinationSlices = 0;
    int mipLevels = 0;
    int blockSize = 1;
    bool canBlit = false;
    bool viewNeeded = false;
};

MetalCopyOperands MakeCopyOperands(TextureID sourceId, TextureID destinationId);
