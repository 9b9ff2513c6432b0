// The API layer's GL buffer operations.
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Creates, fills, maps, copies, clears and deletes GL buffers while keeping m_Buffers, the shadow
// of what is bound, in step with GL. Apart from copying and deleting, an operation binds through
// BindBuffer, works on the target that call returns and ends in UnbindAfterBufferOperation, which
// empties the target where the capabilities ask for it. The returned target has to be used because
// the capabilities can redirect the bind away from the caller's bindingIndex. Deleting takes the
// name out of the shadows first, since GL may give the same number to a later buffer.
void GLESApiLayer::UnbindAfterBufferOperation(int bindingIndex, GLenum target)
{
    const GraphicsCapsGLES& caps = GraphicsCaps::Instance().gles;
    if (!caps.unbindBufferAfterOperation)
        return;
    // The same choice as in BindBuffer, so the shadow cleared is the one it set. Indexed kinds,
    // from kGLESBufferUniform up, have no shadow for their plain target and get just the GL call.
    const int index = caps.buffersUseUploadTarget ? int(caps.uploadBufferTarget) : bindingIndex;
    if (index >= 0 && index < kGLESBufferUniform)
        m_Buffers[index] = 0;
    gl.glBindBuffer(target, 0);
}

GLuint GLESApiLayer::CreateBuffer(int bindingIndex, uint64_t size, const void* data, GLenum usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    const GLenum target = BindBuffer(name, bindingIndex);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    UnbindAfterBufferOperation(bindingIndex, target);
    return name;
}

void GLESApiLayer::RespecifyBuffer(GLuint name, int bindingIndex, uint64_t size, const void* data, GLenum usage)
{
    const GLenum target = BindBuffer(name, bindingIndex);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    UnbindAfterBufferOperation(bindingIndex, target);
}

void GLESApiLayer::UploadBufferSubData(GLuint name, int bindingIndex, uint64_t offset, uint64_t size, const void* data)
{
    const GLenum target = BindBuffer(name, bindingIndex);
    gl.glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    UnbindAfterBufferOperation(bindingIndex, target);
}

void* GLESApiLayer::MapBuffer(GLuint name, int bindingIndex, uint64_t offset, uint64_t length, GLbitfield access)
{
    const GLenum target = BindBuffer(name, bindingIndex);
    void* pointer = gl.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length), access);
    // A mapping belongs to the buffer object and not to the binding, so the pointer outlives this
    // unbind. UnmapBuffer and FlushMappedBuffer bind the name again to reach it.
    UnbindAfterBufferOperation(bindingIndex, target);
    return pointer;
}

void GLESApiLayer::UnmapBuffer(GLuint name, int bindingIndex)
{
    const GLenum target = BindBuffer(name, bindingIndex);
    gl.glUnmapBuffer(target);
    UnbindAfterBufferOperation(bindingIndex, target);
}

void GLESApiLayer::FlushMappedBuffer(GLuint name, int bindingIndex, uint64_t offset, uint64_t length)
{
    const GLenum target = BindBuffer(name, bindingIndex);
    // The offset counts from the start of the mapped range, not of the buffer: after mapping at
    // 256, an offset of 16 flushes from byte 272.
    gl.glFlushMappedBufferRange(target, GLintptr(offset), GLsizeiptr(length));
    UnbindAfterBufferOperation(bindingIndex, target);
}

void GLESApiLayer::CopyBuffer(GLuint source, GLuint destination, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    const GLenum destinationTarget = BindBuffer(destination, kGLESBufferCopyWrite);
    // Bound directly because BindBuffer may redirect to the upload target, and the copy reads from
    // GL_COPY_READ_BUFFER.
    if (!m_StateCacheValid || m_Buffers[kGLESBufferCopyRead] != source)
    {
        m_Buffers[kGLESBufferCopyRead] = source;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, destinationTarget, GLintptr(sourceOffset), GLintptr(destinationOffset),
                           GLsizeiptr(size));
}

void GLESApiLayer::ClearBuffer(GLuint name, int bindingIndex, uint64_t offset, uint64_t size)
{
    const GLenum target = BindBuffer(name, bindingIndex);
    // The whole range is overwritten, so invalidating it lets the driver drop the old bytes
    // instead of keeping them. A null mapping skips both the fill and the unmap.
    if (void* pointer = gl.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT))
    {
        memset(pointer, 0, size_t(size));
        gl.glUnmapBuffer(target);
    }
    UnbindAfterBufferOperation(bindingIndex, target);
}

void GLESApiLayer::DeleteBuffer(GLuint& name)
{
    // Zero and all ones both mean no buffer; the last line stores all ones, so a repeated call
    // returns here.
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GraphicsCapsGLES& gles = caps.gles;
    auto unbind = [&](int shadow, GLenum target) {
        if (m_Buffers[shadow] != name)
            return;
        m_Buffers[shadow] = 0;
        gl.glBindBuffer(target, 0);
    };
    unbind(kGLESBufferArray, GL_ARRAY_BUFFER);
    // GL drops the bound vertex array's attribute sources that read from the buffer; a new buffer
    // given the same name must not find them in the shadow as if they still pointed at it.
    for (VertexAttributeRecord& attribute : m_VertexAttributes)
        if (uint32_t(attribute.packed) == name && attribute.stride != 0xFFFFFFFFu)
        {
            // A stride of all ones marks an empty record, as in DisableVertexAttribute, so the
            // next SetVertexAttribute on this index sees a difference and sends its pointer again.
            attribute = VertexAttributeRecord{0, 0xFFFFFFFFu, 0};
            ++m_VertexInputStamp;
        }
    if (m_Buffers[kGLESBufferElementArray] == name)
    {
        unbind(kGLESBufferElementArray, GL_ELEMENT_ARRAY_BUFFER);
        if (m_WorldMatrixChanged != nullptr)
            *m_WorldMatrixChanged = 1;
    }
    if (gles.hasCopyBuffer)
    {
        unbind(kGLESBufferCopyRead, GL_COPY_READ_BUFFER);
        unbind(kGLESBufferCopyWrite, GL_COPY_WRITE_BUFFER);
    }
    if ((caps.shaderCapsFlags & 0x4000u) != 0)
        unbind(kGLESBufferDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER);
    if (gles.hasDrawIndirect)
        unbind(kGLESBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER);
    auto unbindIndexed = [&](int first, int count, GLenum target) {
        for (int i = 0; i < count; ++i)
            if (m_Buffers[first + i] == name)
            {
                m_Buffers[first + i] = 0;
                gl.glBindBufferBase(target, GLuint(i), 0);
            }
    };
    unbindIndexed(kGLESFirstUniformBufferShadow, kGLESUniformBufferBindings, GL_UNIFORM_BUFFER);
    unbindIndexed(kGLESFirstTransformFeedbackShadow, kGLESTransformFeedbackBufferBindings, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(kGLESFirstShaderStorageShadow, kGLESShaderStorageBufferBindings, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(kGLESFirstAtomicCounterShadow, kGLESAtomicCounterBufferBindings, GL_ATOMIC_COUNTER_BUFFER);
    gl.glDeleteBuffers(1, &name);
    name = 0xFFFFFFFFu;
}
