#pragma once
// A 32-bit mask of layers in its stored form (version 2, "m_Bits"). Masks of version 1 kept only
// 16 layers, with bit 5 standing for all the upper ones: reading one sets bits 16-31 when bit 5 is
// set. A plain value: any thread.
#include <cstdint>
#include "Runtime/Serialization/TransferFlags.h"

struct BitField
{
    uint32_t m_Bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class T> void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(m_Bits, "m_Bits", 0x400001);
        if constexpr (T::kTransferKind == kTransferKindSafeRead)
            if (t.IsStoredVersion(1) && (m_Bits & 0x20) != 0)
                m_Bits |= 0xFFFF0000u;
    }
};
