/*
 * Interns keyword names in a map that owns a copy of each text, with an array beside it leading
 * from index back to name; one spin lock guards both. A lookup searches under the shared lock
 * first, and a name not found there goes on to the exclusive lock, where the search is repeated
 * before the insert. A new index is the map's size at that moment, so indices run without gaps.
 * RegisterBuiltinShaderKeywords has to run before names are looked up, because without the map
 * none gets an index of its own.
 */
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include <cstring>
#include <map>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The position here becomes the index, because the names are registered in this order into an
// empty map: "SHADOWS_SOFT" stands ninth and gets 8, the value of kShaderKeywordShadowsSoft. A
// change of order needs the same change in BuiltinShaderKeyword.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE",
    "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK", "LIGHTPROBE_SH", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION",
    "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "ZELKO_HDR_ON", "LOD_FADE_CROSSFADE", "INSTANCING_ON", "PROCEDURAL_INSTANCING_ON",
    "ZELKO_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON", "STEREO_CUBEMAP_RENDER_ON",
    "EDITOR_VISUALIZATION"};
constexpr int kLastKeywordIndex = ShaderKeywordSet::kMaxKeywords - 1;

// The keys are pointers, so the order has to come from the text: a caller's pointer is never the
// stored copy's.
typedef std::map<const char*, int, CStringLess, StlAllocator<std::pair<const char* const, int>, kMemShaderId>> KeywordMap;

// Owns a copy of every name.
KeywordMap* s_Registry = nullptr;
// The registry's names by index, pointing at the registry's copies.
const char* s_NamesByIndex[ShaderKeywordSet::kMaxKeywords] = {};
ReadWriteSpinLock s_Lock;

char* CopyName(const char* name)
{
    const size_t size = strlen(name) + 1;
    char* copy = static_cast<char*>(ZELKO_MALLOC_ALIGNED(kMemShader, size, 16));
    memcpy(copy, name, size);
    return copy;
}
}

void RegisterBuiltinShaderKeywords()
{
    Assert(s_Registry == nullptr);
    if (s_Registry != nullptr)
        return;
    s_Registry = ZELKO_NEW(KeywordMap, kMemShader)();
    for (const char* name : kBuiltinKeywords)
        GetShaderKeywordIndex(name);
}

void CleanupShaderKeywords()
{
    // The map is detached and the name array cleared under the exclusive lock; the freeing follows
    // outside it, when lookups already find no registry.
    s_Lock.WriteLock();
    KeywordMap* registry = s_Registry;
    s_Registry = nullptr;
    for (const char*& name : s_NamesByIndex)
        name = nullptr;
    s_Lock.WriteUnlock();
    if (registry == nullptr)
        return;
    // The map doesn't own its key texts, so they are freed one by one before it goes.
    for (const KeywordMap::value_type& entry : *registry)
        ZELKO_FREE(kMemShader, const_cast<char*>(entry.first));
    ZELKO_DELETE(registry, kMemShader);
}

int GetShaderKeywordIndex(const char* name, bool* ignored)
{
    if (ignored != nullptr)
        *ignored = false;
    s_Lock.ReadLock();
    if (s_Registry == nullptr || name == nullptr)
    {
        s_Lock.ReadUnlock();
        ErrorString("Shader keywords are asked for outside the shader runtime's life");
        if (ignored != nullptr)
            *ignored = true;
        return kLastKeywordIndex;
    }
    KeywordMap::const_iterator it = s_Registry->find(name);
    if (it != s_Registry->end())
    {
        const int index = it->second;
        s_Lock.ReadUnlock();
        return index;
    }
    if (s_Registry->size() < size_t(ShaderKeywordSet::kMaxKeywords))
    {
        // The copy is allocated with no lock held, which keeps the exclusive section short.
        // Another thread may register the same name in this gap, hence the second search and the
        // second size check below.
        s_Lock.ReadUnlock();
        char* copy = CopyName(name);
        s_Lock.WriteLock();
        int index = -1;
        it = s_Registry->find(name);
        if (it != s_Registry->end())
            index = it->second;
        else if (s_Registry->size() < size_t(ShaderKeywordSet::kMaxKeywords))
        {
            // With the 33 built-in names present, the next new name gets 33; the last one to fit
            // gets 255.
            index = int(s_Registry->size());
            s_Registry->insert(std::make_pair(static_cast<const char*>(copy), index));
            s_NamesByIndex[index] = copy;
            // Null means that the map now owns the copy. A copy still set after the unlock lost
            // the race or found the table full, and is freed.
            copy = nullptr;
        }
        s_Lock.WriteUnlock();
        if (copy != nullptr)
            ZELKO_FREE(kMemShader, copy);
        if (index >= 0)
            return index;
        // Other threads took the last free indices meanwhile: the name is over the limit.
        s_Lock.ReadLock();
    }
    // Both ways here hold the shared lock, which keeps the listed names alive while the message is
    // built. The map is tested again because the lock was given up on one of these ways.
    core::string message = Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete "
                                  "some shaders or make them use less keywords.\nKeywords used in project now:",
                                  ShaderKeywordSet::kMaxKeywords, name);
    if (s_Registry != nullptr)
        for (const KeywordMap::value_type& entry : *s_Registry)
        {
            message += ' ';
            message += entry.first;
        }
    s_Lock.ReadUnlock();
    // Logged after the unlock, so that the logger's work doesn't hold up registrations.
    LogMessageOnce(message, kError, 0);
    if (ignored != nullptr)
        *ignored = true;
    return kLastKeywordIndex;
}

void FindShaderKeywordIndices(const char* const* names, int count, int* indices)
{
    ReadSpinLockScope read(s_Lock);
    for (int i = 0; i < count; ++i)
    {
        indices[i] = -1;
        // Without a registry every name gets -1, the same answer as for an unknown name.
        if (s_Registry == nullptr)
            continue;
        KeywordMap::const_iterator it = s_Registry->find(names[i]);
        if (it != s_Registry->end())
            indices[i] = it->second;
    }
}

const char* GetShaderKeywordName(int index)
{
    if (index < 0 || index >= ShaderKeywordSet::kMaxKeywords)
        return nullptr;
    ReadSpinLockScope read(s_Lock);
    return s_NamesByIndex[index];
}

int GetShaderKeywordCount()
{
    ReadSpinLockScope read(s_Lock);
    return s_Registry != nullptr ? int(s_Registry->size()) : 0;
}

namespace
{
// The plug-in interfaces reserve keywords by name without making new ones.
int FindShaderKeywordForPlugins(const char* name)
{
    int index = -1;
    // A name that isn't registered gives the plug-in -1 and leaves the table as it was.
    FindShaderKeywordIndices(&name, 1, &index);
    return index;
}
const RunBeforeMain s_PluginKeywordHookInstaller([] { GetPluginInterfaceHooks().findShaderKeyword = &FindShaderKeywordForPlugins; });
}
