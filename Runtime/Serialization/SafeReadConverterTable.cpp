#include "Runtime/Serialization/SafeReadConverterTable.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
struct ConverterEntry
{
    const char* stored;
    const char* wanted;
    SafeReadConverter converter;
};

bool EntryLess(const ConverterEntry& a, const char* stored, const char* wanted)
{
    const int c = strcmp(a.stored, stored);
    return c < 0 || (c == 0 && strcmp(a.wanted, wanted) < 0);
}

// Integers widen by the stored type's signedness and are cut to the wanted width; any integer
// is true when non-zero; the floating conversions round to nearest.
template<class Stored, class Wanted>
bool ConvertStoredValue(void* dst, SafeReadTransfer& transfer)
{
    Stored stored;
    transfer.ReadStoredBytes(&stored, int(sizeof(Stored)));
    Wanted wanted;
    if constexpr (std::is_same_v<Wanted, bool>)
        wanted = stored != 0;
    else if constexpr (std::is_floating_point_v<Wanted> || std::is_floating_point_v<Stored>)
        wanted = static_cast<Wanted>(stored);
    else if constexpr (std::is_signed_v<Stored>)
        wanted = static_cast<Wanted>(static_cast<int64_t>(stored));
    else
        wanted = static_cast<Wanted>(static_cast<uint64_t>(stored));
    memcpy(dst, &wanted, sizeof(Wanted));
    return true;
}

// bool is stored as one byte; read it as such.
template<class Stored>
struct StoredAs { typedef Stored type; };
template<>
struct StoredAs<bool> { typedef uint8_t type; };

template<class Stored, class... Wanted>
void AddRow(ConverterEntry*& out)
{
    ((*out++ = ConverterEntry{SerializeTraits<Stored>::GetTypeString(), SerializeTraits<Wanted>::GetTypeString(),
                              &ConvertStoredValue<typename StoredAs<Stored>::type, Wanted>}),
     ...);
}

template<class Stored>
void AddIntegerRow(ConverterEntry*& out)
{
    AddRow<Stored, uint64_t, int64_t, int32_t, uint32_t, uint16_t, int16_t, uint8_t, int8_t, bool>(out);
}

// A reference to an engine type record, stored as its class ID: all bits set is no type; any other
// ID gives the registered type or the registry's placeholder for an unknown ID.
template<class Stored>
bool ConvertStoredClassID(void* dst, SafeReadTransfer& transfer)
{
    Stored stored;
    transfer.ReadStoredBytes(&stored, int(sizeof(Stored)));
    const RTTI* type = nullptr;
    if (stored != Stored(~Stored(0)))
        type = SerializedFile::FindTypeByClassID(int32_t(stored));
    memcpy(dst, &type, sizeof(type));
    return true;
}

template<class... Stored>
void AddClassIDRows(ConverterEntry*& out)
{
    ((*out++ = ConverterEntry{SerializeTraits<Stored>::GetTypeString(), "Type*", &ConvertStoredClassID<Stored>}), ...);
}

constexpr size_t kCapacity = 79;
ConverterEntry s_Entries[kCapacity];
size_t s_Count = 0;
bool s_Built = false;
}

void SafeReadConverterTable::Build()
{
    if (s_Built)
        return;
    s_Built = true;
    ConverterEntry* out = s_Entries;
    AddRow<float, double>(out);
    AddRow<double, float>(out);
    AddRow<int32_t, float>(out);
    AddIntegerRow<uint64_t>(out);
    AddIntegerRow<int32_t>(out);
    AddIntegerRow<uint32_t>(out);
    AddIntegerRow<uint16_t>(out);
    AddIntegerRow<int16_t>(out);
    AddIntegerRow<uint8_t>(out);
    AddIntegerRow<int8_t>(out);
    AddIntegerRow<bool>(out);
    AddClassIDRows<int16_t, uint16_t, int32_t, uint32_t>(out);
    s_Count = size_t(out - s_Entries);
    std::sort(s_Entries, s_Entries + s_Count, [](const ConverterEntry& a, const ConverterEntry& b) { return EntryLess(a, b.stored, b.wanted); });
}

void SafeReadConverterTable::Cleanup()
{
    s_Count = 0;
}

SafeReadConverter SafeReadConverterTable::Find(const char* storedType, const char* wantedType)
{
    const ConverterEntry* end = s_Entries + s_Count;
    const ConverterEntry* found = std::lower_bound(static_cast<const ConverterEntry*>(s_Entries), end, storedType, [wantedType](const ConverterEntry& e, const char* stored) {
        return EntryLess(e, stored, wantedType);
    });
    if (found != end && strcmp(found->stored, storedType) == 0 && strcmp(found->wanted, wantedType) == 0)
        return found->converter;
    return nullptr;
}
