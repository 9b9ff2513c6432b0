#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// The whole content of a companion data file in one buffer (label Resource, 16-byte aligned),
// owned by the image. Read-only after Load; any thread may read it.
class ResourceImage
{
public:
    ResourceImage() = default;
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // False, with "Resource image couldn't be loaded completely", when the file can't be read whole.
    bool Load(const core::string& path);
    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Buffer = nullptr;
    uint32_t m_Size = 0;
};
