// The program-record reader and the blob step over any data. Input: a mode byte, then the data.
// Mode bit 0 clear: the data is one GPU program record, copied into a buffer of exactly its size
// so that a read past it is a sanitizer report. Bit 0 set: the data is a program blob whose every
// directory entry is looked up and parsed; with bit 1 also set the data is first taken as the
// four tables and the compressed bytes of a shader read (five counted word lists) and put through
// the blob step for the renderer in the mode's upper bits.
#include <cstring>
#include <vector>
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"

namespace
{
// A counted list of words (bytes for the last table) taken from the front of the data; the
// count is bounded by what is left.
template<class T>
void TakeList(const uint8_t*& at, const uint8_t* end, dynamic_array<T>& out)
{
    if (end - at < 4)
    {
        at = end;
        return;
    }
    uint32_t count;
    memcpy(&count, at, 4);
    at += 4;
    const size_t available = size_t(end - at) / sizeof(T);
    const size_t taken = count < available ? count : available;
    out.resize_uninitialized(taken);
    if (taken != 0)
        memcpy(out.data(), at, taken * sizeof(T));
    at += taken * sizeof(T);
}

void ParseEveryRecord(const dynamic_array<uint8_t>& blob)
{
    for (uint32_t index = 0; index < 64; ++index)
    {
        const uint8_t* record = nullptr;
        uint32_t length = 0;
        if (!FindProgramBlobEntry(blob, index, &record, &length))
            break;
        // Exactly the record's bytes, so a read past it leaves the allocation.
        std::vector<uint8_t> copy(record, record + length);
        uint32_t codeOffset = 0;
        PeekGpuProgramType(copy.data(), copy.data() + copy.size());
        ParseGpuProgramRecord(copy.data(), copy.data() + copy.size(), &codeOffset);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size - 1 > 0x7fffffff)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((mode & 1) == 0)
    {
        uint32_t codeOffset = 0;
        PeekGpuProgramType(bytes.data(), bytes.data() + bytes.size());
        ParseGpuProgramRecord(bytes.data(), bytes.data() + bytes.size(), &codeOffset);
        return 0;
    }
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    if ((mode & 2) == 0)
    {
        blob.assign(bytes.begin(), bytes.end());
    }
    else
    {
        ShaderProgramBlobTables tables;
        const uint8_t* at = bytes.data();
        const uint8_t* end = bytes.data() + bytes.size();
        TakeList(at, end, tables.platforms);
        TakeList(at, end, tables.offsets);
        TakeList(at, end, tables.compressedLengths);
        TakeList(at, end, tables.decompressedLengths);
        TakeList(at, end, tables.compressedBlob);
        ReadShaderProgramBlob(tables, mode >> 2, core::string("Fuzzed"), blob);
    }
    ParseEveryRecord(blob);
    return 0;
}
