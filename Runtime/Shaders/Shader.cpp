#include "Runtime/Shaders/Shader.h"

RTTI Shader::s_TypeRecord;

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PassCount(1), m_Supported(true), m_TextureProperties(kMemShader)
{
}

void Shader::RegisterClass()
{
    RegisterObjectClassOf<Shader>("Shader", "", "Core", 48, kClassFlagNone);
}
