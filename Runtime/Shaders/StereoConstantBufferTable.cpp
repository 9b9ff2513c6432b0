/*
 * Keeps one process-wide table pairing each stereo buffer's interned name with its size. A static
 * registration has the init registry run the fill; readers then get a reference to that same
 * table.
 */
#include "Runtime/Shaders/StereoConstantBufferTable.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
struct NamedSize
{
    const char* name;
    int32_t size;
};
// Rows must follow the order of StereoConstantBufferEntry, since row i fills entry i: row 4,
// "ZelkoEyeIndex_Right", is read back as kEyeIndexRight.
const NamedSize kBuffers[kStereoConstantBufferCount] = {
    {"ZelkoStereoGlobals", 1088}, {"ZelkoStereoGlobals_LeftRight", 1088}, {"ZelkoStereoEyeIndex", 16},
    {"ZelkoEyeIndex_Left", 16},   {"ZelkoEyeIndex_Right", 16},            {"ZelkoStereoEyeIndices", 32},
    {"ZelkoStereoEyeIndices_LeftRight", 32}, {"ZelkoDrawCallInfo", 16}};

// Zero until the registration has run, so reading it earlier gives name IDs and sizes of 0.
StereoConstantBufferTable s_Table = {};

InitCleanupRegistry::Node s_Node;
void RegisterNames(void*) { RegisterStereoConstantBufferNames(); }
// No clean-up: the table lives for the whole process.
RegisterInitCleanup s_Registration(s_Node, &RegisterNames, nullptr, 1);
}

void RegisterStereoConstantBufferNames()
{
    for (int i = 0; i < kStereoConstantBufferCount; ++i)
    {
        FastPropertyName id;
        FastPropertyName::InitByName(id, kBuffers[i].name);
        s_Table.entries[i] = StereoConstantBufferTable::Entry{id.index, kBuffers[i].size};
    }
}

const StereoConstantBufferTable& GetStereoConstantBufferTable()
{
    return s_Table;
}
