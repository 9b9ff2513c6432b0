#pragma once
#include <cstdint>

// What the engine asks of a crunch decoder: open a crunch file, read its description, unpack one
// level of every face into caller memory, close it. No crunch decoder is packaged for this
// platform, so the kit opens nothing: BeginUnpacking answers null and every other call false, and
// callers take their refusal paths. Stateless; any thread.
class CrunchKit
{
public:
    // The description of a crunch file. structSize must be set to 40 by the caller.
    struct TextureInfo
    {
        uint32_t structSize = 40;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t levels = 0;
        uint32_t faces = 0;
        uint32_t bytesPerBlock = 0;
        uint32_t userData0 = 0;
        uint32_t userData1 = 0;
        // The kit's block format: 0 DXT1, 1 DXT3, 2 DXT5, 10 ETC1, 12 ETC2 with alpha, and others.
        int32_t format = -1;
        uint32_t reserved = 0;
    };
    static_assert(sizeof(TextureInfo) == 40, "the description record is 40 bytes");
    using Context = void*;

    // Whether this build carries a decoder at all.
    static bool IsAvailable();
    // An unpacking context over the file, or null when it cannot be opened.
    static Context BeginUnpacking(const void* data, uint32_t size);
    static bool GetTextureInfo(const void* data, uint32_t size, TextureInfo* info);
    // Unpacks level of every face into faces[i], rows rowPitch bytes apart.
    static bool UnpackLevel(Context context, void** faces, uint32_t destinationSize, uint32_t rowPitch, uint32_t level);
    static bool EndUnpacking(Context context);
};
