#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/SerializedShaderTransfer.h"
#include "Runtime/Shaders/TextureBinding.h"

template<class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Align();
    TransferAs<int32_t>(transfer, m_TexDim, "m_TexDim");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedTextureProperty)

Tessik::TextureBinding Tessik::MakeDefaultTextureBinding(const SerializedTextureProperty& property)
{
    TextureBinding binding = TextureBinding::MakeEmpty();
    binding.requiredDimension = int32_t(property.m_TexDim);
    binding.defaultTextureName = property.m_DefaultName.empty() ? -1 : FastPropertyName::Make(property.m_DefaultName.c_str());
    return binding;
}

template<class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Description, "m_Description");
    transfer.Align();
    transfer.Transfer(m_Attributes, "m_Attributes");
    transfer.Align();
    TransferAs<int32_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedProperty)

template<class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Props, "m_Props");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedProperties)

template<class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Passes, "m_Passes");
    transfer.Align();
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedSubShader)

template<class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Align();
    transfer.Transfer(to, "to");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedShaderDependency)

template<class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    transfer.Transfer(m_SubShaders, "m_SubShaders");
    transfer.Align();
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Align();
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedShader)
