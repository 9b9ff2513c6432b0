#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

class GenericSlowGarbageCollector;
class Matrix4x4f;
class Shader;
class ShaderContext;
class ShaderPropertySheet;
class SharedMaterialData;
class Texture;
class ZelkoPropertySheet;
namespace Tessik
{
class Pass;
}

// A shader with property values, kept twice: the saved properties (stored with the material, kept
// across shader changes) and the live render data (SharedMaterialData: sheet, keyword set, tag
// overrides, disabled passes, hashes) built from the shader's defaults with the saved values over
// them. The render data is shared by reference count with copies and with the frames that retain
// it; every write first makes it private, so a retained record never changes. Setters write both
// forms where the saved form has the name; getters read the live sheet (textures: the saved form).
// Invariant: after any operation but construction the render data exists. Main thread.
class Material : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Material, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER_KINDS
public:
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;
    // Remakes the keyword set and the live data from the loaded fields.
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // Empties the saved properties and rebuilds for the current shader.
    void Reset() override;
    void CleanupBeforeDestroy() override;
    // The object's figure plus the live sheet's size and the record's when built.
    int64_t GetRuntimeMemorySize() const override;

    static void InitializeClass();
    static void CleanupClass();

    // ---- Creation ----
    // A registered material, reset (the error shader's defaults) and woken with the mode.
    static Material* NewMaterial(AwakeFromLoadMode mode, MemLabelId label);
    // A new material of the shader (null allowed) with those hide flags, named after the shader.
    static Material* CreateFromShader(Shader* shader, uint32_t hideFlags);
    // A new material with the source's shader, name, saved values, keywords and settings.
    static Material* CreateFromMaterial(const Material& source, uint32_t hideFlags);
    // The material itself when owner already owns it, else a copy named "<name> (Instance)" that
    // owner owns and that shares the source's render data until either is written. A null
    // material stands for the default material.
    static Material* GetRendererInstance(Material* material, const Object& owner);
    // Made when graphics start; no shader (draws with the error shader), for empty slots.
    static void CreateBlankMaterial();
    static Material* GetBlankMaterial();
    // Cached on first use, "Standard" (else the error shader) and "Hidden/Internal-StencilWrite".
    static Material* GetStandardMaterial();
    static Material* GetStencilWriteMaterial();
    // The render pipeline's default material when there is one, else the Standard material.
    static Material* GetDefaultMaterial();

    // ---- Shader ----
    // Every material re-points render data built for the shader (or, given none, render data
    // without a shader) at the error shader, and is marked changed.
    static void ReplaceShaderInAllMaterials(Shader* shader);
    // The material's shader, or the error shader when it does not resolve (the one graphics
    // start loaded: asking never loads it, so a material made before or without graphics stays
    // quiet).
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    // The queue and the "RenderType" override belonged to the old shader; the keyword set is made
    // again and the live data rebuilt.
    void ResetShaderDependentState();
    // Forgets every saved value and rebuilds for shader; keywords and lightmap flags stay.
    void ResetWithShader(Shader* shader);
    bool IsShaderMissingOrUnsupported() const;
    int GetActivePassCount() const;

    // ---- Render data ----
    // Builds the live data from the shader (the error shader when unresolved) and the saved values.
    void BuildProperties();
    void UpdateHashes();
    // Marks the hashes stale when the name feeds the shadow-caster pass or the render state.
    void OnPropertyChanged(FastPropertyName name);
    // Makes the render data private when another holder shares it.
    void UnshareMaterialData();
    // A reference for the caller (released with SharedMaterialData::Release), built and hashed.
    SharedMaterialData* RetainSharedData();
    // The same without any work: null when the data is not built or its hashes are stale.
    SharedMaterialData* TryRetainSharedData();
    // The data TryRetainSharedData would retain, without taking the reference: for a caller that
    // takes it later while the material keeps the data alive.
    SharedMaterialData* TryBorrowSharedData() const;
    // Null before the material's first operation.
    const SharedMaterialData* GetSharedData() const { return m_SharedData; }
    // The live sheet for direct writes: built when needed and made private.
    ShaderPropertySheet& EnsurePropertySheet();
    // The live sheet as it is (what setters wrote even when no shader model built it); null before
    // the material's first operation.
    const ShaderPropertySheet* GetPropertySheet() const;
    // Empties the live sheet, releasing its storage; the next use rebuilds it.
    void ClearPropertySheet();
    void SetChanged() { ++m_ChangeCount; }
    int GetChangeCount() const { return m_ChangeCount; }

    ZelkoPropertySheet& GetSavedProperties() { return *m_SavedProperties; }
    const ZelkoPropertySheet& GetSavedProperties() const { return *m_SavedProperties; }
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    // The keyword string and the set made from it.
    void SetShaderKeywords(const core::string& keywords);
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable);
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool enable) { m_DoubleSidedGI = enable; }
    // A value of 0 or less removes the tag's override.
    void SetOverrideTag(ShaderTagID tag, ShaderTagID value);
    ShaderTagID GetOverrideTag(ShaderTagID tag) const;
    // Pass light modes the material disables (stored by name).
    void SetDisabledPasses(const dynamic_array<ShaderTagID>& passes);

    // ---- Properties ----
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    // One component (0-3) of a colour; another index logs an error and changes nothing.
    void SetColorIndexed(FastPropertyName name, int component, float value);
    void SetVector(FastPropertyName name, const Vector4f& value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, int count);
    void SetVectorArray(FastPropertyName name, const Vector4f* values, int count);
    void SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    // One of (scale x, scale y, offset x, offset y); an index outside 0-3 logs an error and
    // changes nothing.
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    // Tells mip streaming that a texture of this material changed.
    void NotifyTextureStreaming();

    // The getters log "Material doesn't have a ... property '%s'" for a missing name unless the
    // shader is missing or unsupported, and then answer the value given in brackets.
    float GetFloat(FastPropertyName name);                  // (0)
    ColorRGBAf GetColor(FastPropertyName name);             // (0, 0, 0, 0)
    Texture* GetTexture(FastPropertyName name);             // (null), from the saved entry
    Vector4f GetTextureScaleAndOffset(FastPropertyName name); // (1, 1, 0, 0)
    Vector2f GetTextureOffset(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    // ---- Pass set-up ----
    // Binds the pass with the material's data (built and hashed when needed), the material's
    // keywords OR-ed into the context's for the call only. The answer is the pass binding's.
    int SetPass(Tessik::Pass& pass, ShaderContext& context, Shader* shader, int passIndex);
    // The given pass of the given subshader of GetShader's model; an index outside them binds
    // nothing, logs an error naming the material and answers -1.
    int SetPassWithShader(int passIndex, ShaderContext& context, int subShaderIndex);
    // The pass of the active subshader with the global context.
    int SetPass(int passIndex);

    // CRC-32 of the shader, the keyword set and the saved values.
    uint32_t ComputeCRC();
    // Marks the shader and every saved texture as used.
    void MarkDependencies(GenericSlowGarbageCollector& collector) const;
    int32_t GetOwnerInstanceID() const { return m_Owner; }

private:
    void CopySettingsFrom(const Material& source);
    // A setter's steps around the sheet write: build when needed, unshare, write, note the change.
    template<class Write>
    void WriteLiveProperty(FastPropertyName name, Write&& write);
    // The same for a material EnsureBuilt has seen to.
    template<class Write>
    void WriteBuiltLiveProperty(FastPropertyName name, Write&& write);
    // OnPropertyChanged's check on built data held alone.
    void MarkHashesIfRead(FastPropertyName name);
    void EnsureSharedData();
    void EnsureBuilt();
    // The dereferenced m_Shader; null when it does not resolve.
    Shader* ResolveShader() const;
    // The same, through the record's shader pointer when it is m_Shader's.
    Shader* CurrentShader() const;
    // The missing-property error unless the shader is missing or unsupported.
    void LogMissingProperty(const char* format, FastPropertyName name) const;

    PPtr<Shader> m_Shader;
    core::string m_ShaderKeywords;
    uint32_t m_LightmapFlags;
    bool m_EnableInstancingVariants;
    bool m_DoubleSidedGI;
    int m_CustomRenderQueue;
    ZelkoPropertySheet* m_SavedProperties;
    SharedMaterialData* m_SharedData;
    int32_t m_Owner;
    int m_ChangeCount;
};
