#pragma once
// The stored form of a 2D texture named "Tex" with its bytes moved out to a streamed range, as the
// data builder stores large textures: the layout as written, no bytes of its own, then the range
// (offset, size, path). Shared by the tests that load streamed textures.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Graphics/Texture2D.h"

namespace StreamedTextureForm
{
// Offsets in the stored form of a texture named "Tex": the downscale-fallback flag, and the
// "image data" size after which the bytes and then the streamed range follow.
constexpr size_t kDownscaleFallbackAt = 12;
constexpr size_t kDataSizeAt = 16 + 68;

inline std::vector<uint8_t> Of(Texture2D& texture, uint32_t offset, uint32_t size, const std::string& path, bool downscaleFallback = false)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(texture);
    bytes.resize(kDataSizeAt);
    const auto add = [&](uint32_t value) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &value, 4);
    };
    add(0); // no bytes of its own
    add(offset);
    add(size);
    add(uint32_t(path.size()));
    bytes.insert(bytes.end(), path.begin(), path.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    bytes[kDownscaleFallbackAt] = downscaleFallback ? 1 : 0;
    return bytes;
}
}
