#pragma once
#include <cstdint>
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class GrabSet;
class Shader;
class ShaderContext;
struct RenderStateOverride;
namespace Tessik
{
class Pass;
struct SubProgramSet;
struct AppliedPass;
}

// What the draws of a material read: the live property sheet, the keyword set, the shader the
// values were built for, the tag overrides, the disabled passes and two hashes. Reference-counted
// and copied on write: the material writes only while it holds the sole reference, so a holder
// (a frame's render records, the render thread) sees a record that no longer changes. The count
// is the one field more than one thread writes; everything else is the main thread's.
class SharedMaterialData : public ThreadSharedObject<SharedMaterialData>
{
public:
    enum Flags : uint8_t
    {
        kFlagBuilt = 1,
        kFlagInstancing = 2,
        kFlagHashesDirty = 4
    };
    // One tag override; the list is sorted by tag, each tag at most once.
    struct TagOverride
    {
        ShaderTagID tag;
        ShaderTagID value;
    };

    explicit SharedMaterialData(MemLabelId label);
    // A private copy of source with source's label and a count of 1.
    static SharedMaterialData* CopyConstruct(const SharedMaterialData& source);

    // Binds the pass with the record as it is (no build, no hash update): its state hash, sheet
    // and keywords (OR-ed into the context's for the call only). The grab set and the override go
    // to the pass; out, when given, receives the chosen subprograms, applied what the bind
    // handed the device (Tessik::AppliedPass). The answer is the pass's.
    static int SetPass(const SharedMaterialData& data, ShaderContext& context, Shader* shader, Tessik::Pass& pass, GrabSet* grabSet,
                       Tessik::SubProgramSet* out, const RenderStateOverride* stateOverride,
                       Tessik::AppliedPass* applied = nullptr);

    bool IsBuilt() const { return (flags & kFlagBuilt) != 0; }
    bool HashesNeedUpdate() const { return (flags & kFlagHashesDirty) != 0; }
    // The override's value for the tag; 0 when the material does not override it.
    ShaderTagID FindTagOverride(ShaderTagID tag) const;
    // A value of 0 or less removes the tag's override; any other sets it.
    void SetTagOverride(ShaderTagID tag, ShaderTagID value);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    int32_t owningMaterial = 0;
    dynamic_array<ShaderTagID> disabledPasses;
    dynamic_array<TagOverride> tagOverrides;

private:
    SharedMaterialData(MemLabelId label, const SharedMaterialData& source);
};

// Whether the material turns off passes of that type (its "LIGHTMODE" value is among the disabled
// passes); false without a material or for a type outside the table.
bool MaterialDisablesPassType(const SharedMaterialData* material, int passType);
