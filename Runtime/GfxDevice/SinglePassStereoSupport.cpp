/*
 * Keeps CPU images of two stereo constant buffers, 0 shared and 1 per eye, plus a mirror of each
 * eye's matrices for reading back, and passes buffer and draw work to m_Impl. Around a draw,
 * PrepareStereoDraw applies the eye mask, DrawBuffersStereo draws and RestoreStereoAfterDraw
 * undoes the mask, so the three need the same mode and mask. Side by side draws once per eye with
 * SwitchEye between; the other modes issue one draw. Init creates the buffers and so comes before
 * the uploads.
 */
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include <cstring>
#include <initializer_list>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// The matrix and vector slots of an eye: eye 2 writes the shared buffer's left slot.
int BufferOfEye(int eye)
{
    return eye == kStereoEyeBoth ? 0 : 1;
}

// Byte offset of an eye's matrix: the right eye's lies 64 bytes, one matrix of 16 floats, after
// the left's. Eye 0 and eye 2 both get base; BufferOfEye tells them apart.
int MatrixSlot(int eye, int base)
{
    return base + (eye == 1 ? 64 : 0);
}

// As a projection this sends each vertex to (0, 0, 0, 0), so the triangles have no area and the
// eye shows nothing.
const float kZeroMatrix[16] = {};
}

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Shared()
{
    static DefaultGfxDeviceImpl s_Shared;
    return s_Shared;
}

SinglePassStereoSupport::SinglePassStereoSupport() : m_Images(), m_SavedImage()
{
    // Identity gives GetStereoMatrix a usable answer before the first SetStereoMatrix.
    for (EyeMatrices& eye : m_Mirrors)
        for (Matrix4x4f* m : {&eye.deviceProjection, &eye.view, &eye.viewProjection, &eye.kind16, &eye.kind17, &eye.kind4, &eye.kind5,
                              &eye.callerProjection})
            m->SetIdentity();
}

void SinglePassStereoSupport::Init(ISinglePassStereoImpl* impl)
{
    // Null keeps the implementation already in place.
    if (impl != nullptr)
        m_Impl = impl;
    // The half of the target each eye draws into: the whole for the shared buffer, the left and
    // right halves for the per-eye one.
    const float whole[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const float left[4] = {0.5f, 1.0f, 0.0f, 0.0f};
    // Scale x, y, then offset x, y: 0.5 and 0.5 take x from 0..1 to 0.5..1, the right half.
    const float right[4] = {0.5f, 1.0f, 0.5f, 0.0f};
    // The image is indexed in four-byte elements while the offsets count bytes, hence the division
    // by 4. The second vector, 16 bytes on, is the right eye's.
    std::memcpy(&m_Images[0][kStereoImageScaleOffset / 4], whole, sizeof(whole));
    std::memcpy(&m_Images[0][(kStereoImageScaleOffset + 16) / 4], whole, sizeof(whole));
    std::memcpy(&m_Images[1][kStereoImageScaleOffset / 4], left, sizeof(left));
    std::memcpy(&m_Images[1][(kStereoImageScaleOffset + 16) / 4], right, sizeof(right));
    static const int32_t globals = FastPropertyName::Make("ZelkoStereoGlobals");
    static const int32_t leftRight = FastPropertyName::Make("ZelkoStereoGlobals_LeftRight");
    // The images are handed over as the buffers' contents, so the scale vectors above have to be
    // in them by now.
    m_Impl->CreateStereoConstantBuffer(0, globals, kStereoImageBytes, m_Images[0]);
    m_Impl->CreateStereoConstantBuffer(1, leftRight, kStereoImageBytes, m_Images[1]);
    m_CurrentEye = kStereoEyeBoth;
    m_BothEyesInstanced = true;
    m_ConstantsSaved = false;
}

// Changes the image and the device's buffer together, so that what ImageAt reads later is what the
// shaders were given.
void SinglePassStereoSupport::StoreMatrix(int buffer, int byteOffset, const float* matrix)
{
    std::memcpy(&m_Images[buffer][byteOffset / 4], matrix, 64);
    m_Impl->UploadStereoMatrix(buffer, byteOffset, matrix);
}

void SinglePassStereoSupport::StoreVector(int buffer, int byteOffset, const float* vector)
{
    std::memcpy(&m_Images[buffer][byteOffset / 4], vector, 16);
    m_Impl->UploadStereoVector(buffer, byteOffset, vector);
}

// Eye 2 shares mirror 0 with the left eye. The projection is kept in two forms: the caller's,
// which GetStereoMatrix returns, and the device's, which goes into the view-projection product.
void SinglePassStereoSupport::StoreMirror(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f& deviceProjection)
{
    EyeMatrices& mirror = m_Mirrors[eye == 1 ? 1 : 0];
    switch (kind)
    {
        case kStereoMatrixProjection:
            mirror.callerProjection = matrix;
            mirror.deviceProjection = deviceProjection;
            break;
        case kStereoMatrixView:
            mirror.view = matrix;
            MultiplyMatrices4x4(mirror.deviceProjection, mirror.view, mirror.viewProjection);
            break;
        case kStereoMatrixKind4: mirror.kind4 = matrix; break;
        case kStereoMatrixKind5: mirror.kind5 = matrix; break;
        case kStereoMatrixKind16: mirror.kind16 = matrix; break;
        case kStereoMatrixKind17: mirror.kind17 = matrix; break;
        default: ErrorString("Trying to set an unsupported stereo matrix."); break;
    }
}

// Setting a projection leaves the combined matrix as it was; setting the view recomputes it. Set
// the projection first, or call UpdateStereoViewProjection afterwards.
void SinglePassStereoSupport::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f& deviceProjection)
{
    if (eye < 0 || eye > kStereoEyeBoth)
        return;
    StoreMirror(eye, kind, matrix, deviceProjection);
    if (eye == kStereoEyeBoth && m_Enabled)
        for (EyeMatrices& mirror : m_Mirrors)
        {
            mirror.view = matrix;
            MultiplyMatrices4x4(mirror.deviceProjection, mirror.view, mirror.viewProjection);
        }
    const int buffer = BufferOfEye(eye);
    switch (kind)
    {
        case kStereoMatrixProjection: StoreMatrix(buffer, MatrixSlot(eye, kStereoImageProjection), deviceProjection.GetPtr()); break;
        case kStereoMatrixView:
        {
            Matrix4x4f inverse;
            // A view that cannot be inverted gets identity as its inverse, not whatever the failed
            // call left in the output.
            if (!Matrix4x4f::Invert(matrix, inverse))
                inverse.SetIdentity();
            StoreMatrix(buffer, MatrixSlot(eye, kStereoImageView), matrix.GetPtr());
            StoreMatrix(buffer, MatrixSlot(eye, kStereoImageInverseView), inverse.GetPtr());
            m_Impl->UploadStereoMatrix(buffer, MatrixSlot(eye, kStereoImageViewProjection), ImageAt(buffer, MatrixSlot(eye, kStereoImageViewProjection)));
            // Has to follow the store of the view, because it multiplies the projection and view
            // found in the image.
            UpdateStereoViewProjection(eye);
            break;
        }
        case kStereoMatrixKind4: StoreMatrix(buffer, MatrixSlot(eye, kStereoImageKind4), matrix.GetPtr()); break;
        case kStereoMatrixKind16: StoreMatrix(buffer, MatrixSlot(eye, kStereoImageKind16), matrix.GetPtr()); break;
        case kStereoMatrixKind17: StoreMatrix(buffer, MatrixSlot(eye, kStereoImageKind17), matrix.GetPtr()); break;
        case kStereoMatrixKind5:
        {
            StoreMatrix(buffer, MatrixSlot(eye, kStereoImageKind5), matrix.GetPtr());
            // Elements 12 to 14 are the matrix's translation, sent as the point (x, y, z, 1) to
            // the eye's camera position slot.
            const float position[4] = {matrix.GetPtr()[12], matrix.GetPtr()[13], matrix.GetPtr()[14], 1.0f};
            StoreVector(buffer, kStereoImageCameraPosition + (eye == 1 ? 16 : 0), position);
            break;
        }
        default: ErrorString("Invalid param to SetStereoMatrix()"); break;
    }
}

// Forms the product twice: from the mirror for GetStereoMatrix, and from the buffer image for the
// shaders. The two sources can differ, since the mono uploads change the shared image without
// touching the mirrors.
void SinglePassStereoSupport::UpdateStereoViewProjection(int eye)
{
    if (eye < 0 || eye > kStereoEyeBoth)
        return;
    EyeMatrices& mirror = m_Mirrors[eye == 1 ? 1 : 0];
    MultiplyMatrices4x4(mirror.deviceProjection, mirror.view, mirror.viewProjection);
    const int buffer = BufferOfEye(eye);
    const Matrix4x4f projection(ImageAt(buffer, MatrixSlot(eye, kStereoImageProjection)));
    const Matrix4x4f view(ImageAt(buffer, MatrixSlot(eye, kStereoImageView)));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(projection, view, viewProjection);
    StoreMatrix(buffer, MatrixSlot(eye, kStereoImageViewProjection), viewProjection.GetPtr());
}

// Any eye but 1 reads mirror 0. For an unsupported kind it reports an error, returns false and
// leaves out as it was.
bool SinglePassStereoSupport::GetStereoMatrix(int eye, int kind, Matrix4x4f* out) const
{
    const EyeMatrices& mirror = m_Mirrors[eye == 1 ? 1 : 0];
    const Matrix4x4f* found = nullptr;
    switch (kind)
    {
        case kStereoMatrixProjection: found = &mirror.callerProjection; break;
        case kStereoMatrixView: found = &mirror.view; break;
        case kStereoMatrixViewProjection: found = &mirror.viewProjection; break;
        case kStereoMatrixKind4: found = &mirror.kind4; break;
        case kStereoMatrixKind5: found = &mirror.kind5; break;
        case kStereoMatrixKind16: found = &mirror.kind16; break;
        case kStereoMatrixKind17: found = &mirror.kind17; break;
        default: break;
    }
    if (found == nullptr)
    {
        ErrorString("Trying to get an unsupported stereo matrix.");
        return false;
    }
    *out = *found;
    return true;
}

// Saves the per-eye image alone, one level deep: a second save replaces the first. The shared
// buffer and the mirrors are not part of it.
void SinglePassStereoSupport::SaveStereoConstants()
{
    std::memcpy(m_SavedImage, m_Images[1], sizeof(m_SavedImage));
    m_ConstantsSaved = true;
}

void SinglePassStereoSupport::RestoreStereoConstants()
{
    std::memcpy(m_Images[1], m_SavedImage, sizeof(m_SavedImage));
    m_Impl->UploadStereoConstantBuffer(1, m_Images[1]);
    m_ConstantsSaved = false;
}

// The mono uploads write the same slots of the shared buffer as eye 2 does in SetStereoMatrix.
void SinglePassStereoSupport::UploadMonoProjection(const Matrix4x4f& deviceProjection)
{
    StoreMatrix(0, kStereoImageProjection, deviceProjection.GetPtr());
}

void SinglePassStereoSupport::UploadMonoViewMatrices(const Matrix4x4f& view, const Matrix4x4f& inverseView, const Matrix4x4f& viewProjection)
{
    StoreMatrix(0, kStereoImageView, view.GetPtr());
    StoreMatrix(0, kStereoImageInverseView, inverseView.GetPtr());
    StoreMatrix(0, kStereoImageViewProjection, viewProjection.GetPtr());
}

void SinglePassStereoSupport::UploadMonoViewProjection(const Matrix4x4f& viewProjection)
{
    StoreMatrix(0, kStereoImageViewProjection, viewProjection.GetPtr());
}

void SinglePassStereoSupport::UploadMonoProjectionAndViewProjection(const Matrix4x4f& deviceProjection, const Matrix4x4f& viewProjection)
{
    StoreMatrix(0, kStereoImageProjection, deviceProjection.GetPtr());
    StoreMatrix(0, kStereoImageViewProjection, viewProjection.GetPtr());
}

bool SinglePassStereoSupport::ShouldDrawEye(int mode, int eye, int eyeMask, bool other)
{
    if (mode != kSinglePassStereoSideBySide)
        return true;
    // Bit 1 is the left eye, bit 2 the right, and other asks about the opposite eye. For eye 0
    // with other set the bit is 2, so mask 1 answers false and mask 3 true.
    const int bit = (eye == 1) != other ? 2 : 1;
    return (eyeMask & bit) != 0;
}

void SinglePassStereoSupport::UploadOtherEyeProjections(int eyeMask, bool zero)
{
    // Mask 1 draws the left eye alone: the right eye's slots collapse; mask 2 the other way.
    const int eye = eyeMask == 1 ? 1 : 0;
    const int projection = MatrixSlot(eye, kStereoImageProjection);
    const int viewProjection = MatrixSlot(eye, kStereoImageViewProjection);
    // Uploads directly instead of through StoreMatrix, so the image keeps the real matrices while
    // the device holds zeros; a later call with zero false sends them back from there.
    m_Impl->UploadStereoMatrix(1, projection, zero ? kZeroMatrix : ImageAt(1, projection));
    m_Impl->UploadStereoMatrix(1, viewProjection, zero ? kZeroMatrix : ImageAt(1, viewProjection));
}

void SinglePassStereoSupport::ChangeMode(int previous, int mode, const GfxDisplayRect& deviceViewport)
{
    if (mode == kSinglePassStereoSideBySide)
    {
        // The viewport has to belong to the eye made current below, as SwitchEye later changes
        // both together.
        m_Impl->ApplyViewport(m_EyeViewports[0]);
        m_CurrentEye = 0;
    }
    else if (mode != kSinglePassStereoNone)
        m_CurrentEye = 0;
    else
    {
        // The eye rectangle had replaced the device's own viewport, which is put back here.
        if (previous == kSinglePassStereoSideBySide)
            m_Impl->ApplyViewport(deviceViewport);
        m_CurrentEye = kStereoEyeBoth;
    }
}

void SinglePassStereoSupport::SetEyeViewport(int eye, const GfxDisplayRect& rect, bool storeOnly, int mode)
{
    if (eye != 0 && eye != 1)
        return;
    m_EyeViewports[eye] = rect;
    // The rectangle is applied at once just for the eye being drawn; the other eye's waits until
    // SwitchEye makes that eye current.
    if (!storeOnly && mode == kSinglePassStereoSideBySide && eye == m_CurrentEye)
        m_Impl->ApplyViewport(rect);
}

void SinglePassStereoSupport::SetEyeScissorRects(const GfxDisplayRect rects[2])
{
    m_Impl->ApplyScissorEnable();
    m_EyeScissorRects[0] = rects[0];
    m_EyeScissorRects[1] = rects[1];
    // With kStereoEyeBoth current the rectangles are only stored, for a later eye switch or masked
    // draw.
    if (m_CurrentEye == 0 || m_CurrentEye == 1)
        m_Impl->ApplyScissorRect(m_EyeScissorRects[m_CurrentEye]);
}

void SinglePassStereoSupport::PrepareStereoDraw(int mode, int eyeMask, bool scissorEnabled)
{
    const bool layered = mode == kSinglePassStereoInstancing || mode == kSinglePassStereoMultiview;
    if (layered && IsSingleEyeMask(eyeMask))
    {
        // Mask 1 turns off the instanced draw for both eyes. Mask 2 leaves it on and relies on the
        // left eye's zeroed projections to drop that eye.
        m_BothEyesInstanced = eyeMask != 1;
        UploadOtherEyeProjections(eyeMask, true);
        // A right-eye draw borrows the right eye's rectangles; RestoreStereoAfterDraw puts the
        // left eye's back.
        if (eyeMask == 2)
        {
            m_Impl->ApplyViewport(m_EyeViewports[1]);
            if (scissorEnabled)
                m_Impl->ApplyScissorRect(m_EyeScissorRects[1]);
        }
    }
    m_Impl->SetActiveEye(m_CurrentEye, false);
}

void SinglePassStereoSupport::DrawBuffersStereo(int mode, int eyeMask, bool scissorEnabled, const StereoDrawArguments& draw)
{
    if (mode > kSinglePassStereoMultiview || mode < kSinglePassStereoNone)
        return;
    if (mode == kSinglePassStereoSideBySide)
    {
        // The current eye goes first, so one draw needs at most one switch. With eye 1 current the
        // bit is 2 and 3 ^ 2 = 1 tests the left eye; mask 1 then skips the first draw, switches
        // and draws the left.
        const int currentBit = m_CurrentEye == 1 ? 2 : 1;
        if ((eyeMask & currentBit) != 0)
            m_Impl->DrawStereo(draw, false);
        if ((eyeMask & (3 ^ currentBit)) != 0)
        {
            // There is no switch back: after a draw with mask 3 that began on eye 0, eye 1 stays
            // current and the next draw starts with it.
            SwitchEye(scissorEnabled);
            m_Impl->DrawStereo(draw, false);
        }
        return;
    }
    // The second argument is true for instancing to both eyes alone; multiview passes false and
    // still issues a single draw.
    m_Impl->DrawStereo(draw, mode == kSinglePassStereoInstancing && m_BothEyesInstanced);
}

void SinglePassStereoSupport::SwitchEye(bool scissorEnabled)
{
    // Changed before the calls below, which pick their rectangles by it. From kStereoEyeBoth it
    // goes to 0.
    m_CurrentEye = m_CurrentEye == 0 ? 1 : 0;
    m_Impl->ApplyViewport(m_EyeViewports[m_CurrentEye]);
    if (scissorEnabled)
        m_Impl->ApplyScissorRect(m_EyeScissorRects[m_CurrentEye]);
    m_Impl->SetActiveEye(m_CurrentEye, true);
}

void SinglePassStereoSupport::RestoreStereoAfterDraw(int mode, int eyeMask, bool scissorEnabled)
{
    const bool layered = mode == kSinglePassStereoInstancing || mode == kSinglePassStereoMultiview;
    if (!layered || !IsSingleEyeMask(eyeMask))
        return;
    m_BothEyesInstanced = true;
    // Sends the projections kept in the image over the zeros that PrepareStereoDraw uploaded; with
    // another mask the wrong eye would be refreshed and the hidden one would stay collapsed.
    UploadOtherEyeProjections(eyeMask, false);
    if (eyeMask == 2)
    {
        m_Impl->ApplyViewport(m_EyeViewports[0]);
        if (scissorEnabled)
            m_Impl->ApplyScissorRect(m_EyeScissorRects[0]);
    }
}
