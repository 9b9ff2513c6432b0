#pragma once
// One subshader of a runtime shader: its passes (one reference held on each), the index of the
// first pass per "LIGHTMODE" value, its tags and LOD, and what UpdateFlags derives from them
// (pass groups, forward-add and shadow bytes, first shadow-caster pass, own render queue).
// Pruning drops the passes this device cannot draw with those of their pass group. Copies taken
// from a fallback shader share the passes and are marked. Main thread.
#include <cstdint>
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;
struct SerializedSubShader;
template<class T>
class PPtr;

namespace Tessik
{
class SubShader
{
public:
    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Null when a use pass finds no shader or no pass of its name.
    static SubShader* CreateFromSerialized(const SerializedSubShader& serialized, dynamic_array<PPtr<Shader> >& dependencies, bool baked,
                                           Shader* owner);
    // A copy that references the same passes; the derived mask and bytes start over.
    SubShader* Clone() const;

    // Takes over the creation reference of the pass.
    void AddPass(Pass* pass);
    // Appends, with a reference each, the passes whose names equal name regardless of ASCII
    // letter case; false when none does.
    bool CollectPassesByName(const SubShader& source, const char* name);
    void BuildLightModeIndex();
    // The pass-group mask, flag bytes, first shadow-caster pass and own queue (-1 for none or an
    // undefined name, which is logged with the shader's instance ID).
    void UpdateFlags(const Shader* shader);
    // Prunes what this device cannot run; false when nothing is left to draw with.
    bool RemoveUnsupportedPasses(const core::string& shaderName);
    int32_t FindShadowCasterPass() const;

    int GetPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int i) const { return m_Passes[size_t(i)]; }
    const TagMap& GetTags() const { return m_Tags; }
    TagMap& GetTags() { return m_Tags; }
    int32_t GetLOD() const { return m_LOD; }
    void SetLOD(int32_t lod) { m_LOD = lod; }
    uint32_t GetPassGroupMask() const { return m_PassGroupMask; }
    bool IsFromFallback() const { return m_FromFallback != 0; }
    void MarkFromFallback() { m_FromFallback = 1; }
    bool HasForwardAdd() const { return m_HasForwardAdd != 0; }
    bool IsForwardBaseOnlyDirectional() const { return m_ForwardBaseOnlyDirectional != 0; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows != 0; }
    // A pass of group 0, 2 or 3 is present; the shader ORs it over its subshaders.
    uint8_t GetPerLightGroups() const { return m_PerLightGroups; }
    bool CastsShadows() const { return m_CastsShadows != 0; }
    int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPass; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    // The index of the first pass with that "LIGHTMODE" value id; -1 when none.
    int FindPassWithLightMode(ShaderTagID value) const;
    // The index of the first pass whose tag of that name has that value; -1 when none.
    int FindPassWithTagValue(ShaderTagID name, ShaderTagID value) const;
    // The index of the last pass of that pass type (11: the GI meta pass); -1 when none.
    int FindLastPassOfType(int passType) const;

private:
    void DropPass(size_t index);

    dynamic_array<Pass*> m_Passes;
    dynamic_array<int16_t> m_LightModeIndex;
    TagMap m_Tags;
    int32_t m_LOD;
    uint32_t m_PassGroupMask;
    uint8_t m_FromFallback;
    uint8_t m_HasForwardAdd;
    uint8_t m_ForwardBaseOnlyDirectional;
    uint8_t m_ForwardAddShadows;
    uint8_t m_PerLightGroups;
    uint8_t m_CastsShadows;
    int32_t m_ShadowCasterPass;
    int32_t m_RenderQueue;
};

// The render queue a "QUEUE" tag text names: a queue name (any case), optionally followed by a
// signed number added to its value, the sum saturated to the i32 range. False for anything else.
bool ParseRenderQueue(const char* text, int32_t& value);
}
