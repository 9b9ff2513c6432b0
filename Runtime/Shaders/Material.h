#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Shader;
class ShaderPropertySheet;
class Texture;

// A shader with property values. The property sheet is made for the shader on first need (one
// texture slot per texture the shader declares); a change of values marks the material changed.
// Setting a pass binds it for the device's following draws. Main thread.
class Material : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Material, NamedObject)
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    // A new material of the shader (null allowed) with those hide flags, named after the shader.
    static Material* CreateFromShader(Shader* shader, uint32_t hideFlags);
    // The material itself when owner already owns it, else a copy named "<name> (Instance)" that
    // owner owns.
    static Material* GetInstantiatedMaterial(Material* material, const Object& owner);
    // A new material of the source's shader, hide flags, name and property values; no owner.
    static Material* CreateCopy(const Material& source);

    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int GetActivePassCount() const;
    ShaderPropertySheet& EnsurePropertySheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_Properties; }
    void SetChanged() { ++m_ChangeCount; }
    int GetChangeCount() const { return m_ChangeCount; }

    void SetFloat(FastPropertyName name, float value);
    // The colour property's value; clear black (0, 0, 0, 0) when the material has none.
    ColorRGBAf GetColor(FastPropertyName name) const;
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    // Null when none is set; logs "Material doesn't have a texture property '%s'" when the
    // property is absent and the shader is present and supported.
    Texture* GetTexture(FastPropertyName name) const;
    // The texture property's offset, kept in the z and w of its "<name>_ST" vector beside the
    // scale (1, 1 until one is set); (0, 0) when none was set.
    Vector2f GetTextureOffset(FastPropertyName name) const;
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);

    // Binds pass i for the device's next draws: the pass handle (i), or -1 when the material has
    // no shader or no such pass.
    int SetPass(int pass);
    int32_t GetOwnerInstanceID() const { return m_Owner; }

private:
    PPtr<Shader> m_Shader;
    ShaderPropertySheet* m_Properties;
    int32_t m_Owner;
    int m_ChangeCount;
};
