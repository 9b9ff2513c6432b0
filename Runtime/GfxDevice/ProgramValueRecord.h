#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"

// One main-list parameter of a device's record of a program's values: its name id, where its
// words start, the stamp of its last change, its element count; kind, components and
// directWords are the owner's own (how it takes and sends a value of it).
struct ProgramValueEntry
{
    int32_t nameID;
    int32_t offset;
    uint64_t stamp;
    int32_t elements = 1;
    uint8_t kind = 0;
    uint8_t components = 0;
    uint8_t directWords = 0;
};

// A device's own record of one program's main-list values (what its GL program holds), open for a bind to store values into in
// place instead of handing them over in a value stream: one entry per parameter of the list (by
// its position there), whose ProgramValueWords words follow the previous entry's, and a bit per
// entry in changed. The copy takes a one-element value of a parameter with ProgramSingleValueWords
// words as those first words of its elements; a store that repeats the words held changes
// nothing, one that differs copies them, stamps the entry with stamp and sets its bit.
// entryCount and wordCount tell a writer whether the copy was laid out for its parameters. The
// pointers are the owner's arrays, valid until it is rebuilt; used on the thread that owns the
// copy.
struct ProgramValueRecord
{
    ProgramValueEntry* entries = nullptr;
    uint32_t* words = nullptr;
    uint64_t* changed = nullptr;
    uint64_t stamp = 0;
    size_t entryCount = 0;
    size_t wordCount = 0;

    ProgramValueRecord() = default;
    ProgramValueRecord(ProgramValueEntry* entryArray, size_t entryTotal, uint32_t* wordArray, size_t wordTotal, uint64_t* changedBits, uint64_t storeStamp)
        : entries(entryArray), words(wordArray), changed(changedBits), stamp(storeStamp), entryCount(entryTotal), wordCount(wordTotal)
    {
    }

    // Copies count words from data over those at slots unless they hold them already; true
    // when they changed. The sizes of one vector and one matrix compare in a few instructions.
    static bool CopyIfChanged(uint32_t* slots, const void* data, size_t count)
    {
        bool same;
        if (count == 4)
            same = memcmp(slots, data, 16) == 0;
        else if (count == 16)
            same = memcmp(slots, data, 64) == 0;
        else if (count < 4)
        {
            // A scalar or a short vector: word by word, without a library call.
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            auto word = [bytes](size_t k) {
                uint32_t w;
                memcpy(&w, bytes + 4 * k, 4);
                return w;
            };
            same = count == 0 || (slots[0] == word(0) && (count < 2 || slots[1] == word(1)) && (count < 3 || slots[2] == word(2)));
        }
        else
            same = memcmp(slots, data, count * 4) == 0;
        if (same)
            return false;
        memcpy(slots, data, count * 4);
        return true;
    }
    // count words of entry's value, at word offset, under the compare rule.
    void Store(size_t entry, uint32_t offset, const void* data, size_t count) const
    {
        if (!CopyIfChanged(words + offset, data, count))
            return;
        entries[entry].stamp = stamp;
        changed[entry >> 6] |= uint64_t(1) << (entry & 63);
    }
};

// The words a main-list parameter owns in a value record: rows x columns per element.
inline uint32_t ProgramValueWords(const ValueParam& param)
{
    return uint32_t(param.rowCount) * uint32_t(param.colCount) * uint32_t(param.arraySize > 1 ? param.arraySize : 1);
}
// The words a value record takes a one-element value of the parameter as, read from the value's
// elements as a stream carries them: a float scalar or vector of 1 to 4 components, its
// components; a float 4 x 4 matrix, 16; 0 for the others (integers, other matrices), which a
// device converts first.
inline uint32_t ProgramSingleValueWords(const ValueParam& param)
{
    constexpr int32_t kFloatData = 0;
    if (param.dataType != kFloatData)
        return 0;
    if ((param.flags & 1) != 0)
        return param.rowCount == 4 && param.colCount == 4 ? 16 : 0;
    return param.rowCount == 1 && param.colCount >= 1 && param.colCount <= 4 ? param.colCount : 0;
}
