#include "Runtime/Utilities/CRC32.h"
#include <zlib.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
uint32_t s_BuiltTable[256];
bool s_TableBuilt = false;

void BuildTable(void*)
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        s_BuiltTable[i] = value;
    }
    s_TableBuilt = true;
}

void ForgetTable(void*)
{
    s_TableBuilt = false;
}

InitCleanupRegistry::Node s_TableNode;
RegisterInitCleanup s_TableRegistration(s_TableNode, &BuildTable, &ForgetTable, -1);
}

uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length)
{
    // zlib conditions the register on entry and exit; undoing both leaves the raw update.
    const Bytef* data = static_cast<const Bytef*>(bytes);
    while (length > 0)
    {
        uInt chunk = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = ~uint32_t(crc32(~uLong(crc) & 0xFFFFFFFFu, data, chunk));
        data += chunk;
        length -= chunk;
    }
    return crc;
}

const uint32_t* GetBuiltCRC32Table()
{
    return s_TableBuilt ? s_BuiltTable : nullptr;
}

bool IsCRC32TableBuilt()
{
    return s_TableBuilt;
}

bool IsUTF16Ascii(const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}
