#pragma once
// The test device: a device that draws nothing and records, in call order, what callers asked of
// it, so that tests can read back viewports, matrices and every dynamic-buffer draw with its bytes
// and the material pass and property values bound for it. Install it with ScopedRecordingGfxDevice.
// Main thread, like every device.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Vector4.h"

struct RecordedDraw
{
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t channelMask = 0;
    // The pass bound for the draw ("" and -1 when none was).
    std::string materialName;
    std::string shaderName;
    int passIndex = -1;
    // Property values of the bound sheet at draw time; zero when the sheet lacks them.
    int32_t mainTexInstanceID = 0;
    bool hasMainTexSlot = false;
    Vector4f mainTexST;
    Vector4f rect;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    float manualTex2SRGB = 0.0f;
    // The device state the draw ran under.
    Matrix4x4f projection;
    Matrix4x4f view;
    Matrix4x4f guiClipMatrix;
    RectInt viewport = {0, 0, 0, 0};
};

struct RecordedCall
{
    enum Kind
    {
        kViewport,
        kProjectionMatrix,
        kViewMatrix,
        kWorldMatrix,
        kGUIClipMatrix,
        kUploadTexture,
        kDraw
    };
    Kind kind = kDraw;
    RectInt viewport = {0, 0, 0, 0};
    Matrix4x4f matrix;
    int32_t textureID = 0;
    size_t drawIndex = 0;
};

class RecordingGfxDevice : public GfxDevice
{
public:
    RecordingGfxDevice();

    void SetViewport(const RectInt& rect) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetBuiltinMatricesDirty() override;
    void BindPassForDraw(const GfxBoundPass& pass) override;
    void UploadTexture2D(int32_t textureID, int32_t format, const uint8_t* data, size_t size, int width, int height) override;
    void DrawDynamicChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask) override;

    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    const std::vector<RecordedCall>& GetCalls() const { return m_Calls; }
    const std::vector<RecordedDraw>& GetDraws() const { return m_Draws; }
    // The calls of one kind, in order.
    std::vector<RecordedCall> GetCalls(RecordedCall::Kind kind) const;
    void Clear();

private:
    std::vector<RecordedCall> m_Calls;
    std::vector<RecordedDraw> m_Draws;
    RecordedDraw m_BoundPass;
};

// Installs a recording device for a scope and puts the previous device back after.
class ScopedRecordingGfxDevice
{
public:
    ScopedRecordingGfxDevice();
    ~ScopedRecordingGfxDevice();
    ScopedRecordingGfxDevice(const ScopedRecordingGfxDevice&) = delete;
    ScopedRecordingGfxDevice& operator=(const ScopedRecordingGfxDevice&) = delete;
    RecordingGfxDevice& operator*() { return m_Device; }
    RecordingGfxDevice* operator->() { return &m_Device; }

private:
    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous;
};
