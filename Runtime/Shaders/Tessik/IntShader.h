#pragma once
// The runtime model of one shader: its active subshaders in order of preference (and those taken
// out as unsupported, kept until the model is deleted), the subshader chosen per pass group, the
// active subshader, render queue, default property values, names, fallback and dependencies.
// Built from the parsed form on the main thread (CreateIntShader), finished by PostLoad, then
// read by materials and renderers; the default sheet's reference count is atomic because
// materials' copies are read by the render thread.
#include <cstdint>
#include <vector>
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;
class ShaderPropertySheet;
struct SerializedShader;
template<class T>
class PPtr;

namespace Tessik
{
class IntShader
{
public:
    static constexpr int kPassGroupCount = 6;
    static constexpr int32_t kDefaultRenderQueue = 2000;

    struct Dependency
    {
        core::string from;
        core::string to;
    };

    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // The whole model with fallback and dependencies resolved; it may have no active subshader.
    static IntShader* CreateFromSerializedShader(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked,
                                                 Shader* owner);

    void PostLoad(const Shader* owner);
    void ResolveFallback(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked);
    void ResolveDependencies(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked);
    void RemoveUnsupportedSubShaders();
    Pass* FindShadowCasterPass(int& index) const;
    ShaderTagID GetTag(ShaderTagID name, bool activeSubShaderOnly) const;
    int32_t GetRenderQueue(int subShaderIndex) const;
    ShaderPropertySheet* CreateDefaultPropertySheet(MemLabelId label) const;
    // A material's render-state key: XXH32 of the float values of the state properties (0 when
    // the passes read none).
    uint32_t ComputeStateHash(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;
    // Gives every pass of every active subshader its device state objects for the key.
    void PrepareStateObjects(int32_t stateKey, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    const dynamic_array<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    dynamic_array<SubShader*>& GetSubShaders() { return m_SubShaders; }
    const dynamic_array<SubShader*>& GetRemovedSubShaders() const { return m_RemovedSubShaders; }
    int32_t GetSubShaderIndexForPassGroup(int group) const { return m_SubShaderIndexForPassGroup[group]; }
    // The subshaders the render paths draw with, by pass group (-1 when none draws that path):
    // vertex-lit ("VERTEX"), vertex-lit with lightmaps ("VERTEXLM", "VERTEXLMRGBM"), forward
    // ("FORWARDBASE", "FORWARDADD"), the light pre-pass and deferred.
    enum PassGroup
    {
        kPassGroupVertexLit = 0,
        kPassGroupVertexLitLightmapped = 1,
        kPassGroupForward = 2,
        kPassGroupLightPrePass = 3,
        kPassGroupDeferred = 4,
        kPassGroupMotionVectors = 5
    };
    int32_t GetForwardSubShaderIndex() const { return m_SubShaderIndexForPassGroup[kPassGroupForward]; }
    int32_t GetVertexLitSubShaderIndex(bool lightmapped) const
    {
        return m_SubShaderIndexForPassGroup[lightmapped ? kPassGroupVertexLitLightmapped : kPassGroupVertexLit];
    }
    int32_t GetLightPrePassSubShaderIndex() const { return m_SubShaderIndexForPassGroup[kPassGroupLightPrePass]; }
    int32_t GetDeferredSubShaderIndex() const { return m_SubShaderIndexForPassGroup[kPassGroupDeferred]; }
    // The subshader at an index, null outside the active list.
    SubShader* GetSubShader(int index) const
    {
        return index >= 0 && size_t(index) < m_SubShaders.size() ? m_SubShaders[size_t(index)] : nullptr;
    }
    int32_t GetActiveSubShaderIndex() const { return m_ActiveSubShaderIndex; }
    SubShader* GetActiveSubShader() const
    {
        return m_SubShaders.empty() ? nullptr : m_SubShaders[size_t(m_ActiveSubShaderIndex)];
    }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int32_t lod) { m_MaximumLOD = lod; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    uint8_t GetDisableBatching() const { return m_DisableBatching; }
    uint8_t GetSubShaderFlags() const { return m_SubShaderFlags; }
    // The material properties the passes' render states read, without repeats.
    const dynamic_array<int32_t>& GetStatePropertyIds() const { return m_StatePropertyIds; }
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetCustomEditorName() const { return m_CustomEditorName; }
    const core::string& GetFallbackName() const { return m_FallbackName; }
    const std::vector<Dependency>& GetDependencies() const { return m_Dependencies; }

private:
    void FillDefaultProperties(const SerializedShader& form);

    dynamic_array<SubShader*> m_SubShaders;
    dynamic_array<SubShader*> m_RemovedSubShaders;
    int32_t m_SubShaderIndexForPassGroup[kPassGroupCount];
    int32_t m_ActiveSubShaderIndex;
    int32_t m_RenderQueue;
    int32_t m_MaximumLOD;
    bool m_IgnoreProjector;
    uint8_t m_DisableBatching;
    uint8_t m_SubShaderFlags;
    dynamic_array<int32_t> m_StatePropertyIds;
    ShaderPropertySheet* m_DefaultProperties;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<Dependency> m_Dependencies;
};

// The model of a parsed form, or null (with the console line unless the form disables it) when it
// has no active subshader.
IntShader* CreateIntShader(const SerializedShader& form, dynamic_array<PPtr<Shader> >& dependencies, bool baked, Shader* owner);
}
