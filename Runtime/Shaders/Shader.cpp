#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Shader::s_TypeRecord;

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(ZELKO_NEW_ALIGNED(SerializedShader, kMemShader, 16)()), m_Dependencies(kMemShader),
      m_ShaderIsBaked(false), m_ProgramBlob(kMemShader), m_PassCount(1), m_Supported(true), m_TextureProperties(kMemShader)
{
}

Shader::~Shader()
{
    ReleaseParsedForm();
}

void Shader::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    ReleaseParsedForm();
}

void Shader::ReleaseParsedForm()
{
    if (m_ParsedForm != nullptr)
        ZELKO_DELETE(m_ParsedForm, kMemShader);
}

const core::string& Shader::GetShaderName() const
{
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        return m_ParsedForm->m_Name;
    return m_Name;
}

namespace
{
// The compressed per-platform program tables. A loaded shader keeps none of them: they live for
// one transfer and are written empty.
template<class TransferFunction>
void TransferProgramBlobTables(TransferFunction& transfer, ShaderProgramBlobTables& tables)
{
    transfer.Transfer(tables.platforms, "platforms");
    transfer.Align();
    transfer.Transfer(tables.offsets, "offsets");
    transfer.Align();
    transfer.Transfer(tables.compressedLengths, "compressedLengths");
    transfer.Align();
    transfer.Transfer(tables.decompressedLengths, "decompressedLengths");
    transfer.Align();
    transfer.Transfer(tables.compressedBlob, "compressedBlob");
    transfer.Align();
}

// The renderer whose programs a read keeps: the executing device's, the null renderer's without one.
int RendererOfRealDevice()
{
    return IsGfxDevice() && IsRealGfxDevicePresent() ? GetRealGfxDevice().GetRenderer() : int(kGfxRendererNull);
}
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (m_ParsedForm != nullptr)
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
    else if constexpr (TransferFunction::kTransferKind == kTransferKindTypeTree)
    {
        // Describing the fields attaches nothing: a released form stays released until written.
        SerializedShader described;
        transfer.Transfer(described, "m_ParsedForm");
    }
    else
    {
        // Copying writes the shader and reads it back; its source is gone once the runtime model
        // exists, so the copy gets an empty form and, with no subshaders, the error shader.
        if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryWrite)
            ErrorStringObject(Format("Trying to clone shader (%s) at runtime.\nAs we unload shader source data after loading it, we cannot "
                                     "create a copy, so error shader will be used instead.",
                                     GetShaderName().c_str())
                                  .c_str(),
                              GetInstanceID());
        m_ParsedForm = ZELKO_NEW_ALIGNED(SerializedShader, kMemShader, 16)();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
    }
    ShaderProgramBlobTables tables;
    TransferProgramBlobTables(transfer, tables);
    if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryRead || TransferFunction::kTransferKind == kTransferKindSafeRead)
        ReadShaderProgramBlob(tables, RendererOfRealDevice(), GetShaderName(), m_ProgramBlob);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_NonModifiableTextures, "m_NonModifiableTextures");
    // A written shader is always baked: its names are resolved as stored.
    bool baked = TransferFunction::kIsWriting ? true : m_ShaderIsBaked;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        m_ShaderIsBaked = baked;
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER_KINDS(Shader)

bool Shader::GetProgramBlobEntry(uint32_t index, const uint8_t** data, uint32_t* length) const
{
    return FindProgramBlobEntry(m_ProgramBlob, index, data, length);
}

void Shader::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    for (auto& entry : m_NonModifiableTextures)
        transfer.Transfer(entry.second, "second");
}

void Shader::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Until the runtime model exists the form keeps answering what materials ask.
    if (m_ParsedForm == nullptr || m_ParsedForm->m_SubShaders.empty())
        return;
    m_PassCount = int(m_ParsedForm->m_SubShaders[0].m_Passes.size());
    m_TextureProperties.clear();
    for (const SerializedProperty& property : m_ParsedForm->m_PropInfo.m_Props)
        if (property.m_Type == kSerializedPropertyTexture)
            m_TextureProperties.push_back(FastPropertyName(FastPropertyName::Make(property.m_Name.c_str())));
}

void Shader::RegisterClass()
{
    RegisterObjectClassOf<Shader>("Shader", "", "Core", 48, kClassFlagNone);
}
