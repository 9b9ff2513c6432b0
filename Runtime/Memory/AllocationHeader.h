#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Layout of a block taken whole from the system: raw memory of RawSize(size, align) bytes, the
// user pointer the first multiple of the alignment at or after raw + 8, an 8-byte word in front
// of it holding size << 1 with bit 0 set when there is padding; then the padding length as a
// 32-bit word in front of the header and the remaining padding filled with 0xAB.
// Stateless helpers; a block belongs to whoever owns its raw memory.
struct AllocationHeader
{
    static size_t RawSize(size_t size, size_t align) { return size + align + 7; }

    static void* Write(void* raw, size_t size, size_t align)
    {
        uintptr_t base = reinterpret_cast<uintptr_t>(raw);
        uintptr_t user = (base + 8 + align - 1) & ~static_cast<uintptr_t>(align - 1);
        size_t padding = user - 8 - base;
        uint64_t word = (static_cast<uint64_t>(size) << 1) | (padding != 0 ? 1u : 0u);
        std::memcpy(reinterpret_cast<void*>(user - 8), &word, 8);
        if (padding != 0)
        {
            int32_t length = static_cast<int32_t>(padding);
            // 16-byte alignment on a 16-byte-aligned system block, the common case, fills 4 bytes.
            if (padding == 8)
            {
                const uint32_t fill = 0xABABABABu;
                std::memcpy(raw, &fill, 4);
            }
            else
            {
                std::memset(raw, 0xAB, padding - 4);
            }
            std::memcpy(reinterpret_cast<void*>(user - 12), &length, 4);
        }
        return reinterpret_cast<void*>(user);
    }

    static uint64_t Word(const void* user)
    {
        uint64_t word;
        std::memcpy(&word, static_cast<const char*>(user) - 8, 8);
        return word;
    }
    static size_t GetSize(const void* user) { return static_cast<size_t>(Word(user) >> 1); }
    static size_t GetPadding(const void* user)
    {
        if ((Word(user) & 1) == 0)
            return 0;
        int32_t length;
        std::memcpy(&length, static_cast<const char*>(user) - 12, 4);
        return static_cast<size_t>(length);
    }
    static void* GetRaw(void* user) { return static_cast<char*>(user) - 8 - GetPadding(user); }
};
