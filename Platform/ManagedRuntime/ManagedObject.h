#pragma once
// Memory layouts of managed objects. The engine reads these offsets directly, so they are
// pinned by static_assert and must never change.
#include <cstddef>
#include <cstdint>

struct ManagedClass;
struct ManagedString;

// Every managed object starts with this 16-byte header. Objects live on the collected heap,
// are zeroed at allocation, never move, and have no C++ virtual functions: dispatch goes
// through the class record. Any thread attached to the collector may read them.
struct ManagedObject
{
    ManagedClass* klass;
    void* monitor;

    // System.Object's own methods. ToString, Equals and GetHashCode are virtual: the class's
    // full name, reference identity and an identity hash that stays for the object's life.
    void Ctor() {}
    void Finalize() {}
    ManagedString* ToString();
    bool Equals(ManagedObject* other);
    int32_t GetHashCode();
};

// A string: length in UTF-16 code units at 16, code units from 20, followed by a NUL unit.
// Immutable once created; allocated pointer-free.
struct ManagedString : ManagedObject
{
    int32_t length;
    char16_t chars[1];
};

// A one-dimensional zero-based array: bounds pointer (null for these arrays) at 16, length at
// 24, elements from 32. The element width comes from the array class record.
struct ManagedArray : ManagedObject
{
    void* bounds;
    int32_t length;
    int32_t padding;

    void* Elements() { return reinterpret_cast<char*>(this) + 32; }
    template<class T> T& At(int32_t index) { return static_cast<T*>(Elements())[index]; }
};

// A reference array whose element class is known to the C++ code that uses it.
template<class Element>
struct ManagedArrayOf : ManagedArray
{
};

static_assert(sizeof(ManagedObject) == 16, "object header is 16 bytes");
static_assert(offsetof(ManagedObject, klass) == 0, "class pointer is the first word");
static_assert(offsetof(ManagedObject, monitor) == 8, "monitor word follows the class pointer");

constexpr int kManagedBoxedValueOffset = 16;
constexpr int kManagedStringLengthOffset = 16;
constexpr int kManagedStringCharsOffset = 20;
constexpr int kManagedArrayLengthOffset = 24;
constexpr int kManagedArrayElementsOffset = 32;

inline void* UnboxManagedObject(ManagedObject* object)
{
    return reinterpret_cast<char*>(object) + kManagedBoxedValueOffset;
}
