#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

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

// The kinds of stereo matrix a camera sets per eye (view-projection is read only).
enum StereoMatrixKind
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3,
    kStereoMatrixKind4 = 4,
    // Its translation is the eye's world-space camera position.
    kStereoMatrixKind5 = 5,
    kStereoMatrixKind16 = 16,
    kStereoMatrixKind17 = 17
};

// The stereo globals image both stereo constant buffers hold: every matrix for the left eye, the
// right eye's 64 bytes later (16 for the vectors).
constexpr int kStereoImageBytes = 1088;
constexpr int kStereoImageFloats = kStereoImageBytes / 4;
enum StereoImageOffset
{
    kStereoImageProjection = 0,
    kStereoImageView = 128,
    kStereoImageInverseView = 256,
    kStereoImageViewProjection = 384,
    kStereoImageKind16 = 512,
    kStereoImageKind17 = 640,
    kStereoImageKind4 = 768,
    kStereoImageKind5 = 896,
    kStereoImageCameraPosition = 1024,
    kStereoImageScaleOffset = 1056
};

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

    // Whether the device's shaders read the eye from the eye-indices buffers (instancing style)
    // rather than the single eye-index buffers.
    bool UsesEyeIndices() const { return m_UsesEyeIndices; }

protected:
    ~ISinglePassStereoImpl() = default;
    bool m_UsesEyeIndices = false;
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
// each eye's viewport and scissor rectangle, the per-eye matrices with their mirror in the two
// stereo constant buffers' images (buffer 0 the values both eyes share, buffer 1 each eye's), and
// how a draw is issued for one or both eyes in the four modes. Every image write goes to the
// implementation's GPU copy at once. The caller passes the device's mode, eye mask and scissor
// state and the device-adjusted projection, so the support holds no pointer back into the device.
// Without a stereo mode (mode 0) a draw is one draw as both eyes (eye 2), its constant buffers
// bound by SetActiveEye(2, false) before it. Used on the device's thread.
class SinglePassStereoSupport
{
public:
    SinglePassStereoSupport();
    // Installs the device's implementation (null keeps the current one), writes both images'
    // scale-offset vectors and has the implementation make the two stereo constant buffers from
    // them (under "ZelkoStereoGlobals" and "ZelkoStereoGlobals_LeftRight"); starts at eye 2.
    void Init(ISinglePassStereoImpl* impl);

    // Stores a matrix of the kind for eye 0, 1 or 2 (both: the shared buffer and eye 0's mirror)
    // and uploads its image. deviceProjection is the matrix as the device adjusts a projection
    // (read for kind 0 only). Unsupported kinds log and change nothing.
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f& deviceProjection);
    // The eye's view-projection from its projection and view, in its mirror and its image.
    void UpdateStereoViewProjection(int eye);
    // The eye's stored matrix of the kind (eye 2 reads eye 0's); false, logged and out left as it
    // was, for a kind that is not kept.
    bool GetStereoMatrix(int eye, int kind, Matrix4x4f* out) const;
    // Buffer 1's image saved and put back whole (with its upload).
    void SaveStereoConstants();
    void RestoreStereoConstants();
    // The transform setters' values in buffer 0 (without stereo the shared buffer is all shaders
    // read): the device projection, the view with its inverse and the view-projection.
    void UploadMonoProjection(const Matrix4x4f& deviceProjection);
    void UploadMonoViewMatrices(const Matrix4x4f& view, const Matrix4x4f& inverseView, const Matrix4x4f& viewProjection);
    void UploadMonoViewProjection(const Matrix4x4f& viewProjection);
    void UploadMonoProjectionAndViewProjection(const Matrix4x4f& deviceProjection, const Matrix4x4f& viewProjection);
    // Whether stereo rendering is on: the transform setters then also set both eyes' matrices.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }
    bool AreConstantsSaved() const { return m_ConstantsSaved; }
    // A float of a buffer's image (buffer 0 or 1, at a byte offset), for the devices' checks.
    float GetImageValue(int buffer, int byteOffset) const { return m_Images[buffer == 1 ? 1 : 0][(byteOffset / 4) % kStereoImageFloats]; }
    // Whether a draw for the eye happens: always outside mode 1; in it, whether the mask holds the
    // eye's bit (the other eye's when other is set).
    static bool ShouldDrawEye(int mode, int eye, int eyeMask, bool other);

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
    // One eye's matrices as set (the mirrors the getters answer from).
    struct EyeMatrices
    {
        Matrix4x4f deviceProjection;
        Matrix4x4f view;
        Matrix4x4f viewProjection;
        Matrix4x4f kind16;
        Matrix4x4f kind17;
        Matrix4x4f kind4;
        Matrix4x4f kind5;
        Matrix4x4f callerProjection;
    };

    static bool IsSingleEyeMask(int eyeMask) { return eyeMask != 3; }
    void StoreMatrix(int buffer, int byteOffset, const float* matrix);
    void StoreVector(int buffer, int byteOffset, const float* vector);
    const float* ImageAt(int buffer, int byteOffset) const { return &m_Images[buffer][byteOffset / 4]; }
    void StoreMirror(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f& deviceProjection);
    // The projection and view-projection of the eye outside a single-eye mask in buffer 1, zeroed
    // for the draw or put back from the image after it.
    void UploadOtherEyeProjections(int eyeMask, bool zero);

    float m_Images[2][kStereoImageFloats];
    float m_SavedImage[kStereoImageFloats];
    GfxDisplayRect m_EyeViewports[2];
    GfxDisplayRect m_EyeScissorRects[2];
    EyeMatrices m_Mirrors[2];
    int m_CurrentEye = kStereoEyeBoth;
    ISinglePassStereoImpl* m_Impl = &DefaultGfxDeviceImpl::Shared();
    bool m_Enabled = false;
    bool m_ConstantsSaved = false;
    bool m_BothEyesInstanced = true;
};
