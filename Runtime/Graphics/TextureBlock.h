#pragma once
#include <cstddef>
#include <cstdint>

class ImageView;

// The one plain byte block layered and volume textures keep their CPU data in: 32-byte aligned,
// labelled as texture memory, owned alone (no copy, moved only). Empty after Release.
class TextureBlock
{
public:
    TextureBlock() = default;
    ~TextureBlock() { Release(); }
    TextureBlock(const TextureBlock&) = delete;
    TextureBlock& operator=(const TextureBlock&) = delete;
    TextureBlock(TextureBlock&& other) noexcept : m_Data(other.m_Data), m_Size(other.m_Size) { other.m_Data = nullptr, other.m_Size = 0; }
    TextureBlock& operator=(TextureBlock&& other) noexcept;

    // A block of size bytes with every byte set to fill; empty when the allocation fails.
    static TextureBlock Allocate(uint64_t size, uint8_t fill);
    static TextureBlock AllocateUninitialized(uint64_t size);
    void Release();

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    bool IsEmpty() const { return m_Data == nullptr; }
    // The width x height image of the format at the start of the block copied into destination
    // with the copy mode; false when the block is empty.
    bool ExtractFirstImage(int width, int height, int32_t format, const ImageView& destination, int copyMode) const;

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
};
