#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"

bool DecompressTextureImage(int32_t, int, int, const void*, int32_t, int, int, void*)
{
    return false;
}

bool DecrunchTextureData(const uint8_t*, uint64_t&, int32_t&, int, int, int, int, dynamic_array<uint8_t>&)
{
    ErrorString("Decrunching failed.");
    return false;
}
