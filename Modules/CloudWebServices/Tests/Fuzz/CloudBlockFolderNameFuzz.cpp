// Any folder name as a stored block's: its id, creation time and sequence are parsed without
// reading past the name, agree with each other, and a name made from an id reads back that id.
#include "Modules/CloudWebServices/DataBlock.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using namespace ZelkoEngine::CloudWebService;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Names are texts: the parser sees the bytes up to the first zero, as a folder listing gives.
    const core::string name(reinterpret_cast<const char*>(data), size);
    uint32_t createdAt = 0;
    uint16_t sequence = 0;
    const uint64_t id = ParseBlockFolderName(name, &createdAt, &sequence);
    if (createdAt != uint32_t(id / 100000) || sequence != uint16_t(id % 100000))
        __builtin_trap();
    const core::string made = MakeBlockFolderName(id, name);
    if (ParseBlockFolderName(made, nullptr, nullptr) != id)
        __builtin_trap();
    return 0;
}
