#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include <cstring>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
RecordedCall MakeCall(RecordedCall::Kind kind)
{
    RecordedCall call;
    call.kind = kind;
    return call;
}

Vector4f VectorOrZero(const ShaderPropertySheet& sheet, const char* name)
{
    const Vector4f* value = sheet.FindVector(FastPropertyName(FastPropertyName::Make(name)));
    return value != nullptr ? *value : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}
}

RecordingGfxDevice::RecordingGfxDevice()
{
    m_Renderer = kGfxRendererNull;
}

void RecordingGfxDevice::SetViewport(const RectInt& rect)
{
    GfxDevice::SetViewport(rect);
    RecordedCall call = MakeCall(RecordedCall::kViewport);
    call.viewport = rect;
    m_Calls.push_back(call);
}

void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    RecordedCall call = MakeCall(RecordedCall::kProjectionMatrix);
    call.matrix = matrix;
    m_Calls.push_back(call);
}

void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    RecordedCall call = MakeCall(RecordedCall::kViewMatrix);
    call.matrix = matrix;
    m_Calls.push_back(call);
}

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    RecordedCall call = MakeCall(RecordedCall::kWorldMatrix);
    call.matrix = matrix;
    m_Calls.push_back(call);
}

void RecordingGfxDevice::SetBuiltinMatricesDirty()
{
    GfxDevice::SetBuiltinMatricesDirty();
    RecordedCall call = MakeCall(RecordedCall::kGUIClipMatrix);
    call.matrix = GetBuiltinMatrix(kShaderMatGUIClip);
    m_Calls.push_back(call);
}

void RecordingGfxDevice::BindPassForDraw(const GfxBoundPass& pass)
{
    m_BoundPass = RecordedDraw();
    m_BoundPass.materialName = pass.material != nullptr ? pass.material->GetName() : "";
    m_BoundPass.shaderName = pass.shader != nullptr ? pass.shader->GetName() : "";
    m_BoundPass.passIndex = pass.passIndex;
    if (pass.properties == nullptr)
        return;
    const ShaderPropertySheet& sheet = *pass.properties;
    const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
    m_BoundPass.mainTexInstanceID = sheet.GetTextureInstanceID(mainTex);
    m_BoundPass.hasMainTexSlot = sheet.FindTextureValueOffset(mainTex) >= 0;
    m_BoundPass.mainTexST = VectorOrZero(sheet, "_MainTex_ST");
    m_BoundPass.rect = VectorOrZero(sheet, "_Rect");
    m_BoundPass.borderWidths = VectorOrZero(sheet, "_BorderWidths");
    m_BoundPass.cornerRadiuses = VectorOrZero(sheet, "_CornerRadiuses");
    sheet.GetFloat(FastPropertyName(FastPropertyName::Make("_ManualTex2SRGB")), m_BoundPass.manualTex2SRGB);
}

void RecordingGfxDevice::UploadTexture2D(int32_t textureID, int32_t, const uint8_t*, size_t, int, int)
{
    RecordedCall call = MakeCall(RecordedCall::kUploadTexture);
    call.textureID = textureID;
    m_Calls.push_back(call);
}

void RecordingGfxDevice::DrawDynamicChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask)
{
    RecordedDraw draw = m_BoundPass;
    draw.stride = chunk.stride;
    draw.vertexCount = chunk.vertexCount;
    draw.indexCount = chunk.indexCount;
    draw.channelMask = channelMask;
    draw.vertices.assign(chunk.vertexData, chunk.vertexData + size_t(chunk.stride) * chunk.vertexCount);
    if (chunk.indexData != nullptr)
        draw.indices.assign(chunk.indexData, chunk.indexData + chunk.indexCount);
    draw.projection = GetProjectionMatrix();
    draw.view = GetViewMatrix();
    draw.guiClipMatrix = GetBuiltinMatrix(kShaderMatGUIClip);
    draw.viewport = GetViewport();
    RecordedCall call = MakeCall(RecordedCall::kDraw);
    call.drawIndex = m_Draws.size();
    m_Draws.push_back(std::move(draw));
    m_Calls.push_back(call);
}

std::vector<RecordedCall> RecordingGfxDevice::GetCalls(RecordedCall::Kind kind) const
{
    std::vector<RecordedCall> calls;
    for (const RecordedCall& call : m_Calls)
        if (call.kind == kind)
            calls.push_back(call);
    return calls;
}

void RecordingGfxDevice::Clear()
{
    m_Calls.clear();
    m_Draws.clear();
}

ScopedRecordingGfxDevice::ScopedRecordingGfxDevice() : m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr)
{
    SetGfxDevice(&m_Device);
}

ScopedRecordingGfxDevice::~ScopedRecordingGfxDevice()
{
    SetGfxDevice(m_Previous);
}
