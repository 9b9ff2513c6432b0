#pragma once
#include <bit>
#include <cstdint>
#include <type_traits>

// Records that may be stored as their memory bytes: copyable bytewise, on a host whose byte order
// is the stored one. Whether one actually is, only a probe of its transfer can tell.
template<class T>
constexpr bool kMayBeStoredAsMemory = std::is_class_v<T> && std::is_trivially_copyable_v<T> && std::endian::native == std::endian::little;

// Arrays shorter than this go field by field: the probe costs about as much as a few elements.
constexpr uint64_t kStoredAsMemoryMinimumCount = 8;

// Follows one record through a binary transfer whose cursor is in probe mode (no stream behind
// it) and tells whether the record's stored bytes are exactly its memory bytes: every value the
// transfer moves must be the record's own next bytes, in memory order, until all of them are
// covered, with no alignment step, seek or value from elsewhere in between. Arrays of such
// records can then be copied as one block. One thread; lives for one probe.
struct StoredLayoutProbe
{
    StoredLayoutProbe(const void* record, uint64_t size) : base(static_cast<const uint8_t*>(record)), size(size) {}

    // The transfer moved len bytes at p.
    void Note(const void* p, uint64_t len)
    {
        if (static_cast<const uint8_t*>(p) != base + covered || len > size - covered)
            plain = false;
        else
            covered += len;
    }
    // The transfer did something a plain copy can't reproduce.
    void Break() { plain = false; }
    bool Matches() const { return plain && covered == size; }

    const uint8_t* base;
    uint64_t size;
    uint64_t covered = 0;
    bool plain = true;
    // The reader's probe window: a cursor that any alignment step moves.
    uint8_t window[4] = {0, 0, 0, 0};
};
