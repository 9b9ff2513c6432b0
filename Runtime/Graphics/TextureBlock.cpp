/*
 * Manages one aligned heap block by hand. Creation, move and release keep pointer and size in
 * step, so a null pointer goes with size 0 and a failed allocation looks the same as an empty
 * block.
 */
#include "Runtime/Graphics/TextureBlock.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstring>

namespace
{
constexpr uint64_t kBlockAlignment = 32;
}

TextureBlock& TextureBlock::operator=(TextureBlock&& other) noexcept
{
    if (this != &other)
    {
        // The old block is freed before its pointer is overwritten. Without the self-move test
        // above, this would free the very block being kept.
        Release();
        m_Data = other.m_Data;
        m_Size = other.m_Size;
        other.m_Data = nullptr;
        other.m_Size = 0;
    }
    return *this;
}

TextureBlock TextureBlock::AllocateUninitialized(uint64_t size)
{
    TextureBlock block;
    if (size == 0 || size > uint64_t(SIZE_MAX))
        return block;
    block.m_Data = static_cast<uint8_t*>(MallocWithLabel(size, kBlockAlignment, kMemTexture, 0, __FILE__, __LINE__));
    block.m_Size = block.m_Data != nullptr ? size : 0;
    return block;
}

TextureBlock TextureBlock::Allocate(uint64_t size, uint8_t fill)
{
    TextureBlock block = AllocateUninitialized(size);
    if (block.m_Data != nullptr)
        std::memset(block.m_Data, fill, size_t(size));
    return block;
}

void TextureBlock::Release()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemTexture);
    m_Data = nullptr;
    m_Size = 0;
}

bool TextureBlock::ExtractFirstImage(int width, int height, int32_t format, const ImageView& destination, int copyMode) const
{
    if (m_Data == nullptr)
        return false;
    ImageView source;
    // The view borrows the start of the block with tightly packed rows: 16 pixels of format 4 take
    // 64 bytes.
    source.Init(width, height, width * GetTextureFormatBytesPerPixel(format), format, m_Data);
    CopyImage(source, destination, copyMode);
    return true;
}
