#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// How one draw covers both eyes.
enum SinglePassStereoMode
{
    kSinglePassStereoNone = 0,
    // One draw per eye, the viewport, scissor and eye constants switched between them.
    kSinglePassStereoSideBySide = 1,
    // One draw, instanced once per eye.
    kSinglePassStereoInstancing = 2,
    // One draw into a layered target that the driver fans out to both eyes.
    kSinglePassStereoMultiview = 3
};

// The eye index the stereo support hands the device: 0 left, 1 right, 2 both (no eye).
constexpr int kStereoEyeBoth = 2;

// The arguments of one DrawBuffers call, as the stereo support hands them back to the device.
struct StereoDrawArguments
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int streamCount = 0;
    const DrawBuffersRange* ranges = nullptr;
    int rangeCount = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t channels = 0;
};

// What the stereo support needs of an API device: viewport and scissor applied without touching
// the device's stored ones, the eye's constant buffers bound, the stereo constant buffers made and
// written by buffer index, and the draw itself (instanced once per eye when asked). The devices
// take it as their second base; nobody deletes through it.
class ISinglePassStereoImpl
{
public:
    virtual void ApplyViewport(const GfxDisplayRect& rect) = 0;
    virtual void ApplyScissorEnable() = 0;
    virtual void ApplyScissorRect(const GfxDisplayRect& rect) = 0;
    // Uploads and binds the constant buffers as eye 0 or 1 sees them, or as both see them (2);
    // switching skips the buffers both eyes share.
    virtual void SetActiveEye(int eye, bool switching) = 0;
    virtual void CreateStereoConstantBuffer(int bufferIndex, int nameID, int size, const void* data) = 0;
    // Replaces the whole 1088-byte image of the buffer.
    virtual void UploadStereoConstantBuffer(int bufferIndex, const void* data) = 0;
    virtual void UploadStereoMatrix(int bufferIndex, int byteOffset, const float* matrix) = 0;
    virtual void UploadStereoVector(int bufferIndex, int byteOffset, const float* vector) = 0;
    virtual void DrawStereo(const StereoDrawArguments& draw, bool bothEyesInstanced) = 0;

protected:
    ~ISinglePassStereoImpl() = default;
};

// The implementation that does nothing, serving every support object until a device installs its
// own.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    static DefaultGfxDeviceImpl& Shared();
    void ApplyViewport(const GfxDisplayRect&) override {}
    void ApplyScissorEnable() override {}
    void ApplyScissorRect(const GfxDisplayRect&) override {}
    void SetActiveEye(int, bool) override {}
    void CreateStereoConstantBuffer(int, int, int, const void*) override {}
    void UploadStereoConstantBuffer(int, const void*) override {}
    void UploadStereoMatrix(int, int, const float*) override {}
    void UploadStereoVector(int, int, const float*) override {}
    void DrawStereo(const StereoDrawArguments&, bool) override {}
};

// The device-independent half of single-pass stereo that every device embeds: the current eye,
// each eye's viewport and scissor rectangle, and how a draw is issued for one or both eyes in the
// four modes. The caller passes the device's mode, eye mask and scissor state, so the support
// holds no pointer back into the device. Without a stereo mode (mode 0) a draw is one draw as
// both eyes (eye 2), its constant buffers bound by SetActiveEye(2, false) before it. The per-eye
// matrix images of the stereo constant buffers are not kept here yet: the modes that need them
// switch eyes and viewports but upload no eye matrices. Used on the device's thread.
class SinglePassStereoSupport
{
public:
    SinglePassStereoSupport() = default;
    // Installs the device's implementation (null keeps the current one) and starts as mode 0.
    void Init(ISinglePassStereoImpl* impl);

    // The eye and viewport changes of a switch from mode previous to mode; the device stores
    // the mode itself. deviceViewport is the device's own, applied again when leaving mode 1.
    void ChangeMode(int previous, int mode, const GfxDisplayRect& deviceViewport);
    // Stores an eye's viewport; applied at once in mode 1 for the current eye unless storeOnly.
    void SetEyeViewport(int eye, const GfxDisplayRect& rect, bool storeOnly, int mode);
    void SetEyeScissorRects(const GfxDisplayRect rects[2]);

    // Before a draw: collapses the eye outside a single-eye mask and binds the current eye.
    void PrepareStereoDraw(int mode, int eyeMask, bool scissorEnabled);
    // The draw for the mode: one draw, one per eye in the mask (mode 1) or instanced (mode 2);
    // modes above 3 draw nothing.
    void DrawBuffersStereo(int mode, int eyeMask, bool scissorEnabled, const StereoDrawArguments& draw);
    // Mode 1 between the two eyes' draws: the other eye with its viewport, scissor and constants.
    void SwitchEye(bool scissorEnabled);
    // After a draw: undoes what PrepareStereoDraw did for a single-eye mask.
    void RestoreStereoAfterDraw(int mode, int eyeMask, bool scissorEnabled);

    int GetCurrentEye() const { return m_CurrentEye; }
    bool GetBothEyesInstanced() const { return m_BothEyesInstanced; }
    const GfxDisplayRect& GetEyeViewport(int eye) const { return m_EyeViewports[eye == 1 ? 1 : 0]; }
    const GfxDisplayRect& GetEyeScissorRect(int eye) const { return m_EyeScissorRects[eye == 1 ? 1 : 0]; }
    ISinglePassStereoImpl& GetImpl() const { return *m_Impl; }

private:
    static bool IsSingleEyeMask(int eyeMask) { return eyeMask != 3; }

    GfxDisplayRect m_EyeViewports[2];
    GfxDisplayRect m_EyeScissorRects[2];
    int m_CurrentEye = kStereoEyeBoth;
    ISinglePassStereoImpl* m_Impl = &DefaultGfxDeviceImpl::Shared();
    bool m_BothEyesInstanced = true;
};
