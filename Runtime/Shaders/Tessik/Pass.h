#pragma once
// One pass of a subshader: its state block (render state, pass type and stage programs), name,
// kind, flags, tags and the property ids its programs read. Shared by reference count between the subshaders, use
// passes and fallback copies that list it (one reference each); deleted when the count drops to
// 0. The count is a plain integer: the model is built and changed on the main thread.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Utilities/CoreString.h"

class GrabSet;
class Shader;
class ShaderContext;
class ShaderPropertySheet;
struct RenderStateOverride;
struct SerializedPass;

namespace Tessik
{
typedef std::map<ShaderTagID, ShaderTagID> TagMap;

// The pass-type index of the "LIGHTMODE" tag: def when the tag is absent, 13 for an unknown value.
int GetPassType(const TagMap& tags, int def);
// The pass group of a pass type (6: no group).
int GetPassGroup(int passType);
// The value id of the tag in the map, 0 when absent.
ShaderTagID FindTag(const TagMap& tags, ShaderTagID name);

class Pass
{
public:
    enum Kind
    {
        kKindNormal = 0,
        kKindUse = 1,
        kKindGrab = 2
    };
    enum Flags
    {
        kFlagSoftVegetation = 1,
        kFlagOnlyDirectional = 2
    };

    Pass(Kind kind, int passType);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // A normal pass with its render state and programs (variants that failed in one stage taken
    // out of all), or null when the device cannot run it (a deferred pass without deferred
    // shading).
    static Pass* CreateFromSerialized(const SerializedPass& serialized, const Shader* shader);
    static Pass* CreateGrabPass(const SerializedPass& serialized);

    // The pass type from the "LIGHTMODE" tag and the flags from "REQUIREOPTIONS" and "PASSFLAGS".
    void UpdatePassType();
    // XXH32 of the pass's address, the keyword set and the values each stage's matching variant
    // takes from the sheet: what a shadow caster's draws are batched by.
    uint32_t ComputeValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& sheet);
    // Whether this device can draw the pass; a normal pass without a vertex or fragment program
    // says so on the console.
    bool IsSupported(const core::string& shaderName) const;
    // Counts a batch and binds the pass for a draw: a normal pass's programs, parameter bytes and
    // render state. Other kinds bind nothing (the out set cleared) and answer -1; see
    // ShaderState::ApplyForDraw for the answer of a normal pass.
    // A grab pass grabs into its texture (through the grab set when one is given, else at once for
    // the current camera) and binds it in the context's sheet. applied, when given, learns what
    // the bind handed the device (invalid for every kind but a normal pass).
    int BindForDraw(int32_t stateKey, const ShaderPropertySheet* material, ShaderContext& context, Shader* shader, GrabSet* grabSet,
                    SubProgramSet* out, const RenderStateOverride* stateOverride, AppliedPass* applied = nullptr);

    void AddRef() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    // The ShaderPassType of the pass's "LIGHTMODE" tag.
    int GetPassType() const { return m_State.GetPassType(); }
    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    Kind GetKind() const { return m_Kind; }
    const TagMap& GetTags() const { return m_Tags; }
    TagMap& GetTags() { return m_Tags; }
    uint32_t GetFlags() const { return m_Flags; }
    FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
    std::vector<int32_t>& GetUsedPropertyIds() { return m_UsedPropertyIds; }
    bool HasInstancingVariant() const { return m_HasInstancingVariant; }
    bool HasProceduralInstancingVariant() const { return m_HasProceduralInstancingVariant; }

    // Only through Release.
    ~Pass() = default;

private:
    ShaderState m_State;
    core::string m_Name;
    Kind m_Kind;
    int32_t m_RefCount;
    uint32_t m_Flags;
    TagMap m_Tags;
    FastPropertyName m_GrabTextureName;
    std::vector<int32_t> m_UsedPropertyIds;
    bool m_HasInstancingVariant;
    bool m_HasProceduralInstancingVariant;
};

// What binding a grab pass does, installed before main by the grab passes' layer (with the render
// loops) when it is linked; a grab pass binds nothing while they are null. Written before main,
// read afterwards.
struct PassHooks
{
    // Grabs for the current camera and binds the texture in the context's sheet.
    void (*grabNow)(FastPropertyName grabName, ShaderContext& context) = nullptr;
    // Fills the grab set's prepared texture when needed and binds it in the context's sheet.
    void (*bindPreparedGrab)(FastPropertyName grabName, ShaderContext& context, GrabSet& set) = nullptr;
};
PassHooks& GetPassHooks();
}
