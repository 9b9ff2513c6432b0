#pragma once
// The description of a value array: one entry per animated value, its ID, kind and its index in
// the array of its kind. A blob record; read-only once built. Any thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace Morvane::animation
{
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 12);

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    // A zeroed record from the allocator a reader carries as its user data.
    static ValueArrayConstant* CreateForTransfer(void* allocator) { return NewBlobRecord<ValueArrayConstant>(allocator, 8); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const ValueConstant fill;
        TransferCountedArray<RuntimeBaseAllocator>(transfer, m_Count, "m_Count", m_ValueArray, "m_ValueArray", fill);
    }
};
static_assert(sizeof(ValueArrayConstant) == 16);
} // namespace Morvane::animation
