// The 2D texture's and the cube map's readers over any stored bytes. Input: a mode byte (bit 0:
// the version-tolerant reader over the texture's own type tree instead of the binary reader; bit
// 1, with bit 0: the data is in the other byte order; bit 2: a cube map), then the texture's data. Whatever is read must hold either no
// CPU data, exactly the bytes its sizes, format and counts describe, or (streamed) the layout of
// exactly the streamed range, and writing it and reading that again must give the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void CheckWhole(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedTextureData();
    if (data == nullptr)
        return;
    if (data->GetWidth() <= 0 || data->GetHeight() <= 0 || data->GetWidth() > 16384 || data->GetHeight() > 16384 || data->GetMipCount() < 1)
        abort();
    // A streamed texture's record holds the layout only: its bytes come from the range it names.
    if (!data->HasData())
    {
        if (!texture.HasStreamedData() || texture.GetStreamData().size != data->GetImageSize() * uint64_t(data->GetImageCount()))
            abort();
        return;
    }
    if (data->GetDataSize() != data->GetImageSize() * uint64_t(data->GetImageCount()))
        abort();
    if (data->GetImageSize() < ComputeMipChainByteSize(data->GetWidth(), data->GetHeight(), data->GetFormat(), data->GetMipCount()) &&
        texture.GetImageDataSize() > 0 && !IsCompressedTextureFormat(data->GetFormat()))
        abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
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
    CheckWhole(*texture);

    std::vector<uint8_t> written = WriteFuzzObject(*texture);
    T* again = CreateObject<T>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    CheckWhole(*again);
    if (again->GetImageDataSize() != texture->GetImageDataSize() ||
        (texture->GetImageDataSize() > 0 && memcmp(again->GetImageData(), texture->GetImageData(), texture->GetImageDataSize()) != 0))
        abort();
    DeleteObject(again);
    DeleteObject(texture);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && (data[0] & 4) != 0)
        Check<Cubemap>(data, size);
    else
        Check<Texture2D>(data, size);
    return 0;
}
