#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/DynamicArray.h"

// A shader as the materials see it: its name, the pass count of its active subshader and the
// texture properties it declares. No shader code runs in this player: setting a pass only tells
// the device what the draws use. Main thread.
class Shader : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Shader, NamedObject)
public:
    Shader(MemLabelId label, ObjectCreationMode mode);

    int GetActivePassCount() const { return m_PassCount; }
    void SetActivePassCount(int count) { m_PassCount = count < 0 ? 0 : count; }
    bool IsSupported() const { return m_Supported; }
    void SetSupported(bool supported) { m_Supported = supported; }
    const dynamic_array<FastPropertyName>& GetTextureProperties() const { return m_TextureProperties; }
    void AddTextureProperty(FastPropertyName name) { m_TextureProperties.push_back(name); }

private:
    int m_PassCount;
    bool m_Supported;
    dynamic_array<FastPropertyName> m_TextureProperties;
};
