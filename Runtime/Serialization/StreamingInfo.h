#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// A reference to bulk data kept outside the object: a byte range of the file at path.
// A plain value; one writer at a time.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};

// A reference to a streamed resource: a byte range of the file named m_Source, by which audio
// clips refer to their samples. Two are the same resource when path, offset and size are all
// equal. A plain value; one writer at a time.
struct StreamedResource
{
    static const char* GetTypeString() { return "StreamedResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool operator==(const StreamedResource& other) const
    {
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source == other.m_Source;
    }

    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
};

template<class TransferFunction>
void StreamedResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Source, "m_Source", 0x1);
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", 0x1);
    transfer.Transfer(m_Size, "m_Size", 0x1);
}
