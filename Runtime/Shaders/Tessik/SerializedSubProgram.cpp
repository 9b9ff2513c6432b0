#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Shaders/Tessik/SerializedShaderTransfer.h"

template<class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(source, "source");
    transfer.Transfer(target, "target");
}
INSTANTIATE_SHADER_FORM_TRANSFER(ShaderBindChannel)

template<class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Align();
    // The stored form aligns here a second time; after the vector's own padding it adds nothing.
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}
INSTANTIATE_SHADER_FORM_TRANSFER(ParserBindChannels)

template<class TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAs<int8_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(VectorParameter)

template<class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAs<int8_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(MatrixParameter)

template<class TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    TransferAs<int8_t>(transfer, m_Dim, "m_Dim");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(TextureParameter)

template<class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}
INSTANTIATE_SHADER_FORM_TRANSFER(BufferBinding)

template<class TransferFunction>
void StructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    transfer.Transfer(m_VectorMembers, "m_VectorMembers");
    transfer.Align();
    transfer.Transfer(m_MatrixMembers, "m_MatrixMembers");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(StructParameter)

template<class TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_MatrixParams, "m_MatrixParams");
    transfer.Align();
    transfer.Transfer(m_VectorParams, "m_VectorParams");
    transfer.Align();
    transfer.Transfer(m_StructParams, "m_StructParams");
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size");
}
INSTANTIATE_SHADER_FORM_TRANSFER(ConstantBuffer)

template<class TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}
INSTANTIATE_SHADER_FORM_TRANSFER(UAVParameter)

template<class TransferFunction>
void SamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SamplerParameter)

template<class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
    transfer.Align();
    // Stored as one signed byte each; reading sign-extends.
    TransferAs<int8_t>(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferAs<int8_t>(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    transfer.Transfer(m_VectorParams, "m_VectorParams");
    transfer.Align();
    transfer.Transfer(m_MatrixParams, "m_MatrixParams");
    transfer.Align();
    transfer.Transfer(m_TextureParams, "m_TextureParams");
    transfer.Align();
    transfer.Transfer(m_BufferParams, "m_BufferParams");
    transfer.Align();
    transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
    transfer.Align();
    transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
    transfer.Align();
    transfer.Transfer(m_UAVParams, "m_UAVParams");
    transfer.Align();
    transfer.Transfer(m_Samplers, "m_Samplers");
    transfer.Align();
    TransferAs<int32_t>(transfer, m_ShaderRequirements, "m_ShaderRequirements");
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedSubProgram)

template<class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SubPrograms, "m_SubPrograms");
    transfer.Align();
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedProgram)
