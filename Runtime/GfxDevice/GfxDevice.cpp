/*
 * Implements the part of a graphics device that is the same for each graphics API, and holds the
 * process-wide pointers through which other code reaches the current device and the real one. The
 * matrix setters keep a caller's matrices next to the forms derived from them, raise dirty flags
 * and pass the results to the single-pass stereo support. Dynamic batching runs as begin, add and
 * end over one chunk of the dynamic vertex buffer. Several draw and upload methods are empty here
 * and do their work only where a derived device replaces them. A device must be set before the
 * accessors that return a reference are called, and its geometry jobs are completed before it is
 * deleted.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <vector>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/QuadIndices.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The device callers record to and the device that draws. SetGfxDevice makes both the same object;
// SetCurrentGfxDevice and SetRealGfxDevice let them differ.
GfxDevice* s_GfxDevice = nullptr;
GfxDevice* s_RealGfxDevice = nullptr;
// Starts as the thread that runs the static initializers, until SetRenderThread names another.
uint64_t s_RenderThread = uint64_t(pthread_self());
// The thread handed the real device by SetRealGfxDeviceThreadOwnership; 0 while none was, when
// the render thread drives it. Read by other threads asking whether they may call the device.
std::atomic<uint64_t> s_RealGfxDeviceOwner{0};
// Guards the first creation of the dynamic vertex buffer and is also lent out by
// GetGfxDeviceMutex. It is not recursive, so a thread that holds it must not make the first
// GetDynamicVBO call of a device.
std::mutex s_DeviceMutex;
// Unique IDs: a counter, and the IDs their owners returned, handed out again first so that a
// long run of buffers made and deleted never exhausts the counter.
std::mutex s_UniqueIDMutex;
// The highest ID handed out so far. It is raised before use, so the first ID is 1 and 0 is never a
// valid one.
uint32_t s_UniqueID = 0;
std::vector<uint32_t> s_ReleasedUniqueIDs;

// The position in this table is the render target number; the constructor turns each name into its
// property ID once.
const char* const kFramebufferFetchNames[kMaxSupportedRenderTargets] = {"_ZelkoFBInput0", "_ZelkoFBInput1", "_ZelkoFBInput2", "_ZelkoFBInput3",
    "_ZelkoFBInput4", "_ZelkoFBInput5", "_ZelkoFBInput6", "_ZelkoFBInput7"};
}

std::mutex& GetGfxDeviceMutex()
{
    return s_DeviceMutex;
}

GfxDevice::GfxDevice(MemLabelId label)
    : m_MemLabel(label), m_SubPasses(label), m_Attachments(label), m_SubPassTargets(label), m_TrackedTextureIDs(label)
{
    StoreWorldMatrix(Matrix4x4f::identity, false);
    m_State.projection.SetIdentity();
    m_State.worldView.SetIdentity();
    // Drawing before any camera or GUI pass set a view sees no transform, not a collapsed one.
    m_State.builtins.matrices[kShaderMatView].SetIdentity();
    // Without a device's own implementation the stereo buffers are images only.
    m_SinglePassStereo.Init(nullptr);
    // The list of live buffers is a ring whose head is this member. An empty ring is the head
    // pointing at itself, which spares LinkBuffer and UnlinkBuffer a case for the first or last
    // buffer.
    m_LiveBuffers.prevLive = m_LiveBuffers.nextLive = &m_LiveBuffers;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_FramebufferFetchNames[i] = FastPropertyName::Make(kFramebufferFetchNames[i]);
}

GfxDevice::~GfxDevice()
{
    // The derived device is gone here: its buffer writes cannot be ended any more, so the jobs are
    // only waited for and their memory freed (a device's shutdown completes them while it can).
    m_GeometryJobs.ReleaseAll();
    DestroyDynamicVBO();
    // Tracked IDs belong to the device and go back to the allocator only here.
    for (TextureID id : m_TrackedTextureIDs)
        GetTextureIdAllocator().Free(id);
    m_TrackedTextureIDs.clear();
    // The vertex formats outlive devices: the declarations they remember were this device's.
    MeshVertexFormatManager::ForgetVertexDeclarations();
}

// Drops the overrides for backface flip and cull mode, and raises stateChanged. The matrices, the
// depth bias and the stereo mode keep their values.
void GfxDevice::InvalidateState()
{
    m_State.userBackfaceFlip = 0;
    m_State.forceCullMode = -1;
    m_State.stateChanged = 1;
    m_Immediate.ResetAttributes();
}

void GfxDevice::SetGraphicsCapsValue(int value)
{
    // Nothing in this system calls it; the value goes to the shader capability bits.
    GraphicsCaps::Instance().shaderCapsFlags = uint32_t(value);
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    const uint8_t value = enable ? 1 : 0;
    // The sign change below is a toggle on the stored matrix, so a second call with the same value
    // has to stop here or it would undo the first.
    if (m_State.invertProjection == value)
        return;
    m_State.invertProjection = value;
    m_State.stateChanged = 1;
    // The projection-sign value is the x element of _ProjectionParams.
    m_State.builtins.vectors[38].x = enable ? -1.0f : 1.0f;
    // Elements lie column by column, so 5 is row 1 of column 1 and 13 is row 1 of column 3. The
    // stored device projection is changed in place; m_State.projection, the matrix as the caller
    // gave it, stays as it was.
    Matrix4x4f& projection = m_State.builtins.matrices[kShaderMatProj];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    m_State.transformChanges |= kGfxProjectionChanged;
    m_SinglePassStereo.UploadMonoProjection(projection);
    // Comes last because the product is built from the projection whose signs were just changed.
    UpdateViewProjectionMatrix();
}

// ---- Transforms ----

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int type)
{
    // The front-face setting follows bit value 4 of the type on each call: type 5 turns the
    // inversion on, type 3 turns it off again.
    SetWorldMatrix(matrix);
    SetInvertFrontFace((type & 4) != 0);
}

// The inverse that the caller supplies is not used here; the call is the same as
// SetWorldMatrixAndType.
void GfxDevice::SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f&, int type)
{
    SetWorldMatrixAndType(matrix, type);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    StoreWorldMatrix(matrix, false);
}

namespace
{
// True when the first three columns match the identity exactly and the last element is 1; the
// three translation elements may hold anything. The comparison has no tolerance, so even a tiny
// rotation or scale, or a NaN, sends the caller to the general inversion.
bool IsTranslationOnly(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            if (m.Get(row, column) != (row == column ? 1.0f : 0.0f))
                return false;
    return m.Get(3, 3) == 1.0f;
}
}

// Stores the view with its inverse and its product with the projection, and sets the world matrix
// back to identity. A caller therefore sets the view first and the world matrix after it; in the
// other order its world matrix is lost.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    BuiltinShaderParamValues& builtins = m_State.builtins;
    builtins.dirty = 1;
    builtins.viewDirty = 1;
    m_State.worldViewDirty = 1;
    builtins.matrices[kShaderMatView] = matrix;
    Matrix4x4f& inverse = builtins.matrices[kShaderMatInvView];
    // A view that translates by (10, 0, -5) gets the inverse (-10, 0, 5) without a full inversion.
    // A view that cannot be inverted gets the identity as its inverse, so the slot does not keep
    // the inverse of an earlier view.
    if (IsTranslationOnly(matrix))
    {
        // The GUI places text by translating the view: that inverse is the opposite translation.
        inverse.SetTranslate(Vector3f(-matrix.Get(0, 3), -matrix.Get(1, 3), -matrix.Get(2, 3)));
    }
    else if (!Matrix4x4f::Invert(matrix, inverse))
        inverse.SetIdentity();
    StoreWorldMatrix(Matrix4x4f::identity, false);
    MultiplyMatrices4x4(builtins.matrices[kShaderMatProj], builtins.matrices[kShaderMatView], builtins.matrices[kShaderMatViewProj]);
    m_State.transformChanges |= kGfxViewChanged;
    m_SinglePassStereo.UploadMonoViewMatrices(matrix, inverse, builtins.matrices[kShaderMatViewProj]);
    // With stereo enabled both eyes receive this same view. A caller that wants one view per eye
    // has to call SetStereoMatrix after this method, not before.
    if (m_SinglePassStereo.IsEnabled())
    {
        SetStereoMatrix(0, kStereoMatrixView, matrix);
        SetStereoMatrix(1, kStereoMatrixView, matrix);
    }
}

// Keeps the projection in two forms: m_State.projection as given, and the built-in shader matrix
// converted to the clip space of the device that draws. The view-projection product uses the
// converted form.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    BuiltinShaderParamValues& builtins = m_State.builtins;
    builtins.dirty = 1;
    builtins.viewDirty = 1;
    builtins.matrices[kShaderMatProj] = matrix;
    // The current device may only stand in front of the real one, so the conversion is asked of
    // the real device when there is one.
    GfxDevice& real = s_RealGfxDevice != nullptr ? *s_RealGfxDevice : *this;
    real.CalculateDeviceProjection(builtins.matrices[kShaderMatProj], GraphicsCaps::Instance().clipDepthMinusOneToOne, m_State.invertProjection != 0);
    m_State.projection = matrix;
    // A caller that set its view first reads the view-projection of this projection, not of the
    // one before.
    MultiplyMatrices4x4(builtins.matrices[kShaderMatProj], builtins.matrices[kShaderMatView], builtins.matrices[kShaderMatViewProj]);
    m_State.transformChanges |= kGfxProjectionChanged;
    m_SinglePassStereo.UploadMonoProjectionAndViewProjection(builtins.matrices[kShaderMatProj], builtins.matrices[kShaderMatViewProj]);
    // The unconverted matrix is passed on, because SetStereoMatrix makes the device conversion
    // itself; passing the converted one would apply it twice.
    if (m_SinglePassStereo.IsEnabled())
    {
        SetStereoMatrix(0, kStereoMatrixProjection, matrix);
        SetStereoMatrix(1, kStereoMatrixProjection, matrix);
    }
}

// Rebuilds the product from the stored projection and view, for a change made to either of them in
// place.
void GfxDevice::UpdateViewProjectionMatrix()
{
    BuiltinShaderParamValues& builtins = m_State.builtins;
    builtins.dirty = 1;
    builtins.viewDirty = 1;
    MultiplyMatrices4x4(builtins.matrices[kShaderMatProj], builtins.matrices[kShaderMatView], builtins.matrices[kShaderMatViewProj]);
    m_SinglePassStereo.UploadMonoViewProjection(builtins.matrices[kShaderMatViewProj]);
}

void GfxDevice::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    // A projection is kept both as given and as the device that draws adjusts it.
    Matrix4x4f deviceProjection = matrix;
    // For kinds other than the projection no conversion applies, and the stereo support is given
    // the same matrix twice.
    if (kind == kStereoMatrixProjection)
    {
        const GfxDevice& real = s_RealGfxDevice != nullptr ? *s_RealGfxDevice : *this;
        real.CalculateDeviceProjection(deviceProjection, GraphicsCaps::Instance().clipDepthMinusOneToOne, m_State.invertProjection != 0);
    }
    m_SinglePassStereo.SetStereoMatrix(eye, kind, matrix, deviceProjection);
}

Matrix4x4f GfxDevice::GetStereoMatrix(int eye, int kind) const
{
    // Starting from identity gives the caller a usable matrix even where the stereo support writes
    // nothing.
    Matrix4x4f matrix = Matrix4x4f::identity;
    m_SinglePassStereo.GetStereoMatrix(eye, kind, &matrix);
    return matrix;
}

// Installs the device's stereo implementation, or the image-only support for null, then declares
// the constant buffers that carry the per-eye data. The name IDs are static, so they are made on
// the first call and shared by later ones.
void GfxDevice::InitSinglePassStereo(ISinglePassStereoImpl* impl)
{
    m_SinglePassStereo.Init(impl);
    static const int32_t globals = FastPropertyName::Make("ZelkoStereoGlobals");
    static const int32_t leftRight = FastPropertyName::Make("ZelkoStereoGlobals_LeftRight");
    DeclareStereoConstantBuffers(leftRight, leftRight, globals, kStereoImageBytes);
    // Two ways of telling a shader its eye. An implementation that uses eye indices gets one
    // buffer with a four-float entry per eye, named for both eyes; otherwise the left and the
    // right eye each have their own small buffer, holding 0 and 1 in the first element.
    if (m_SinglePassStereo.GetImpl().UsesEyeIndices())
    {
        static const int32_t indices = FastPropertyName::Make("ZelkoStereoEyeIndices");
        static const int32_t indicesLeftRight = FastPropertyName::Make("ZelkoStereoEyeIndices_LeftRight");
        const float none[8] = {};
        const float both[8] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        UpdateConstantBuffer(indices, none, sizeof(none));
        UpdateConstantBuffer(indicesLeftRight, both, sizeof(both));
        // The size is that of the eight floats uploaded above, 8 * 4 = 32 bytes; the other branch
        // declares 4 * 4 = 16. A change to the arrays has to change these numbers too.
        DeclareStereoConstantBuffers(indicesLeftRight, indicesLeftRight, indices, 32);
    }
    else
    {
        static const int32_t index = FastPropertyName::Make("ZelkoStereoEyeIndex");
        static const int32_t left = FastPropertyName::Make("ZelkoEyeIndex_Left");
        static const int32_t right = FastPropertyName::Make("ZelkoEyeIndex_Right");
        const int32_t none[4] = {};
        const int32_t leftIndex[4] = {0, 0, 0, 0};
        const int32_t rightIndex[4] = {1, 0, 0, 0};
        UpdateConstantBuffer(index, none, sizeof(none));
        UpdateConstantBuffer(left, leftIndex, sizeof(leftIndex));
        UpdateConstantBuffer(right, rightIndex, sizeof(rightIndex));
        DeclareStereoConstantBuffers(left, right, index, 16);
    }
    // Mode 0 whatever came before; the support starts at eye 2.
    SetSinglePassStereoMode(kSinglePassStereoNone);
    // Bits 0 and 1 stand for the two eyes, so 3 selects both.
    SetStereoEyeMask(3);
}

void GfxDevice::SetStereoViewport(int eye, const GfxDisplayRect& rect)
{
    m_SinglePassStereo.SetEyeViewport(eye, rect, false, m_State.stereoMode);
}

void GfxDevice::SetStereoScissorRects(const GfxDisplayRect* rects)
{
    // Null leaves the eye scissor rectangles as they were.
    if (rects != nullptr)
        m_SinglePassStereo.SetEyeScissorRects(rects);
}

void GfxDevice::SetSinglePassStereoMode(int mode)
{
    if (mode == m_State.stereoMode)
        return;
    // The stereo support needs the old mode as well as the new one, so the stored mode is replaced
    // only after this call. When the mode does not change, nothing is called and no state is
    // marked.
    m_SinglePassStereo.ChangeMode(m_State.stereoMode, mode, GetViewportCopy());
    m_State.stereoMode = mode;
    m_State.stateChanged = 1;
}

// Despite its name this runs the restore step that belongs after a stereo draw; PrepareStereoDraw
// is the step before it.
void GfxDevice::UpdateStereoConstantsForDraw()
{
    m_SinglePassStereo.RestoreStereoAfterDraw(m_State.stereoMode, m_State.stereoEyeMask, IsScissorEnabled());
}

void GfxDevice::PrepareStereoDraw()
{
    m_SinglePassStereo.PrepareStereoDraw(m_State.stereoMode, m_State.stereoEyeMask, IsScissorEnabled());
}

void GfxDevice::DrawBuffersStereo(const StereoDrawArguments& draw)
{
    m_SinglePassStereo.DrawBuffersStereo(m_State.stereoMode, m_State.stereoEyeMask, IsScissorEnabled(), draw);
}

// The product is computed on the first read after a change and reused until worldViewDirty is
// raised again. A const call can therefore write to the state, and it needs the same care between
// threads as a setter.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    GfxDeviceState& state = const_cast<GfxDeviceState&>(m_State);
    if (state.worldViewDirty)
    {
        MultiplyMatrices4x4(state.builtins.matrices[kShaderMatView], state.world, state.worldView);
        state.worldViewDirty = 0;
    }
    return state.worldView;
}

// Converts a projection whose clip depth runs from -w to w into the form the device expects.
// Elements 2, 6, 10 and 14 are the depth row, and 1, 5, 9 and 13 the y row.
void GfxDevice::CalculateDeviceProjection(Matrix4x4f& m, bool clipDepthMinusOneToOne, bool invert) const
{
    const bool reversed = GraphicsCaps::Instance().usesReversedDepth;
    // Such a device keeps the incoming depth range: only the depth sign changes for reversed
    // depth, and the invert flag has no effect on this path.
    if (clipDepthMinusOneToOne)
    {
        if (reversed)
            for (int i : {2, 6, 10, 14})
                m[i] = -m[i];
        return;
    }
    if (invert)
        for (int i : {1, 5, 9, 13})
            m[i] = -m[i];
    // New depth is s * z + 0.5 * w. With s = 0.5 the near plane z = -w becomes 0 and the far plane
    // z = w becomes w. With reversed depth s = -0.5, so near becomes w and far becomes 0. Working
    // on the rows of each column gives the same result as multiplying by a correction matrix from
    // the left.
    const float s = reversed ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m[c * 4 + 2] = s * m[c * 4 + 2] + 0.5f * m[c * 4 + 3];
}

// ---- Programs and constant buffers ----

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs)
{
    return CreateGpuProgramOfType(programType, source, sourceLength, outputs);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr)
        ZELKO_DELETE(program, m_MemLabel);
}

// Hands out one 16-byte aligned block per size; a size of zero or less asks for an empty block.
// The blocks are owned by the caller until UpdateAndFreeTempConstantBuffers takes them back, which
// frees them under the same memory label.
void GfxDevice::AllocateTempConstantBufferMemory(void** out, const int* sizes, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(sizes[i] > 0 ? sizes[i] : 0), 16);
}

void GfxDevice::UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count)
{
    // The blocks are read once the job that fills them is done.
    if (fence != nullptr)
        SyncFence(*fence);
    for (int i = 0; i < count; ++i)
    {
        // The block is freed right after the call, so an implementation of UpdateConstantBuffer
        // has to consume or copy the data before it returns.
        UpdateConstantBuffer(ids[i], data[i], sizes[i]);
        ZELKO_FREE(kMemTempAlloc, data[i]);
    }
}

// ---- Buffers, draws and jobs ----

namespace
{
const uint8_t kDefaultRecord0[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
const float kDefaultRecord1[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
// Four vertices per quad make 16384 * 4 = 65536 vertices, numbered 0 to 65535, which is just the
// range of a 16-bit index.
constexpr int kQuadIndexBuffer16Quads = 16384;
constexpr size_t kStackScratchBytes = 1999;

// Must agree with the sizes of the two record tables, since that many bytes are copied out of
// them: seven floats are 28 bytes, and the byte table has 16.
uint32_t DefaultRecordSize(int kind)
{
    return kind == 1 ? 28u : 16u;
}

// Works on the indices written to the chunk, where quads have already become triangles: two quads
// are 12 indices and count as 4 primitives. A strip of 5 indices counts as 3, and indices added to
// join strips are counted with the rest.
uint32_t DynamicBatchPrimitives(int topology, uint32_t indices)
{
    switch (topology)
    {
    case kDynamicVBOTriangles:
    case kDynamicVBOQuads:
        return indices / 3;
    case kDynamicVBOTriangleStrip:
        return indices >= 2 ? indices - 2 : 0;
    case kDynamicVBOLines:
        return indices / 2;
    case kDynamicVBOLineStrip:
        return indices >= 1 ? indices - 1 : 0;
    case kDynamicVBOPoints:
        return indices;
    default:
        return 0;
    }
}
}

// Returns a buffer with at least vertexCount copies of the default record for the kind, growing
// the cached one when it is too small. An unknown kind gives an empty stream. The buffer belongs
// to the device and callers must not delete it.
VertexStreamSource GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount)
{
    VertexStreamSource stream;
    if (kind < 0 || kind > 1)
        return stream;
    GfxBuffer*& buffer = m_DefaultVertexBuffers[kind];
    // With default buffers disabled nothing is created or grown here; the caller gets whatever is
    // cached, possibly null, and the stream keeps its default stride.
    if (GraphicsCaps::Instance().disableDefaultVertexBuffers)
    {
        stream.buffer = buffer;
        return stream;
    }
    uint32_t count = uint32_t(std::max(vertexCount, 1));
    const uint32_t stride = DefaultRecordSize(kind);
    stream.stride = stride;
    if (buffer != nullptr && buffer->desc.size >= uint64_t(count) * stride)
    {
        stream.buffer = buffer;
        return stream;
    }
    // Growing deletes the old buffer first, so a stream returned by an earlier call for this kind
    // must not be used after a call that asks for more vertices.
    if (buffer != nullptr)
    {
        DeleteBuffer(buffer);
        buffer = nullptr;
    }
    // Rounds up to a power of two so that slowly rising requests do not each make a new buffer.
    // For 100: 99 has its lower bits filled to 127, then 128 results. The decrement keeps an exact
    // power as it is, 64 giving 64, and a count of 1 stays 1.
    --count;
    count |= count >> 1;
    count |= count >> 2;
    count |= count >> 4;
    count |= count >> 8;
    count |= count >> 16;
    ++count;
    buffer = CreateDefaultVertexBuffer(kind, int(count));
    stream.buffer = buffer;
    return stream;
}

GfxBuffer* GfxDevice::CreateDefaultVertexBuffer(int kind, int count)
{
    const uint32_t stride = DefaultRecordSize(kind);
    const size_t bytes = size_t(std::max(count, 0)) * stride;
    alignas(16) uint8_t stackScratch[kStackScratchBytes + 1];
    // Up to 1996 bytes are built on the stack: 124 records of 16 bytes or 71 of 28. With the
    // power-of-two counts of GetDefaultVertexBuffer, 64 records of either kind still fit and 128
    // go to the heap.
    uint8_t* scratch = bytes + 3 <= kStackScratchBytes ? stackScratch : static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, bytes));
    const void* record = kind == 1 ? static_cast<const void*>(kDefaultRecord1) : static_cast<const void*>(kDefaultRecord0);
    for (size_t at = 0; at < bytes; at += stride)
        memcpy(scratch + at, record, stride);
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = 1;
    desc.usage = 0;
    desc.stride = stride;
    GfxBuffer* buffer = CreateBuffer(desc);
    // The upload has to come before the scratch memory is released. When creation failed the
    // upload is skipped, the scratch is still freed and null goes back to the caller.
    if (buffer != nullptr)
        UpdateBuffer(buffer, scratch, 0);
    if (scratch != stackScratch)
        ZELKO_FREE(kMemTempAlloc, scratch);
    return buffer;
}

// Creates one-record buffers for the kinds that have none yet; GetDefaultVertexBuffer replaces
// them when a draw needs more.
void GfxDevice::CreateDefaultVertexBuffers()
{
    for (int kind = 0; kind < 2; ++kind)
        if (m_DefaultVertexBuffers[kind] == nullptr)
            m_DefaultVertexBuffers[kind] = CreateDefaultVertexBuffer(kind, 1);
}

namespace
{
// A static index buffer of quadCount quads as triangle pairs, of 16- or 32-bit indices.
template<class Index>
GfxBuffer* CreateQuadIndexBuffer(GfxDevice& device, int quadCount)
{
    // Two triangles of three indices per quad. The full 16-bit buffer has 16384 * 6 = 98304
    // indices and takes 196608 bytes.
    const size_t count = size_t(quadCount) * 6;
    Index* indices = static_cast<Index*>(ZELKO_MALLOC(kMemTempAlloc, count * sizeof(Index)));
    WriteQuadIndices(indices, quadCount);
    GfxBufferDesc desc;
    desc.size = count * sizeof(Index);
    desc.target = 2;
    desc.stride = sizeof(Index);
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, indices, 0);
    ZELKO_FREE(kMemTempAlloc, indices);
    return buffer;
}
}

// Requests of up to 16384 quads share one 16-bit buffer that is made at full size, so it never has
// to grow. Larger requests use a 32-bit buffer that is replaced when too small. The result can be
// null when creation fails or the device has no 32-bit indices, so callers have to test it.
GfxBuffer* GfxDevice::GetQuadIndexBuffer(int quadCount)
{
    if (quadCount <= kQuadIndexBuffer16Quads)
    {
        if (m_QuadIndexBuffer16 == nullptr)
            m_QuadIndexBuffer16 = CreateQuadIndexBuffer<uint16_t>(*this, kQuadIndexBuffer16Quads);
        return m_QuadIndexBuffer16;
    }
    if (!GraphicsCaps::Instance().has32BitIndices)
        return nullptr;
    if (m_QuadIndexBuffer32 != nullptr && m_QuadIndexBuffer32Quads >= quadCount)
        return m_QuadIndexBuffer32;
    // The replaced buffer is deleted at once; a pointer kept from an earlier large request is no
    // longer valid. The new one is sized to exactly quadCount, without spare room.
    if (m_QuadIndexBuffer32 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer32);
    m_QuadIndexBuffer32 = CreateQuadIndexBuffer<uint32_t>(*this, quadCount);
    m_QuadIndexBuffer32Quads = m_QuadIndexBuffer32 != nullptr ? quadCount : 0;
    return m_QuadIndexBuffer32;
}

// Deletes the helper buffers and clears their pointers, so a second call does nothing and a later
// request creates them again. The base destructor does not call this; it has to run while the
// device can still delete buffers.
void GfxDevice::DestroyDeviceBuffers()
{
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        buffer = nullptr;
    }
    if (m_QuadIndexBuffer16 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer16);
    if (m_QuadIndexBuffer32 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer32);
    m_QuadIndexBuffer16 = m_QuadIndexBuffer32 = nullptr;
    m_QuadIndexBuffer32Quads = 0;
}

// The base device keeps no temporary buffers, so the caller gets a default stream.
VertexStreamSource GfxDevice::GetOrCreateTempBuffer(int, uint32_t, uint32_t, uint32_t)
{
    return VertexStreamSource();
}

// Draws nothing by itself; DrawBuffersWrapper also ends here unless a device replaces it.
void GfxDevice::DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*, uint32_t) {}

void GfxDevice::DrawBuffersIndirect(GfxBuffer*, const VertexStreamSource*, int, int, GfxBuffer*, uint32_t, VertexDeclaration*, uint32_t) {}

void GfxDevice::ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count)
{
    m_GeometryJobs.ScheduleJobs(*this, jobFunction, instructions, count);
}

void GfxDevice::ScheduleGeometryJobsTempMemory(JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule,
                                               const GeometryJobTempInstruction* instructions, uint32_t count)
{
    m_GeometryJobs.ScheduleJobsTempMemory(*this, jobFunction, postSchedule, instructions, count);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule,
                                               void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology,
                                               GeometryJobChunk* outChunk)
{
    m_GeometryJobs.ScheduleDynamicVBOJobs(*this, jobFunction, combineFunction, postSchedule, userData, jobs, count, topology, outChunk);
}

void GfxDevice::CompleteGeometryJob(uint32_t jobIndex)
{
    // The mask removes the bits of the value that are not part of the table index.
    m_GeometryJobs.CompleteJob(*this, jobIndex & GeometryJobTable::kJobIndexMask);
}

void GfxDevice::CompleteAllGeometryJobs()
{
    m_GeometryJobs.CompleteAll(*this);
}

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    return ZELKO_NEW(GfxAsyncReadbackData, m_MemLabel)();
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data != nullptr)
        ZELKO_DELETE(data, m_MemLabel);
}

// Without device support the request fails at once. Setting the error status lets code that
// watches the data see an end instead of waiting for a readback that will not come.
void GfxDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc&)
{
    if (data == nullptr)
        return;
    ErrorString("This GfxDevice does not support asynchronous readback");
    data->status = kAsyncReadbackError;
}

void GfxDevice::SyncAsyncJobs()
{
    if (GpuFencePool* pool = GetGpuFencePool())
        GpuFencePool::Poll(pool);
}

// Reserves one chunk for the largest size the batch may reach; AddDynamicBatchGeometry fills it
// and EndDynamicBatch draws it. The state is reset at the start, so each batch has to be ended
// before the next one begins.
void GfxDevice::BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration,
                                  int maxVertices, int maxIndices, int topology)
{
    m_Batch = DynamicBatchState();
    m_Batch.startTicks = GetClockTicks();
    m_Batch.requestChannels = requestChannels;
    m_Batch.batchedChannels = batchedChannels;
    m_Batch.stride = vertexStride;
    m_Batch.declaration = declaration;
    m_Batch.maxVertices = std::max(maxVertices, 0);
    m_Batch.topology = topology;
    const int indices = std::max(maxIndices, 0);
    // Quads are stored as triangles, so four source indices need room for six: 400 become 600. The
    // division comes first and drops an incomplete quad, so 7 gives 6.
    m_Batch.indexCapacity = topology == kDynamicVBOQuads ? indices / 4 * 6 : indices;
    const int renderMode = topology == kDynamicVBOQuads ? int(kDynamicVBOTriangles) : topology;
    // When no chunk is available the state is cleared again. The batch then stays inactive, and
    // later add and end calls return without drawing or counting anything.
    if (!GetDynamicVBO().AcquireChunk16(vertexStride, uint32_t(m_Batch.maxVertices), uint32_t(m_Batch.indexCapacity), renderMode, m_Batch.chunk))
    {
        m_Batch = DynamicBatchState();
        return;
    }
    m_Batch.active = true;
    m_Batch.vertexWrite = static_cast<uint8_t*>(m_Batch.chunk.vertexPointer);
    m_Batch.indexWrite = static_cast<uint16_t*>(m_Batch.chunk.indexPointer);
}

// Appends one draw to the open batch: its indices are rebased onto the vertices already written,
// and its vertices are copied with its world matrix. The draw is either written whole or left out
// before the first write, so a refused one does not disturb the batch.
void GfxDevice::AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                                        const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord,
                                        uint32_t extraWord)
{
    if (!m_Batch.active)
        return;
    const bool quads = m_Batch.topology == kDynamicVBOQuads;
    const uint32_t sourceCount = quads ? indexCount / 4 * 6 : indexCount;
    const bool stitch = m_Batch.topology == kDynamicVBOTriangleStrip;
    const uint32_t vertexBase = uint32_t(m_Batch.vertexTotal);
    // A strip joins the strip before it through that strip's last index; after geometry without
    // indices there is none to read, and the strip only keeps its winding.
    const bool joinsPrevious = m_Batch.indexTotal != 0;
    // The totals are formed in 64 bits, so large counts cannot wrap round and slip past the
    // capacity test below.
    const uint64_t indicesAfter =
        uint64_t(m_Batch.indexTotal) + CountIndicesWithOffset(sourceCount, joinsPrevious ? vertexBase : 0, stitch);
    const uint64_t verticesAfter = m_Batch.vertexTotal + vertexCount;
    const uint32_t vertexBytes = GetBatchVertexSize(uint64_t(extraWord) << 32 | flagsWord, GetBatchCopyBytes(packedLayout));
    // The vertex size is tested as well because the write position moves on by the batch's stride;
    // a larger vertex would run into the next one, or past the chunk at the end.
    ZELKO_FAIL_IF_VOID(indicesAfter > uint64_t(m_Batch.indexCapacity) || verticesAfter > uint64_t(m_Batch.maxVertices) ||
                       vertexBytes > m_Batch.stride,
                       "Dynamic batch geometry of %u vertices and %u indices does not fit the batch's chunk (%d vertices of %u bytes, %d indices "
                       "with %llu vertices and %u indices written); it is left out", vertexCount, indexCount, m_Batch.maxVertices,
                       m_Batch.stride, m_Batch.indexCapacity, static_cast<unsigned long long>(m_Batch.vertexTotal), m_Batch.indexTotal);
    if (sourceCount != 0 && indices == nullptr)
        return;
    uint32_t written = 0;
    if (quads && sourceCount != 0)
    {
        const size_t bytes = size_t(sourceCount) * sizeof(uint16_t);
        uint16_t* triangles = static_cast<uint16_t*>(ZELKO_MALLOC(kMemTempAlloc, bytes));
        // Splits quad 0 1 2 3 into triangles 0 1 2 and 0 2 3, so the indices 4 5 6 7 become 4 5 6
        // 4 6 7. The loop is bounded by the output count, so the leftover indices of an incomplete
        // quad are not read.
        for (uint32_t q = 0, out = 0; out < sourceCount; q += 4, out += 6)
        {
            triangles[out + 0] = indices[q + 0];
            triangles[out + 1] = indices[q + 1];
            triangles[out + 2] = indices[q + 2];
            triangles[out + 3] = indices[q + 0];
            triangles[out + 4] = indices[q + 2];
            triangles[out + 5] = indices[q + 3];
        }
        written = CopyIndicesWithOffset(m_Batch.indexWrite, triangles, 0, sourceCount, firstVertex, vertexBase, false);
        ZELKO_FREE(kMemTempAlloc, triangles);
    }
    else if (sourceCount != 0 && (joinsPrevious || !stitch))
    {
        written = CopyIndicesWithOffset(m_Batch.indexWrite, indices, 0, sourceCount, firstVertex, vertexBase, stitch);
    }
    else if (sourceCount != 0)
    {
        written = CopyIndicesWithOffset(m_Batch.indexWrite, indices, 0, sourceCount, firstVertex, vertexBase, false);
        // The first strip has nothing to join. An odd count is made even by repeating the last
        // index, 5 becoming 6, so that a strip appended later starts at an even position and keeps
        // its winding. The repeated index only forms a triangle without area.
        if ((sourceCount & 1) != 0)
        {
            m_Batch.indexWrite[written] = m_Batch.indexWrite[written - 1];
            ++written;
        }
    }
    if (vertexCount != 0)
        CopyBatchVertices(m_Batch.vertexWrite, worldMatrix, vertexData, firstVertex, vertexCount, packedLayout, flagsWord, extraWord);
    // Positions and totals move together and only after both copies, because the next draw takes
    // its vertex base and its join decision from the totals.
    m_Batch.indexWrite += written;
    m_Batch.vertexWrite += size_t(vertexCount) * m_Batch.stride;
    m_Batch.indexTotal += written;
    m_Batch.vertexTotal += vertexCount;
    ++m_Batch.mergedDraws;
}

// Commits what was written, draws it and adds it to the statistics. The chunk is committed with
// the real counts, not the reserved maximum, and before it is submitted.
void GfxDevice::EndDynamicBatch(int transformType)
{
    if (!m_Batch.active)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.CommitChunk(m_Batch.chunk, uint32_t(m_Batch.vertexTotal), m_Batch.indexTotal);
    // Each draw's world matrix was already applied while its vertices were copied, so the batch is
    // drawn with the identity; another matrix would transform it twice. The transform type still
    // decides the front-face setting.
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo.SubmitChunk(m_Batch.chunk, m_Batch.declaration, nullptr, 0);
    const uint64_t elapsed = GetClockTicks() - m_Batch.startTicks;
    m_Stats.dynamicBatches += 1;
    m_Stats.dynamicBatchedDrawCalls += m_Batch.mergedDraws;
    m_Stats.dynamicBatchingTicks += elapsed;
    m_Stats.dynamicBatchedPrimitives += int32_t(DynamicBatchPrimitives(m_Batch.topology, m_Batch.indexTotal));
    m_Stats.dynamicBatchedVertices += int32_t(m_Batch.vertexTotal);
    // Clearing the state makes a second end call do nothing and keeps later geometry out of a
    // chunk that was already submitted.
    m_Batch = DynamicBatchState();
}

// Gives up one reference and deletes the object with the last one. fetch_sub returns the count
// before the decrement, so 1 means that this caller was the last owner. The count is a plain
// integer used through atomic_ref, and other threads have to change it the same way.
void GfxDevice::ReleaseThreadShared(GfxThreadSharedObject* object)
{
    if (object == nullptr)
        return;
    std::atomic_ref<int32_t> count(object->refCount);
    if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The label is stored inside the object, so it is copied out before the delete.
        const MemLabelId label{object->memLabel};
        ZELKO_DELETE(object, label);
    }
}

GPUSkinPoseBuffer* GfxDevice::NewGPUSkinPoseBuffer()
{
    GPUSkinPoseBuffer* buffer = CreateGPUSkinPoseBuffer();
    OnGPUSkinPoseBufferCreated(buffer);
    return buffer;
}

// ---- Texture ids and texture data ----

TextureID GfxDevice::CreateTextureID()
{
    return GetTextureIdAllocator().Create();
}

void GfxDevice::FreeTextureID(TextureID texture)
{
    GetTextureIdAllocator().Free(texture);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    UpdateResource(GetResourceIDMap(), texture, nativeTexture);
}

// Maps the ID to null but does not return it; the ID stays taken until FreeTextureID.
void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    UpdateResource(GetResourceIDMap(), texture, nullptr);
}

// The device remembers the ID and frees it in its destructor. Callers must not pass it to
// FreeTextureID, or it would be freed twice.
TextureID GfxDevice::CreateTrackedTextureID()
{
    const TextureID id = CreateTextureID();
    m_TrackedTextureIDs.push_back(id);
    return id;
}

void GfxDevice::UploadTexture2DArray(TextureID, GraphicsFormat, const void*, size_t, int, int, int, int, uint32_t) {}
void GfxDevice::UploadTextureCubeArray(TextureID, GraphicsFormat, const void*, size_t, int, int, int, uint32_t) {}
void GfxDevice::CopyTextureElement(TextureID, int, int, TextureID, int, int) {}
void GfxDevice::CopyTextureRegion(TextureID, int, int, int, int, int, int, TextureID, int, int, int, int) {}
void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const void*, size_t, int) {}

void GfxDevice::CreateSparseTexture(TextureID, int, int, int, int, int& tileWidth, int& tileHeight)
{
    // Both outputs are set to 1 even though nothing is created, so a caller can divide by the tile
    // size.
    tileWidth = 1;
    tileHeight = 1;
}

// ---- Frame, statistics, plug-ins ----

void GfxDevice::SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix)
{
    // Indices outside the table are ignored. The matrix is stored just as given: no device
    // conversion takes place, and products such as the view-projection are not rebuilt. Indices up
    // to kShaderMatViewProj also mark the view data as changed.
    if (index < 0 || index >= kBuiltinMatrixCount)
        return;
    m_State.builtins.matrices[index] = matrix;
    m_State.builtins.dirty = 1;
    if (index <= kShaderMatViewProj)
        m_State.builtins.viewDirty = 1;
}

void GfxDevice::NewDynamicVBOFrame(uint32_t frameIndex)
{
    // A device that has not used its dynamic vertex buffer yet does not create one just to start a
    // frame.
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->NewFrame(frameIndex);
}

void GfxDevice::ResetFrameStats()
{
    // EndFrameStats subtracts the start time, so a reset between begin and end must not lose it;
    // with a start of zero the whole time since startup would be added.
    const GfxDeviceStats saved = m_Stats;
    m_Stats = GfxDeviceStats();
    // The GPU-time record spans the reset.
    m_Stats.gpuStartTime = saved.gpuStartTime;
    m_Stats.gpuTimeRunning = saved.gpuTimeRunning;
    ++m_FrameStatsResets;
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.gpuTimeRunning = 1;
    m_Stats.gpuStartTime = GetTimeSinceStartup();
}

// Adds the time since BeginFrameStats to the total, so several begin and end pairs accumulate
// until ResetFrameStats clears the sum. It does not check that a measurement is running.
void GfxDevice::EndFrameStats()
{
    m_Stats.gpuTimeRunning = 0;
    m_Stats.gpuSeconds += float(GetTimeSinceStartup() - m_Stats.gpuStartTime);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.globalDepthBias = bias;
    m_State.globalSlopeDepthBias = slopeBias;
    m_State.stateChanged = 1;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    bias = m_State.globalDepthBias;
    slopeBias = m_State.globalSlopeDepthBias;
}

int GfxDevice::GetDefaultRenderTextureFormat() const
{
    return GetGraphicsFormatRenderTextureFormat(GraphicsCaps::Instance().defaultRenderFormat);
}

int GfxDevice::GetDefaultHDRRenderTextureFormat() const
{
    return GetGraphicsFormatRenderTextureFormat(GraphicsCaps::Instance().defaultHDRRenderFormat);
}

// Calls straight through, without the begin and end steps that IssuePluginEvent puts around its
// callback.
void GfxDevice::InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data)
{
    if (callback != nullptr)
        callback(eventID, data);
}

void GfxDevice::SendPluginDeviceEvent(void* eventData)
{
    // No native render plug-ins are loaded in this system.
    (void)eventData;
}

void GfxDevice::IssuePluginEvent(GfxPluginEventFunc callback, int eventID)
{
    // Null returns before BeginPluginEvent, so the begin and end steps stay paired.
    if (callback == nullptr)
        return;
    BeginPluginEvent();
    callback(eventID);
    EndPluginEvent();
}

// A fence that is null or has no device fence is skipped, here and in WaitOnGpuFence, so such a
// wait returns without waiting.
void GfxDevice::InsertGpuFence(GpuFence* fence, int stage)
{
    if (fence != nullptr && fence->deviceFence != nullptr)
        InsertGPUFence(fence->deviceFence, stage);
}

void GfxDevice::WaitOnGpuFence(GpuFence* fence, int stage)
{
    if (fence != nullptr && fence->deviceFence != nullptr)
        WaitOnGPUFence(fence->deviceFence, stage);
}

uint32_t GfxDevice::AllocateUniqueID()
{
    std::lock_guard<std::mutex> lock(s_UniqueIDMutex);
    // The ID returned last is used first. With 1, 2 and 3 in use, releasing 2 makes the next call
    // return 2 and the one after it 4.
    if (!s_ReleasedUniqueIDs.empty())
    {
        const uint32_t id = s_ReleasedUniqueIDs.back();
        s_ReleasedUniqueIDs.pop_back();
        return id;
    }
    return ++s_UniqueID;
}

// Accepts only an ID from 1 to the highest handed out that is not already in the returned list.
// The list is searched from the start, so the cost of a release grows with the number of IDs
// waiting for reuse.
void GfxDevice::ReleaseUniqueID(uint32_t id)
{
    std::lock_guard<std::mutex> lock(s_UniqueIDMutex);
    // An ID never handed out, or one already returned, would later go to two owners at once.
    ZELKO_FAIL_IF_VOID(id == 0 || id > s_UniqueID ||
                       std::find(s_ReleasedUniqueIDs.begin(), s_ReleasedUniqueIDs.end(), id) != s_ReleasedUniqueIDs.end(),
                       "ReleaseUniqueID: %u is not a unique ID in use", id);
    s_ReleasedUniqueIDs.push_back(id);
}

void GfxDevice::ProcessAsyncTextureUploads(int timeSliceMs, int arg)
{
    // Outside the rendering module's class life there is nothing to upload.
    if (AsyncUploadManager* manager = AsyncUploadManager::Get())
        manager->TimeSlicedUpdate(this, timeSliceMs, arg);
}

// Drives uploads on the calling thread for as long as *request still holds progressValue. The
// request must stay valid during the call, since it is read again after each slice; null returns
// at once.
void GfxDevice::WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg)
{
    if (AsyncUploadManager::Get() == nullptr)
        return;
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    while (request != nullptr && *request == progressValue)
    {
        // Taken before the slice so that progress can be told from a standstill: the loop goes on
        // if a read was waited for or if the slice changed the number of pending uploads, and
        // stops if neither happened.
        const int pendingBefore = manager.GetPendingCount();
        ProcessAsyncTextureUploads(2, arg);
        if (*request != progressValue)
            break;
        // The oldest read is the next thing that can move the request on.
        // Nothing else advances the request here: stop rather than spin.
        if (!manager.WaitForOldestRead() && manager.GetPendingCount() == pendingBefore)
            break;
    }
}

void GfxDevice::SyncAsyncResourceUpload(const AsyncUploadHandle& handle, int bufferSizeMB)
{
    if (AsyncUploadManager* manager = AsyncUploadManager::Get())
        manager->WaitForUpload(this, handle, bufferSizeMB);
}

// Copies by way of a saved state, so only what SaveDeviceState writes and RestoreDeviceState reads
// is carried over.
void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    GfxDeviceState state;
    other.SaveDeviceState(state);
    RestoreDeviceState(state);
}

// Runs the jobs one after another on the calling thread, so they have finished when the method
// returns.
void GfxDevice::ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                                 const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn)
{
    // The pass's entries are written by its sort job until the fence is done.
    WaitForFence(dependsOn);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = scratches[i];
        // The job finds its device through the scratch, so this has to be set before the call.
        scratch->device = this;
        if (job != nullptr)
            job(scratch, arg);
        // Cleanup runs even when there is no job function. The scratch is not touched after it.
        scratch->ThreadedCleanup();
    }
}

void GfxDevice::SetBackBufferActive()
{
    // Without a back buffer colour surface the current render targets stay bound.
    if (m_BackBufferColor == nullptr)
        return;
    RenderTargetSetup setup = {};
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    SetRenderTargets(setup);
}

// ---- Non-virtual members ----

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        std::lock_guard<std::mutex> lock(s_DeviceMutex);
        // Tested again under the lock: a thread that saw null may have waited while another one
        // created the buffer, and must not create a second.
        if (m_DynamicVBO == nullptr)
            m_DynamicVBO = CreateDynamicVBO();
    }
    return *m_DynamicVBO;
}

VertexDeclaration* GfxDevice::GetVertexDeclarationForKind(int kind, const VertexChannelsInfo& channels)
{
    // Kinds 0 to 3 each have their own cache of recent declarations; any other value goes straight
    // to the general lookup.
    if (kind < 0 || kind >= 4)
        return GetVertexDeclaration(channels);
    return m_RecentVertexDeclarations[kind].Get(*this, channels);
}

void GfxDevice::DestroyDynamicVBO()
{
    if (m_DynamicVBO != nullptr)
        ZELKO_DELETE(m_DynamicVBO, m_MemLabel);
}

void GfxDevice::ReloadResourcesAfterContextLoss(uint32_t flags)
{
    // Only bit value 2 has an effect here, and that is an error message; the other flags are
    // ignored.
    if (flags & 2)
        ErrorString("Cannot reload shaders on this platform");
}

void GfxDevice::DrawBuffersWrapper(GfxBuffer* indexBuffer, int indexTopology, const VertexStreamSource* streams, int streamCount,
                                   const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    (void)indexTopology;
    DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
}

void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    // A non-null nextLive marks a buffer as being in the ring, so linking it a second time is
    // ignored instead of breaking the ring.
    if (buffer == nullptr || buffer->nextLive != nullptr)
        return;
    buffer->prevLive = &m_LiveBuffers;
    buffer->nextLive = m_LiveBuffers.nextLive;
    // Has to come before the head is changed, because it reaches the old first buffer through the
    // head. In an empty ring that old first is the head itself. Adding B to a ring holding A gives
    // head, B, A.
    m_LiveBuffers.nextLive->prevLive = buffer;
    m_LiveBuffers.nextLive = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || buffer->nextLive == nullptr)
        return;
    buffer->prevLive->nextLive = buffer->nextLive;
    buffer->nextLive->prevLive = buffer->prevLive;
    // Both links are cleared so that the buffer counts as not linked: a second unlink does
    // nothing, and LinkBuffer accepts the buffer again.
    buffer->prevLive = buffer->nextLive = nullptr;
}

void GfxThreadableDevice::SetShadersMainThread(const GfxShaderSet&, const ShaderPropertySheet*, const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// ---- Process-wide accessors ----

bool IsGfxDevice()
{
    return s_GfxDevice != nullptr;
}

bool IsGfxDevicePresent()
{
    return s_GfxDevice != nullptr;
}

// The pointer is followed without a test, so callers that may run without a device ask IsGfxDevice
// first. The same holds for the interface accessors below.
GfxDevice& GetGfxDevice()
{
    return *s_GfxDevice;
}

int GetGfxDeviceRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

// The narrow views of the current device: each is GetGfxDevice() as one of its interfaces.
GfxRenderStateInterface& GetGfxRenderStateInterface()
{
    return *s_GfxDevice;
}

GfxDrawInterface& GetGfxDrawInterface()
{
    return *s_GfxDevice;
}

GfxBufferInterface& GetGfxBufferInterface()
{
    return *s_GfxDevice;
}

GfxProgramInterface& GetGfxProgramInterface()
{
    return *s_GfxDevice;
}

GfxTextureInterface& GetGfxTextureInterface()
{
    return *s_GfxDevice;
}

GfxRenderTargetInterface& GetGfxRenderTargetInterface()
{
    return *s_GfxDevice;
}

GfxComputeInterface& GetGfxComputeInterface()
{
    return *s_GfxDevice;
}

GfxFrameInterface& GetGfxFrameInterface()
{
    return *s_GfxDevice;
}

GfxComputeInterface& GetRealGfxComputeInterface()
{
    return GetRealGfxDevice();
}

GfxFrameInterface& GetRealGfxFrameInterface()
{
    return GetRealGfxDevice();
}

namespace
{
// Loading gives the device a slice for its pending uploads before each integration step, and
// waits for the uploads a load queued before its objects are integrated.
const RunBeforeMain s_AsyncResourceUploadInstaller([] {
    // The hooks are installed before main, when no device exists yet, so the device is looked up
    // and tested on each call and not when the hook is set.
    SetAsyncResourceUploadHook([](int timeSliceMs, int bufferSizeMB) {
        if (IsGfxDevice())
            GetGfxDevice().AsyncResourceUpload(timeSliceMs, bufferSizeMB);
    });
    SetAsyncUploadWaitHook([](int bufferSizeMB) {
        const AsyncUploadManager* manager = AsyncUploadManager::Get();
        const AsyncUploadHandle last = manager != nullptr ? manager->GetLastQueuedHandle() : AsyncUploadHandle();
        // With nothing queued, or no device to drive the uploads, there is nothing to wait for.
        // Otherwise the wait is on the last queued request alone, and lasts while its version
        // still equals the one in the handle.
        if (last.IsNull() || !IsGfxDevice())
            return;
        // Signed and unsigned forms of one integer may alias: the wait watches the version move.
        GetGfxDevice().WaitForAsyncTextureUpload(reinterpret_cast<const volatile int*>(&last.request->version), int(last.version), bufferSizeMB);
    });
});
}

GfxDevice& GetGfxDeviceAlias()
{
    return *s_GfxDevice;
}

// Falls back to the current device when no separate real one is set, so at least one of the two
// pointers has to be valid.
GfxDevice& GetRealGfxDevice()
{
    return s_RealGfxDevice != nullptr ? *s_RealGfxDevice : *s_GfxDevice;
}

GfxDevice& GetRealGfxDeviceAlias()
{
    return GetRealGfxDevice();
}

bool IsRealGfxDevicePresent()
{
    return s_RealGfxDevice != nullptr;
}

void SetRealGfxDevice(GfxDevice* device)
{
    // A device begins owned by the render thread; an earlier device's owner is no longer its.
    if (device != s_RealGfxDevice)
        s_RealGfxDeviceOwner.store(0, std::memory_order_release);
    s_RealGfxDevice = device;
}

void SetCurrentGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
}

// Makes one device both current and real, the arrangement that DestroyGfxDevice recognises as
// direct.
void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
    SetRealGfxDevice(device);
}

void SetRenderThread(uint64_t thread)
{
    s_RenderThread = thread;
    if (s_RealGfxDevice != nullptr)
        s_RealGfxDevice->OnRenderThreadChanged(thread);
}

uint64_t GetCurrentGfxThreadID()
{
    return uint64_t(pthread_self());
}

bool IsRenderThread()
{
    return s_RenderThread == GetCurrentGfxThreadID();
}

// Passing 0 gives the device back to the render thread, as IsRealGfxDeviceThread reads it. The
// owner is recorded even when no real device is set; in that case no device is told.
void SetRealGfxDeviceThreadOwnership(uint64_t thread)
{
    s_RealGfxDeviceOwner.store(thread, std::memory_order_release);
    if (s_RealGfxDevice != nullptr)
        s_RealGfxDevice->SetOwningThread(thread);
}

// A named owner replaces the render thread and does not share with it: while another thread owns
// the device, the render thread gets false. Without a real device the answer is false for any
// thread.
bool IsRealGfxDeviceThread()
{
    if (!IsRealGfxDevicePresent())
        return false;
    const uint64_t owner = s_RealGfxDeviceOwner.load(std::memory_order_acquire);
    return owner != 0 ? owner == GetCurrentGfxThreadID() : IsRenderThread();
}

void SyncGfxDeviceAsyncJobs()
{
    if (s_GfxDevice != nullptr)
        s_GfxDevice->SyncAsyncJobs();
}

namespace
{
void DestroyDevice(GfxDevice*& device)
{
    if (device == nullptr)
        return;
    // The global pointer is cleared before the delete, so code that runs during destruction and
    // tests that pointer finds no device. The device must have been allocated under the label used
    // to delete it.
    GfxDevice* doomed = device;
    device = nullptr;
    // While the whole device still exists, so that its buffer writes end and its chunk commits.
    doomed->CompleteAllGeometryJobs();
    ZELKO_DELETE(doomed, kMemGfxDevice);
}
}

void DestroyGfxDevice()
{
    if (s_GfxDevice == nullptr)
        return;
    // Compared before DestroyDevice, which sets s_GfxDevice to null and would make the test
    // meaningless. When both pointers name one device, the real one must be cleared too or it
    // would point at freed memory.
    const bool direct = s_RealGfxDevice == s_GfxDevice;
    DestroyDevice(s_GfxDevice);
    if (direct)
    {
        s_RealGfxDevice = nullptr;
        s_RealGfxDeviceOwner.store(0, std::memory_order_release);
    }
    // The shared tables are cleared after the device, whose destruction may still use them. The
    // registry hook is optional and is called only when it was set.
    GetResourceIDMap().ClearResourceIDMap();
    if (void (*destroyRegistry)() = GetGfxDeviceResourceHooks().destroyRenderTextureRegistry)
        destroyRegistry();
    DestroyGpuFencePool();
}

void DestroyRealGfxDevice()
{
    // When the real device is also the current one, that pointer is dropped first so that it does
    // not outlive the object.
    if (s_RealGfxDevice == s_GfxDevice)
        s_GfxDevice = nullptr;
    DestroyDevice(s_RealGfxDevice);
    s_RealGfxDeviceOwner.store(0, std::memory_order_release);
}

// Turns a mask of feature bits into a shader level in two passes. First, complete sets of bits
// choose an index into kLevels; then single bits can raise that index, even when the sets they
// belong to are incomplete. Mask 0x1 gives index 0 and level 20; mask 0x21 gives index 1 and level
// 25.
int GetGraphicsShaderLevel(uint32_t mask)
{
    static const int kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    auto all = [mask](uint32_t bits) { return (mask & bits) == bits; };
    auto bit = [mask](int n) { return (mask & (1u << n)) != 0; };
    // -1 records that not even bit 0 is present; the tests below may still raise it.
    int level = bit(0) ? 0 : -1;
    if (all(0x21))
        level = 1;
    if (all(0xE3))
        level = 2;
    if (all(0xEEB))
        level = 3;
    if (all(0x1EEB))
        level = 4;
    if (all(0x13DEEB))
        level = 7;
    if (level <= 3 && all(0x10CEEB))
        level = 5;
    if (level <= 6)
    {
        if (all(0x131EEB))
            level = 6;
        if (level <= 6)
        {
            // Bits 14 and 17 together give the top level whatever the other bits are.
            if (bit(14) && bit(17))
                level = 7;
            else
            {
                // From here each test only raises the index. Mask 0x29 has bits 0, 3 and 5: the
                // sets give 1, bit 3 lifts it to 2, and the result is 30. Mask 0x421 has bit 10
                // instead, which lifts 1 to 3 and gives 35.
                if (bit(3) && level < 2)
                    level = 2;
                if ((mask & 0xC00) != 0 && level < 3)
                    level = 3;
                if (bit(12) && level < 4)
                    level = 4;
                if (level < 5)
                {
                    if (bit(14))
                        level = bit(17) ? 6 : 5;
                    else if (bit(20))
                    {
                        level = 5;
                        if (level < 6 && bit(17))
                            level = 6;
                    }
                }
                if (level == 5 && bit(17))
                    level = 6;
                // Bit 18 alone is enough for the top level, so mask 0x40000 gives 50.
                if (bit(18) && level <= 6)
                    level = 7;
            }
        }
    }
    // A mask that matched nothing gets index 2, so mask 0 returns 30, which is more than the 20
    // returned for bit 0 alone.
    if (level == -1)
        level = 2;
    return kLevels[level];
}

// Binds nothing here; it only notes the pass's shader while draw tracing is on.
void GfxDevice::BindPassForDraw(const GfxBoundPass& pass)
{
    if (IsDrawTraceOn())
        NoteDrawTraceShader(pass.shader);
}
