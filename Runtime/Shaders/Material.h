#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Shader;
class ShaderPropertySheet;
class Texture;
class ZelkoPropertySheet;
struct MaterialTagSettings;

// A shader with property values, kept twice: the saved properties (stored with the material, kept
// across shader changes) and the live property sheet the draws read, made for the shader on first
// need from the saved values (one texture slot per texture the shader declares). Setters write
// both where the saved form has the name; a change of values marks the material changed. Setting
// a pass binds it for the device's following draws. Main thread.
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
    // The live sheet is made again from the loaded saved properties.
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    // A new material of the shader (null allowed) with those hide flags, named after the shader.
    static Material* CreateFromShader(Shader* shader, uint32_t hideFlags);
    // The material itself when owner already owns it, else a copy named "<name> (Instance)" that
    // owner owns.
    static Material* GetInstantiatedMaterial(Material* material, const Object& owner);
    // A new material of the source's shader, hide flags, name and property values; no owner.
    static Material* CreateCopy(const Material& source);

    // Every material re-evaluates its shader: its render data is marked changed, and one whose
    // shader is the given one (or, given none, one without a shader) switches to the error shader.
    static void ReplaceShaderInAllMaterials(Shader* shader);
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int GetActivePassCount() const;
    // The live sheet, made when missing: the shader's texture slots, then the saved values. The
    // shader stand-in declares no float or colour properties, so the saved ones declare themselves.
    ShaderPropertySheet& EnsurePropertySheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_Properties; }
    void SetChanged() { ++m_ChangeCount; }
    int GetChangeCount() const { return m_ChangeCount; }

    ZelkoPropertySheet& GetSavedProperties() { return *m_SavedProperties; }
    const ZelkoPropertySheet& GetSavedProperties() const { return *m_SavedProperties; }
    MaterialTagSettings& GetTagSettings() { return *m_TagSettings; }
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const core::string& keywords) { m_ShaderKeywords = keywords; }
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable) { m_EnableInstancingVariants = enable; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool enable) { m_DoubleSidedGI = enable; }

    void SetFloat(FastPropertyName name, float value);
    // The live value; 0 when the material has none.
    float GetFloat(FastPropertyName name) const;
    // The colour property's value; clear black (0, 0, 0, 0) when the material has none.
    ColorRGBAf GetColor(FastPropertyName name) const;
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    // The saved entry's texture when the saved form has the name, else the live sheet's; null
    // when none is set; logs "Material doesn't have a texture property '%s'" when the
    // property is absent and the shader is present and supported.
    Texture* GetTexture(FastPropertyName name) const;
    // The texture property's offset, kept in the z and w of its "<name>_ST" vector beside the
    // scale (1, 1 until one is set), or the saved entry's; (0, 0) when none was set.
    Vector2f GetTextureOffset(FastPropertyName name) const;
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);

    // Binds pass i for the device's next draws: the pass handle (i), or -1 when the material has
    // no shader or no such pass.
    int SetPass(int pass);
    int32_t GetOwnerInstanceID() const { return m_Owner; }

private:
    void CopySettingsFrom(const Material& source);

    PPtr<Shader> m_Shader;
    core::string m_ShaderKeywords;
    uint32_t m_LightmapFlags;
    bool m_EnableInstancingVariants;
    bool m_DoubleSidedGI;
    int m_CustomRenderQueue;
    ZelkoPropertySheet* m_SavedProperties;
    MaterialTagSettings* m_TagSettings;
    ShaderPropertySheet* m_Properties;
    int32_t m_Owner;
    int m_ChangeCount;
};
