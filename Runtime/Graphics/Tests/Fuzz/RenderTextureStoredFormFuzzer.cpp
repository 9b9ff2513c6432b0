// The render texture's readers over any stored bytes. Input: a mode byte (bit 0: the
// version-tolerant reader over the texture's own type tree instead of the binary reader; bit 1,
// with bit 0: the other byte order), then the texture's data. After the load step every
// descriptor value the tables are read with is in range, and writing the texture and reading that
// again gives the same descriptor.
#include <cstdlib>
#include <vector>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void CheckInRange(const RenderTexture& texture)
{
    const RenderTextureDescriptor& d = texture.GetDescriptor();
    if (d.colorFormat < 0 || d.colorFormat >= kRenderTextureFormatCount || d.depthFormat < 0 || d.depthFormat > 2 || d.dimension < 2 ||
        d.dimension > 6 || d.width < 1 || d.height < 1 || d.volumeDepth < 1 || d.antiAliasing < 1 || d.antiAliasing > 32)
        abort();
    // Every size query reads the tables with the stored values.
    (void)texture.GetRuntimeMemorySize();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RenderTexture* texture = CreateObject<RenderTexture>();
    if (!ReadFuzzInputObject(*texture, data, size))
    {
        DeleteObject(texture);
        return 0;
    }
    texture->OnAfterLoad(kDidLoadFromDisk);
    CheckInRange(*texture);
    std::vector<uint8_t> written = WriteFuzzObject(*texture);
    RenderTexture* again = CreateObject<RenderTexture>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    again->OnAfterLoad(kDidLoadFromDisk);
    CheckInRange(*again);
    if (again->GetDescriptor() != texture->GetDescriptor())
        abort();
    DeleteObject(again);
    DeleteObject(texture);
    return 0;
}
