#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// A reference to bulk data kept outside the object: a byte range of the file at path.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};

// A reference to a streamed resource: a byte range of the file named m_Source.
struct StreamedResource
{
    static const char* GetTypeString() { return "StreamedResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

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
