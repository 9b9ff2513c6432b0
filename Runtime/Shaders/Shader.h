#pragma once
#include <map>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct SerializedShader;
class Texture;

// A shader asset: its parsed form (owned, allocated empty at construction; a copy made by writing
// and reading back carries it, the compressed program tables never), the program records of the
// current renderer's platform decompressed from those tables when read, the shaders it refers to
// and the default textures materials may not override. Materials and the GUI read the pass count of
// the active subshader and the texture properties: after a load of a form with subshaders they
// come from the form (first subshader's passes, texture properties of the table), otherwise they
// stay as set. No shader code runs in this player: setting a pass only tells the device what the
// draws use. Main thread (a loading thread before the object is integrated).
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
    void CleanupBeforeDestroy() override;

    // The parsed form's name when it has one, else the name set on the object.
    const core::string& GetShaderName() const;
    const char* GetName() const override { return GetShaderName().c_str(); }

    // Null once released.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    // Frees the parsed form, as building the runtime model does once it is made; a later write
    // of the shader reports that it cannot be cloned.
    void ReleaseParsedForm();

    dynamic_array<PPtr<Shader> >& GetDependencies() { return m_Dependencies; }
    NonModifiableTextureMap& GetNonModifiableTextures() { return m_NonModifiableTextures; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    // Record index of the program blob: true with its bytes; false (null, 0) when the blob lacks
    // it or describes it past its end.
    bool GetProgramBlobEntry(uint32_t index, const uint8_t** data, uint32_t* length) const;
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }

    int GetActivePassCount() const { return m_PassCount; }
    void SetActivePassCount(int count) { m_PassCount = count < 0 ? 0 : count; }
    bool IsSupported() const { return m_Supported; }
    void SetSupported(bool supported) { m_Supported = supported; }
    const dynamic_array<FastPropertyName>& GetTextureProperties() const { return m_TextureProperties; }
    void AddTextureProperty(FastPropertyName name) { m_TextureProperties.push_back(name); }

private:
    SerializedShader* m_ParsedForm;
    dynamic_array<PPtr<Shader> > m_Dependencies;
    NonModifiableTextureMap m_NonModifiableTextures;
    bool m_ShaderIsBaked;
    dynamic_array<uint8_t> m_ProgramBlob;
    int m_PassCount;
    bool m_Supported;
    dynamic_array<FastPropertyName> m_TextureProperties;
};
