/*
 * Interns shader tag strings as small integer ids, so that other code can compare ints instead of
 * text. InitShaderTags makes the table, registers a fixed list of names through GetShaderTagID,
 * the same path later names take, and stores the ids in the globals. Lookups in both directions go
 * through s_Tags under s_TagsLock. InitShaderTags has to run first; once CleanupShaderTags has
 * run, GetShaderTagID asserts and gives 0 for a non-empty name.
 */
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include <cstring>
#include <map>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StringUtilities.h"

ShaderTagID PassLightModeTagIDs[kShaderPassTypeCount];
ShaderTagID gShaderTagLightMode;
ShaderTagID gShaderTagShadowCaster;
ShaderTagID gShaderTagShadowCollector;
ShaderTagID gShaderTagVertex;
ShaderTagID gShaderTagVertexLM;
ShaderTagID gShaderTagVertexLMRGBM;
ShaderTagID gShaderTagTrue;
ShaderTagID gShaderTagQueue;
ShaderTagID gShaderTagRequireOptions;
ShaderTagID gShaderTagForceNoShadowCasting;
ShaderTagID gShaderTagIgnoreProjector;
ShaderTagID gShaderTagShadowSupport;
ShaderTagID gShaderTagPassFlags;
ShaderTagID gShaderTagRenderType;
ShaderTagID gShaderTagDisableBatching;
ShaderTagID gShaderTagLodFading;
ShaderTagID gShaderTagRenderPipeline;

namespace
{
struct BuiltinTag
{
    const char* name;
    ShaderTagID* id;
};
// Row order fixes the ids: the first row gets 1, "true" gets 7 and "RenderPipeline" 17. A row put
// in between shifts the ids after it.
const BuiltinTag kBuiltinTags[] = {
    {"LIGHTMODE", &gShaderTagLightMode},
    {"SHADOWCASTER", &gShaderTagShadowCaster},
    {"SHADOWCOLLECTOR", &gShaderTagShadowCollector},
    {"Vertex", &gShaderTagVertex},
    {"VertexLM", &gShaderTagVertexLM},
    {"VertexLMRGBM", &gShaderTagVertexLMRGBM},
    {"true", &gShaderTagTrue},
    {"QUEUE", &gShaderTagQueue},
    {"REQUIREOPTIONS", &gShaderTagRequireOptions},
    {"FORCENOSHADOWCASTING", &gShaderTagForceNoShadowCasting},
    {"IGNOREPROJECTOR", &gShaderTagIgnoreProjector},
    {"SHADOWSUPPORT", &gShaderTagShadowSupport},
    {"PASSFLAGS", &gShaderTagPassFlags},
    {"RenderType", &gShaderTagRenderType},
    {"DisableBatching", &gShaderTagDisableBatching},
    {"LodFading", &gShaderTagLodFading},
    {"RenderPipeline", &gShaderTagRenderPipeline},
};
// Indexed by ShaderPassType, so the order must follow that enum. Five names are already built-in
// tags and reuse their ids, which makes 1 + 17 + 10 = 28 entries.
const char* const kPassLightModeNames[kShaderPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT"};

// Orders keys by their text. The default order of const char* compares addresses, which would give
// equal names separate ids.
struct NameLessIgnoringCase
{
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, NameLessIgnoringCase, StlAllocator<std::pair<const char* const, int32_t>, kMemShaderId>> TagMap;

// Owns a copy of every name, in the form registered first.
TagMap* s_Tags = nullptr;
ReadWriteSpinLock s_TagsLock;
}

void InitShaderTags()
{
    Assert(s_Tags == nullptr);
    if (s_Tags != nullptr)
        return;
    s_Tags = ZELKO_NEW(TagMap, kMemShader)();
    // Takes id 0 while the map is empty, so real tags start at 1.
    GetShaderTagID("<invalid>");
    for (const BuiltinTag& tag : kBuiltinTags)
        *tag.id = GetShaderTagID(tag.name);
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        PassLightModeTagIDs[i] = GetShaderTagID(kPassLightModeNames[i]);
    Assert(GetShaderTagID("SRPDEFAULTUNLIT").id == kBuiltinShaderTagCount - 1);
}

void CleanupShaderTags()
{
    // The table is detached under the lock and freed after it, so the next thread to take the lock
    // sees null, not a half-freed map.
    s_TagsLock.WriteLock();
    TagMap* tags = s_Tags;
    s_Tags = nullptr;
    s_TagsLock.WriteUnlock();
    if (tags == nullptr)
        return;
    for (const TagMap::value_type& entry : *tags)
        ZELKO_FREE(kMemShader, const_cast<char*>(entry.first));
    ZELKO_DELETE(tags, kMemShader);
}

ShaderTagID GetShaderTagID(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return ShaderTagID(0);
    {
        ReadSpinLockScope read(s_TagsLock);
        if (s_Tags == nullptr)
        {
            AssertString("Shader tags are asked for outside the shader runtime's life");
            return ShaderTagID(0);
        }
        TagMap::const_iterator it = s_Tags->find(name);
        if (it != s_Tags->end())
            return ShaderTagID(it->second);
    }
    const size_t size = strlen(name) + 1;
    char* copy = static_cast<char*>(ZELKO_MALLOC_ALIGNED(kMemShader, size, 16));
    memcpy(copy, name, size);
    // Between the two locks another thread may have added the name or detached the table, so both
    // are tested again. If the name is there, insert returns the existing entry and the spare copy
    // is freed.
    s_TagsLock.WriteLock();
    int32_t id = 0;
    bool kept = false;
    if (s_Tags != nullptr)
    {
        // size() is read before the insertion: with 28 entries present, the new one gets id 28.
        std::pair<TagMap::iterator, bool> inserted = s_Tags->insert(std::make_pair(static_cast<const char*>(copy), int32_t(s_Tags->size())));
        id = inserted.first->second;
        kept = inserted.second;
    }
    s_TagsLock.WriteUnlock();
    if (!kept)
        ZELKO_FREE(kMemShader, copy);
    return ShaderTagID(id);
}

core::string GetShaderTagName(ShaderTagID id)
{
    if (id.id == 0)
        return core::string();
    ReadSpinLockScope read(s_TagsLock);
    // The map is ordered by name, so finding an id means walking the entries.
    if (s_Tags != nullptr)
        for (const TagMap::value_type& entry : *s_Tags)
            if (entry.second == id.id)
                return core::string(entry.first);
    return core::string("<unknown tag>");
}
