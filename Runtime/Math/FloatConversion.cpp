#include "Runtime/Math/FloatConversion.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
// The table's rule, by the float's unbiased exponent i: flushed to zero below 2^-25, half
// subnormals down to 2^-25, half normals, then infinity; exponent byte 255 keeps its mantissa so
// that NaNs can be told apart.
constexpr uint32_t FloatToHalfEntry(int e)
{
    const int i = e - 127;
    uint32_t base = 0xF800;
    uint32_t shift = 24;
    if (i <= -26)
        base = 0;
    else if (i <= -15)
    {
        base = 1024u >> (-15 - i);
        shift = static_cast<uint32_t>(-2 - i);
    }
    else if (i <= 15)
    {
        base = static_cast<uint32_t>(i + 15) << 11;
        shift = 12;
    }
    else if (i == 128)
        shift = 12;
    return base | (shift << 16);
}
}

constexpr FloatToHalfTable::FloatToHalfTable() : entries()
{
    for (int e = 0; e < 256; ++e)
        entries[e] = FloatToHalfEntry(e);
}

constinit FloatToHalfTable g_FloatToHalfTable;

void InitFloatToHalfTable()
{
    for (int e = 0; e < 256; ++e)
        g_FloatToHalfTable.entries[e] = FloatToHalfEntry(e);
}

namespace
{
void InitFloatToHalfTableCallback(void*)
{
    InitFloatToHalfTable();
}

InitCleanupRegistry::Node s_FloatToHalfNode;
RegisterInitCleanup s_FloatToHalfRegistration(s_FloatToHalfNode, &InitFloatToHalfTableCallback, nullptr, 0);
}
