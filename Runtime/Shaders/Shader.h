#pragma once
#include <algorithm>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct SerializedShader;
class ShaderPropertySheet;
class Texture;
namespace Tessik
{
class IntShader;
class Pass;
}

// A shader asset: its parsed form (owned, allocated empty at construction and freed once the
// runtime model is made from it), the program records of the current renderer's platform
// decompressed from the stored tables when read, the shaders it refers to and the default
// textures materials may not override. After load the parsed form becomes the runtime model
// (subshaders, passes, keyword variants); a shader that cannot run borrows the error shader's
// model instead, which it never frees, so materials always have passes to draw with. Before the
// error shader exists the model may be null: the queries then answer as for a shader without
// subshaders. Main thread (a loading thread before the object is integrated).
class Shader : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Shader, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef std::map<core::string, PPtr<Texture> > NonModifiableTextureMap;

    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnAfterLoadThreaded() override;
    void CleanupBeforeDestroy() override;

    // The parsed form's name when it has one, else the name set on the object.
    const core::string& GetShaderName() const;
    const char* GetName() const override { return GetShaderName().c_str(); }
    const core::string& GetObjectName() const { return m_Name; }

    // Null once released.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    // Frees the parsed form, as building the runtime model does once it is made; a later write
    // of the shader reports that it cannot be cloned.
    void ReleaseParsedForm();

    dynamic_array<PPtr<Shader> >& GetDependencies() { return m_Dependencies; }
    NonModifiableTextureMap& GetNonModifiableTextures() { return m_NonModifiableTextures; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    // Record index of the program blob: true with its bytes; false (null, 0) when the blob lacks
    // it or describes it past its end.
    bool GetProgramBlobEntry(uint32_t index, const uint8_t** data, uint32_t* length) const;
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }

    // ---- The runtime model ----
    // Turns the parsed form into the runtime model (the error model when none comes of it), then
    // derives the pass queries.
    void CreateFromParsedForm();
    void UpdateDerivedState();
    Tessik::IntShader* GetRuntimeShader() const { return m_RuntimeShader; }
    bool NeedsParse() const { return m_NeedsParse; }
    // Not the error model.
    bool IsSupported() const;
    // The pass count of the active subshader; 0 without one.
    int GetActivePassCount() const;
    int GetActiveSubShaderIndex() const;
    // The subshaders the forward and vertex-lit paths draw with (-1 when none, or without a
    // model), and the "DisableBatching" value of the active subshader (0 off, 1 on, 2 only while
    // level-of-detail fading; 0 without a model).
    int GetForwardSubShaderIndex() const;
    int GetVertexLitSubShaderIndex(bool lightmapped) const;
    int GetDisableBatching() const;
    Tessik::Pass* GetShadowCasterPass(int subShaderIndex, int& passIndex) const;
    // The model's own shadow caster (found once the model is made); null without one.
    Tessik::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    // Whether a material's hashes read the property: the shadow caster's values hash reads the
    // caster's used properties, the state hash the model's state properties. One sorted list of
    // both, kept in step with the model and its caster, so a setter asks once.
    bool FeedsMaterialHashes(int32_t propertyID) const
    {
        return std::binary_search(m_HashInputIds.begin(), m_HashInputIds.end(), propertyID);
    }
    int FindSubShaderWithTag(ShaderTagID name, ShaderTagID value) const;
    ShaderPropertySheet* MakeDefaultPropertySheet(MemLabelId label) const;
    // The texture properties the model declares, in declaration order.
    const dynamic_array<FastPropertyName>& GetTextureProperties() const { return m_TextureProperties; }
    // True while this shader's runtime model is being built: a lookup meeting it then counts as
    // not found, so shaders naming each other never recurse.
    bool IsBuildingRuntimeModel() const { return m_BuildingRuntimeModel; }

    // ---- Process-wide ----
    static Shader* GetErrorShader();
    static Shader* GetLoadedErrorShader();
    static Shader* GetClearShader();
    // Takes the shader as the clear shader (what GetClearShader caches); tests hand in their own.
    static void SetClearShader(Shader* shader);
    static Tessik::IntShader* GetErrorRuntimeShader();
    // Takes the shader as the error shader (what GetErrorShader caches once it found the built-in
    // one), its model as the error model; tests hand in one of their own.
    static void SetErrorShader(Shader* shader);
    static void CleanupBuiltinShaders();
    static int32_t GetGlobalMaximumLOD();
    void QueueForReplacement();
    void QueueForRecheck();
    // Prunes the shaders queued for a recheck and gives those left without subshaders (and those
    // queued for replacement) the error model; then materials re-evaluate their shaders.
    static void ProcessQueuedShaders();

private:
    void ReleaseRuntimeShader();
    void FindShadowCasterPass();
    void UpdateHashInputIds();

    Tessik::IntShader* m_RuntimeShader;
    Tessik::Pass* m_ShadowCasterPass;
    int32_t m_ShadowCasterPassIndex;
    dynamic_array<uint8_t> m_ProgramBlob;
    dynamic_array<PPtr<Shader> > m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParse;
    bool m_BuildingRuntimeModel;
    SerializedShader* m_ParsedForm;
    NonModifiableTextureMap m_NonModifiableTextures;
    dynamic_array<FastPropertyName> m_TextureProperties;
    std::vector<int32_t> m_HashInputIds;
};

