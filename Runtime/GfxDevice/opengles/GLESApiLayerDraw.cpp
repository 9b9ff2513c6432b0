// The API layer's draw, clear and dispatch calls: each picks its entry point from the capabilities.
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Turns draw, dispatch and clear requests into GL calls, choosing the entry point from the
// capabilities and the arguments. A topology becomes a GL primitive through a table, with entry 0
// standing in for a value out of range, unless the current program has tessellation and the caller
// has not passed indirect, when it becomes GL_PATCHES. Draws and clears need the pending scissor
// test applied before they reach GL, while dispatches do not use it. Indirect calls first put
// their argument buffer on its binding point, skipping the bind when a valid shadow already shows
// it there.
GLenum GLESApiLayer::PrimitiveMode(int topology, bool indirect) const
{
    if (!indirect && m_ProgramHasTessellation)
        return GL_PATCHES;
    Assert(topology >= 0 && topology < 6);
    return kGLESPrimitiveTopology[topology >= 0 && topology < 6 ? topology : 0];
}

void GLESApiLayer::Dispatch(GLuint x, GLuint y, GLuint z)
{
    gl.glDispatchCompute(x, y, z);
}

void GLESApiLayer::DispatchIndirect(GLuint buffer, GLintptr offset)
{
    // glDispatchComputeIndirect reads its group counts from the buffer on this binding point, so
    // the bind goes straight there; BindBuffer could redirect it to the upload target.
    if (!m_StateCacheValid || m_Buffers[kGLESBufferDispatchIndirect] != buffer)
    {
        m_Buffers[kGLESBufferDispatchIndirect] = buffer;
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    }
    gl.glDispatchComputeIndirect(offset);
}

namespace
{
// The trace's line of a draw given to GL, with the device's viewport and scissor.
void TraceGLESDraw(int topology, GLsizei count, int indexBytes, GLsizei instances)
{
    const GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    if (device == nullptr)
        return;
    const GfxDisplayRect scissor = device->GetScissorRect();
    TraceDraw(DrawTracePrimitiveOfTopology(topology), uint32_t(count), indexBytes, uint32_t(instances), device->GetViewport(),
              device->IsScissorEnabled() ? &scissor : nullptr);
}

inline void IssueDrawArrays(const GLESApiLayer& layer, int topology, GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    if (IsDrawTraceOn())
        TraceGLESDraw(topology, count, 0, instances);
    // Instance counts of 0 and 1 both take the plain call and draw once.
    if (instances > 1 && GraphicsCaps::Instance().hasInstancing)
        layer.gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        layer.gl.glDrawArrays(mode, first, count);
}
}

// The draw is made here, not by asking DrawArrays again: without a valid shadow the test stays
// pending after it is given to GL.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::noinline]] void GLESApiLayer::ApplyScissorTestAndDrawArrays(int topology, GLint first, GLsizei count, GLsizei instances)
{
    ApplyScissorTest();
    IssueDrawArrays(*this, topology, PrimitiveMode(topology, false), first, count, instances);
}

void GLESApiLayer::DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances)
{
    if (IsScissorTestPending())
        return ApplyScissorTestAndDrawArrays(topology, first, count, instances);
    IssueDrawArrays(*this, topology, PrimitiveMode(topology, false), first, count, instances);
}

void GLESApiLayer::DrawElements(int topology, uintptr_t offset, GLsizei count, GLint baseVertex, GLsizei instances, int indexSize)
{
    ApplyScissorTest();
    DrawElements(GraphicsCaps::Instance(), topology, offset, count, baseVertex, instances, indexSize);
}

// Does not apply the pending scissor test, so the caller must have done that, as the DrawElements
// overload without caps does. An index size of 4 means 32-bit indices and any other size is
// treated as 16-bit.
void GLESApiLayer::DrawElementsGeneral(const GraphicsCaps& caps, int topology, uintptr_t offset, GLsizei count, GLint baseVertex,
                                       GLsizei instances, int indexSize)
{
    if (indexSize == 4 && !caps.has32BitIndices)
    {
        DebugStringToFile("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call", __FILE__, __LINE__,
                          kScriptingWarning);
        return;
    }
    if (IsDrawTraceOn())
        TraceGLESDraw(topology, count, indexSize == 4 ? 4 : 2, instances);
    const GLenum mode = PrimitiveMode(topology, false);
    const GLenum type = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // With an element array buffer bound, GL takes this pointer argument as a byte offset into it:
    // starting at 16-bit index 300 means an offset of 600.
    const void* indices = reinterpret_cast<const void*>(offset);
    const bool instanced = instances > 1 && caps.hasInstancing;
    if (baseVertex != 0 && caps.gles.hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, type, indices, baseVertex);
        return;
    }
    if (instanced)
        gl.glDrawElementsInstanced(mode, count, type, indices, instances);
    else
        gl.glDrawElements(mode, count, type, indices);
}

void GLESApiLayer::DrawWithTransformFeedback(int topology, GLsizei count)
{
    ApplyScissorTest();
    // Passing true skips the patch test, because glBeginTransformFeedback takes the kind of
    // primitive being captured and does not accept GL_PATCHES. The draw inside still asks with
    // false, so a program with tessellation is given patches.
    const GLenum primitive = PrimitiveMode(topology, true);
    gl.glBeginTransformFeedback(primitive);
    gl.glDrawArrays(PrimitiveMode(topology, false), 0, count);
    gl.glEndTransformFeedback();
}

void GLESApiLayer::DrawArraysIndirect(int topology, GLuint buffer, uintptr_t offset)
{
    if (!m_StateCacheValid || m_Buffers[kGLESBufferDrawIndirect] != buffer)
    {
        m_Buffers[kGLESBufferDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    // The scissor test and the argument buffer are separate GL state, so their order is free, but
    // both must be set before the draw.
    ApplyScissorTest();
    gl.glDrawArraysIndirect(PrimitiveMode(topology, true), reinterpret_cast<const void*>(offset));
}

void GLESApiLayer::DrawElementsIndirect(int topology, GLuint buffer, uintptr_t offset, int indexSize)
{
    if (!m_StateCacheValid || m_Buffers[kGLESBufferDrawIndirect] != buffer)
    {
        m_Buffers[kGLESBufferDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    ApplyScissorTest();
    gl.glDrawElementsIndirect(PrimitiveMode(topology, true), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(offset));
}

void GLESApiLayer::Clear(GLbitfield bits, const float color[4], bool alphaOnly, int stencil, float depth)
{
    // Returns before the scissor test is applied, so an empty clear leaves a pending test pending.
    if (bits == 0)
        return;
    ApplyScissorTest();
    // glClear obeys the colour mask, so masking red, green and blue keeps them while alpha is
    // cleared. Afterwards all four channels are switched on, the same mask ResetState sets, and
    // not whatever mask was there before.
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // The colour array is read only for a colour clear.
    if ((bits & GL_COLOR_BUFFER_BIT) != 0)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if ((bits & GL_DEPTH_BUFFER_BIT) != 0)
    {
        if (GraphicsCaps::Instance().gles.hasClearDepthf)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if ((bits & GL_STENCIL_BUFFER_BIT) != 0)
        gl.glClearStencil(stencil);
    gl.glClear(bits);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
