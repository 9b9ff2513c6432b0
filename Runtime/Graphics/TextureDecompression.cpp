#include "Runtime/Graphics/TextureDecompression.h"

bool DecompressTextureImage(int32_t, int, int, const void*, int32_t, int, int, void*)
{
    return false;
}
