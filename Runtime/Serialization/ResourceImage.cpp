#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/File/FileAccess.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

ResourceImage::~ResourceImage()
{
    ZELKO_FREE(kMemResource, m_Buffer);
}

bool ResourceImage::Load(const core::string& path)
{
    ZELKO_FREE(kMemResource, m_Buffer);
    m_Buffer = nullptr;
    const uint64_t length = GetFileLength(path);
    // A length that doesn't fit the 32-bit size is not silently cut.
    m_Size = length > UINT32_MAX ? 0 : uint32_t(length);
    m_Buffer = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemResource, m_Size != 0 ? m_Size : 1, 16));
    ZELKO_FAIL_IF(length > UINT32_MAX || !ReadFromFile(path, m_Buffer, 0, m_Size), false, "Resource image couldn't be loaded completely");
    return true;
}
