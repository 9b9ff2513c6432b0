// The OpenGL ES device as the single-pass stereo support's implementation: eye viewports and
// scissors through the current framebuffer manager, eye constants in the state record's
// constant-buffer list, and the per-range draw loop.
#include <algorithm>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

// Stereo constants live in slots, and each slot remembers the index of one entry in the state
// record's list. CreateStereoConstantBuffer must fill a slot before any upload to it; the
// whole-buffer, matrix and vector uploads then all pass through WriteStereoConstants, which turns
// the slot into that index. DeclareStereoConstantBuffers links the left, right and shared entries
// by key, and SetActiveEye applies the list for one eye. Viewport and scissor calls go straight to
// the framebuffer manager.
void GfxDeviceGLES::ApplyViewport(const GfxDisplayRect& rect)
{
    GetFramebuffers().SetViewport(rect);
}

void GfxDeviceGLES::ApplyScissorEnable()
{
    if (!m_ScissorEnabled)
        m_ScissorEnabled = true;
}

void GfxDeviceGLES::ApplyScissorRect(const GfxDisplayRect& rect)
{
    GetFramebuffers().SetScissor(rect);
}

void GfxDeviceGLES::SetActiveEye(int eye, bool switching)
{
    m_StateRecord->constantBuffers.Apply(eye, switching);
}

void GfxDeviceGLES::CreateStereoConstantBuffer(int slot, int nameID, int size, const void* data)
{
    ZELKO_FAIL_IF_VOID(slot < 0 || slot >= kStereoConstantBufferSlots || size <= 0,
                       "OpenGL: stereo constant buffer slot %d of %d bytes refused", slot, size);
    const uint64_t key = GLESConstantBufferList::MakeKey(uint32_t(nameID), uint32_t(size));
    // Entries are found by name ID and size together, so the same ID with another size is a
    // different entry.
    m_StereoConstantBufferIndices[slot] = m_StateRecord->constantBuffers.GetOrCreate(key, data, uint32_t(size));
}

bool GfxDeviceGLES::WriteStereoConstants(int slot, int byteOffset, const void* bytes, int size)
{
    // A negative index means the slot has no entry; the write is then logged and refused with
    // false.
    const int index = GetStereoConstantBufferIndex(slot);
    ZELKO_FAIL_IF(index < 0 || bytes == nullptr || byteOffset < 0, false, "OpenGL: stereo constant write into slot %d at offset %d refused",
                  slot, byteOffset);
    // SetData holds the write within the entry and marks it dirty only when bytes change.
    return m_StateRecord->constantBuffers.SetData(index, uint32_t(byteOffset), bytes, uint32_t(size));
}

void GfxDeviceGLES::UploadStereoConstantBuffer(int slot, const void* data)
{
    WriteStereoConstants(slot, 0, data, kStereoImageBytes);
}

void GfxDeviceGLES::UploadStereoMatrix(int slot, int byteOffset, const float* matrix)
{
    // 64 bytes: a matrix at offset 64 covers bytes 64 to 127.
    WriteStereoConstants(slot, byteOffset, matrix, 16 * sizeof(float));
}

void GfxDeviceGLES::UploadStereoVector(int slot, int byteOffset, const float* vector)
{
    WriteStereoConstants(slot, byteOffset, vector, 4 * sizeof(float));
}

void GfxDeviceGLES::DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size)
{
    ZELKO_FAIL_IF_VOID(size <= 0, "OpenGL: stereo constant buffers of %d bytes refused", size);
    // The size must equal the one given to CreateStereoConstantBuffer, or these keys name other
    // entries.
    auto key = [size](int id) { return GLESConstantBufferList::MakeKey(uint32_t(id), uint32_t(size)); };
    m_StateRecord->constantBuffers.LinkVariants(key(leftID), key(rightID), key(sharedID));
}

