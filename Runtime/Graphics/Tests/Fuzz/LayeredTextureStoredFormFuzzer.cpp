// The readers of 2D arrays, volume textures and cube-map arrays over any stored bytes. Input: a
// mode byte (bit 0: the version-tolerant reader over the class's own type tree; bit 1, with bit 0:
// the other byte order; bit 2: a 2D array; bit 3: a cube-map array; else a volume), then the
// texture's data. Whatever is read must hold
// either no block or exactly the bytes its sizes, format and mip count describe, and writing it
// and reading that again must give the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
uint64_t ExpectedBytes(const Texture3D& texture)
{
    return Texture3D::ComputeVolumeByteSize(texture.GetWidth(), texture.GetHeight(), texture.GetDepth(), texture.GetTextureFormat(),
                                            texture.GetMipCount());
}

uint64_t ExpectedBytes(const Texture2DArray& texture)
{
    return ComputeMipChainByteSize(texture.GetWidth(), texture.GetHeight(), texture.GetTextureFormat(), texture.GetMipCount()) *
           uint64_t(texture.GetDepth());
}

uint64_t ExpectedBytes(const CubemapArray& texture)
{
    return ComputeMipChainByteSize(texture.GetWidth(), texture.GetWidth(), texture.GetTextureFormat(), texture.GetMipCount()) *
           uint64_t(texture.GetLayerCount());
}

template<class T>
void Check(const uint8_t* data, size_t size)
{
    T* texture = CreateObject<T>();
    if (!ReadFuzzInputObject(*texture, data, size))
    {
        DeleteObject(texture);
        return;
    }
    if (texture->GetData() != nullptr && texture->GetDataSize() != ExpectedBytes(*texture))
        abort();
    std::vector<uint8_t> written = WriteFuzzObject(*texture);
    T* again = CreateObject<T>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    if (again->GetDataSize() != texture->GetDataSize() ||
        (texture->GetDataSize() > 0 && memcmp(again->GetData(), texture->GetData(), size_t(texture->GetDataSize())) != 0))
        abort();
    DeleteObject(again);
    DeleteObject(texture);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && (data[0] & 8) != 0)
        Check<CubemapArray>(data, size);
    else if (size > 0 && (data[0] & 4) != 0)
        Check<Texture2DArray>(data, size);
    else
        Check<Texture3D>(data, size);
    return 0;
}
