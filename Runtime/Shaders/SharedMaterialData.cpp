/*
 * Implements the copying, tag overrides and pass binding of the record that a material's draws
 * read. Tag overrides live in a sorted array, so lookup and update share the same binary search
 * and every insertion must keep the order. SetPass lends the record's keywords to the caller's
 * context while the pass binds, then puts the context back.
 */
#include "Runtime/Shaders/SharedMaterialData.h"
#include <algorithm>
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"

SharedMaterialData::SharedMaterialData(MemLabelId label)
    : ThreadSharedObject<SharedMaterialData>(label), properties(label), disabledPasses(label), tagOverrides(label)
{
}

// The copy starts its own reference count through the base constructor instead of taking the
// source's. The mask carries over the three named flags only: a source with flags 5 (built, hashes
// dirty) yields a copy that still reports its hashes as needing an update.
SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& source)
    : ThreadSharedObject<SharedMaterialData>(label), shader(source.shader), properties(label, source.properties),
      keywords(source.keywords), shadowCasterHash(source.shadowCasterHash), stateHash(source.stateHash),
      flags(uint8_t(source.flags & (kFlagBuilt | kFlagInstancing | kFlagHashesDirty))), owningMaterial(source.owningMaterial),
      disabledPasses(label), tagOverrides(label)
{
    disabledPasses = source.disabledPasses;
    tagOverrides = source.tagOverrides;
}

SharedMaterialData* SharedMaterialData::CopyConstruct(const SharedMaterialData& source)
{
    const MemLabelId label = source.GetMemoryLabel();
    return ZELKO_NEW(SharedMaterialData, label)(label, source);
}

ShaderTagID SharedMaterialData::FindTagOverride(ShaderTagID tag) const
{
    auto it = std::lower_bound(tagOverrides.begin(), tagOverrides.end(), tag,
                               [](const TagOverride& entry, ShaderTagID key) { return entry.tag < key; });
    // The search stops at the first tag not less than the key, which may be a larger tag or the
    // end, so equality has to be checked before the value is used.
    return it != tagOverrides.end() && it->tag == tag ? it->value : ShaderTagID();
}

void SharedMaterialData::SetTagOverride(ShaderTagID tag, ShaderTagID value)
{
    // The position found serves for erasing, overwriting and inserting alike. With tags 3 and 7
    // stored, setting 5 finds the entry for 7 and inserts before it, giving 3, 5, 7.
    auto it = std::lower_bound(tagOverrides.begin(), tagOverrides.end(), tag,
                               [](const TagOverride& entry, ShaderTagID key) { return entry.tag < key; });
    const bool present = it != tagOverrides.end() && it->tag == tag;
    if (value.id <= 0)
    {
        if (present)
            tagOverrides.erase(it);
        return;
    }
    if (present)
        it->value = value;
    else
        tagOverrides.insert(it, TagOverride{tag, value});
}

int SharedMaterialData::SetPass(const SharedMaterialData& data, ShaderContext& context, Shader* shader, Tessik::Pass& pass, GrabSet* grabSet,
                                Tessik::SubProgramSet* out, const RenderStateOverride* stateOverride,
                                Tessik::AppliedPass* applied)
{
    // The context is the caller's; its keywords are widened for this binding only.
    struct KeywordRestore
    {
        // Held by reference so that the destructor restores the caller's context on every way out
        // of the function; the old keywords are saved before the OR below changes them.
        ShaderContext& context;
        ShaderKeywordSet saved;
        ~KeywordRestore() { context.m_Keywords = saved; }
    } restore{context, context.m_Keywords};
    context.m_Keywords |= data.keywords;
    // A local set lets the pass always receive a valid pointer, even when the caller passes no
    // out.
    Tessik::SubProgramSet chosen;
    const int result = pass.BindForDraw(int32_t(data.stateHash), &data.properties, context, shader, grabSet, &chosen, stateOverride, applied);
    if (out != nullptr)
        *out = chosen;
    return result;
}

bool MaterialDisablesPassType(const SharedMaterialData* material, int passType)
{
    // The range check must come before passType indexes the tag table below.
    if (material == nullptr || passType < 0 || passType >= kShaderPassTypeCount)
        return false;
    const ShaderTagID lightMode = PassLightModeTagIDs[passType];
    for (const ShaderTagID& disabled : material->disabledPasses)
        if (disabled == lightMode)
            return true;
    return false;
}
