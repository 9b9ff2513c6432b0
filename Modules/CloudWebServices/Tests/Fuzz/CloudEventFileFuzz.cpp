// A stored block's "e" file of any content, loaded through the block's reader with the handler's
// 2048-byte buffer: every complete line becomes one record, none holds a line break, and reading
// the same bytes a byte at a time gives the same records.
#include <vector>
#include "Modules/CloudWebServices/DataBlock.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Utilities/PathNameUtility.h"

using namespace ZelkoEngine::CloudWebService;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string path = WriteFuzzScratchFile("e", data, size);
    if (path.empty())
        return 0;
    const core::string folder = GetParentDirectory(path);
    DataBlock block;
    block.archiveFolder = GetParentDirectory(folder);
    char buffer[2048];
    block.Load(GetLastPathComponent(folder), buffer, sizeof(buffer));

    size_t lines = 0;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n' ? 1 : 0;
    if (block.records.size() > lines)
        __builtin_trap();
    std::vector<DataRecord*> again;
    EventLineReader reader;
    for (size_t i = 0; i < size; ++i)
        reader.Feed(reinterpret_cast<const char*>(data) + i, 1, again);
    if (again.size() != block.records.size())
        __builtin_trap();
    for (size_t i = 0; i < again.size(); ++i)
    {
        const DataRecord& a = *again[i];
        const DataRecord& b = *block.records[i];
        if (a.flags != b.flags || !(a.text == b.text) || a.text.find('\n') != core::string::npos)
            __builtin_trap();
        again[i]->Release();
    }
    return 0;
}
