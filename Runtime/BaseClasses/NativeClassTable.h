#pragma once
#include <cstddef>
#include <cstdint>

struct RTTI;

// A native class whose code is part of the program: its class ID, the function that registers it
// with the type registry and the record that registration fills.
struct NativeClassEntry
{
    int32_t classID;
    void (*registerClass)();
    RTTI* record;
};

#define ZELKO_NATIVE_CLASS(ID, CLASS) NativeClassEntry{ID, &CLASS::RegisterClass, &CLASS::s_TypeRecord}

// The native classes of one folder. Each folder that defines native classes keeps one table, a
// namespace-scope object in a source of its own, which joins the program's list of tables during
// static initialization. So the scripting bridge registers the classes of whichever layers a
// program links without including any of them, in the one order its class list fixes.
// Invariant: the list is complete before main and never changes after; read on the main thread.
class NativeClassTable
{
public:
    template<size_t N>
    explicit NativeClassTable(const NativeClassEntry (&entries)[N]) : NativeClassTable(entries, N)
    {
    }
    NativeClassTable(const NativeClassEntry* entries, size_t count);
    NativeClassTable(const NativeClassTable&) = delete;
    NativeClassTable& operator=(const NativeClassTable&) = delete;

    // The entry of classID in any table of the program; null when no linked folder defines it.
    static const NativeClassEntry* Find(int32_t classID);

private:
    const NativeClassEntry* m_Entries;
    size_t m_Count;
    const NativeClassTable* m_Next;
};
