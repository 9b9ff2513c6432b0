/*
 * Maps keyword names to bit positions through a hook and keeps them in a mask of four 64-bit
 * words, which whole keyword sets are tested against.
 */
#include "Runtime/Scripting/ZelkoShaderCompilerExtPluginConfigure.h"
#include "Runtime/Scripting/PluginInterfaces.h"

void ZelkoShaderCompilerExtPluginConfigure::ReserveKeyword(const char* keyword)
{
    int (*find)(const char*) = GetPluginInterfaceHooks().findShaderKeyword;
    const int index = keyword != nullptr && find != nullptr ? find(keyword) : -1;
    // An unknown keyword's -1 would set a bit outside the mask.
    if (index < 0 || index >= 256)
        return;
    // Index 70 lands in word 1 (70 / 64) as bit 6 (70 % 64).
    m_ReservedKeywords[index / 64] |= uint64_t(1) << (index % 64);
}

bool ZelkoShaderCompilerExtPluginConfigure::UsesReservedKeywords(const uint64_t (&keywordSet)[4]) const
{
    for (int i = 0; i < 4; ++i)
        if ((keywordSet[i] & m_ReservedKeywords[i]) != 0)
            return true;
    return false;
}

void ZelkoShaderCompilerExtPluginConfigure::Clear()
{
    *this = ZelkoShaderCompilerExtPluginConfigure();
}
