#pragma once
// One subshader of a runtime shader: its passes (one reference held on each), the index of the
// first pass per "LIGHTMODE" value, its tags and LOD, and what the post-load step derives (pass
// groups, first shadow-caster pass, own render queue). Copies taken from a fallback shader share
// the passes and are marked. Main thread.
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
    // A copy that references the same passes.
    SubShader* Clone() const;

    // Takes over the creation reference of the pass.
    void AddPass(Pass* pass);
    // Appends, with a reference each, the passes whose names equal name regardless of case.
    bool CollectPassesByName(const SubShader& source, const char* name);
    void BuildLightModeIndex();
    // The pass-group mask, first shadow-caster pass and own queue (-1 for none or an undefined
    // name), from the tags and passes.
    void ComputePostLoadState();
    // Prunes what this device cannot run; false when nothing is left to draw with.
    bool RemoveUnsupportedPasses(const core::string& shaderName);

    int GetPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int i) const { return m_Passes[size_t(i)]; }
    const TagMap& GetTags() const { return m_Tags; }
    TagMap& GetTags() { return m_Tags; }
    int32_t GetLOD() const { return m_LOD; }
    void SetLOD(int32_t lod) { m_LOD = lod; }
    uint32_t GetPassGroupMask() const { return m_PassGroupMask; }
    bool IsFromFallback() const { return m_FromFallback != 0; }
    void MarkFromFallback() { m_FromFallback = 1; }
    uint8_t GetFlags() const { return m_Flags; }
    int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPass; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    // The index of the first pass with that "LIGHTMODE" value id; -1 when none.
    int FindPassWithLightMode(ShaderTagID value) const;

private:
    dynamic_array<Pass*> m_Passes;
    dynamic_array<int16_t> m_LightModeIndex;
    TagMap m_Tags;
    int32_t m_LOD;
    uint32_t m_PassGroupMask;
    uint8_t m_FromFallback;
    uint8_t m_Flags;
    int32_t m_ShadowCasterPass;
    int32_t m_RenderQueue;
};

// The render queue a "QUEUE" tag text names: a queue name (any case), optionally followed by a
// signed number added to its value, the sum saturated to the i32 range. False for anything else.
bool ParseRenderQueue(const char* text, int32_t& value);
}
