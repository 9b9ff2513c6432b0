// The GL state shadow of the API layer: setters that skip what GL already has, and the full reset.
#include <algorithm>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESRenderStateRecords.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Desktop values the ES headers name only with suffixes, or not at all.
constexpr GLenum kGLFramebufferSRGB = 0x8DB9;
constexpr GLenum kGLLineSmooth = 0x0B20;
constexpr GLenum kGLMultisample = 0x809D;
constexpr GLenum kGLPolygonOffsetLine = 0x2A02;
constexpr GLenum kGLTextureCubeMapSeamless = 0x884F;
constexpr GLenum kGLProgramPointSize = 0x8642;
constexpr GLenum kGLDepthClamp = 0x864F;
constexpr GLenum kGLLine = 0x1B01;
constexpr GLenum kGLFill = 0x1B02;
constexpr GLenum kGLClipDistance0 = 0x3000;

// Indexed directly by GLESCapability, so the order must follow that enum; each position is also
// the capability's bit in m_EnableBits.
const GLenum kCapabilityEnums[kGLESCapabilityCount] = {
    GL_BLEND,        GL_CULL_FACE,           GL_DEBUG_OUTPUT,           GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST,
    GL_DITHER,       kGLFramebufferSRGB,     kGLLineSmooth,             kGLMultisample,              GL_POLYGON_OFFSET_FILL,
    kGLPolygonOffsetLine, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST,   GL_STENCIL_TEST,
    kGLTextureCubeMapSeamless, kGLProgramPointSize, kGLDepthClamp,
};

// The GL target of a buffer-binding index.
const GLenum kBufferTargets[10] = {
    GL_ELEMENT_ARRAY_BUFFER,  GL_ARRAY_BUFFER,   GL_COPY_WRITE_BUFFER,         GL_COPY_READ_BUFFER,   GL_DISPATCH_INDIRECT_BUFFER,
    GL_DRAW_INDIRECT_BUFFER,  GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER,
};

// Stands for an unknown value in a shadow. No real name or setting is expected to equal it, so the
// next setter finds a difference and calls GL.
constexpr GLuint kNoStateName = 0xFFFFFFFFu;

bool HasCompute(const GraphicsCaps& caps)
{
    // DeleteBuffer tests the same bit before it touches the dispatch-indirect binding.
    return (caps.shaderCapsFlags & 0x4000u) != 0;
}
}

// Serves framebuffers as well as vertex arrays, since GL shares neither between contexts. Zero
// passes through whatever its context. A name from the current context is returned as it is, and
// one from another context becomes all ones: {5, A} while B is current gives 0xFFFFFFFF, so object
// 5 of B is not touched.
GLuint GLESApiLayer::ContextNameForGL(GLESContextBoundName vertexArray) const
{
    return vertexArray.name != 0 && vertexArray.context != m_ContextHandle ? kNoStateName : vertexArray.name;
}

void GLESApiLayer::UseProgram(GLuint program, bool hasTessellation)
{
    // A repeated program returns before the tessellation flag is stored, so a program must be
    // passed with the same flag each time. PrimitiveMode reads that flag to decide on patches.
    if (m_StateCacheValid && program == m_Program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    gl.glUseProgram(program);
}

void GLESApiLayer::BindFramebuffer(int which, GLESContextBoundName framebuffer)
{
    const int slot = which == 1 ? 1 : 0;
    const GLESContextBoundName& shadow = m_Framebuffers[slot];
    // Framebuffer 0 is the same in every context, and the cache flag is not consulted here.
    if ((framebuffer.name == 0 && shadow.name == 0) || framebuffer == shadow)
        return;
    // A translation that gives GL_FRAMEBUFFER means the bind sets drawing and reading together, so
    // both slots must record it. Otherwise the other slot would go on showing a framebuffer that
    // GL has replaced.
    const GLenum target = m_Translation->GetFramebufferTarget(slot);
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        m_Framebuffers[slot] = framebuffer;
    gl.glBindFramebuffer(target, ContextNameForGL(framebuffer));
}

void GLESApiLayer::SetCapability(GLESCapability capability, bool on)
{
    Assert(capability >= 0 && capability < kGLESCapabilityCount);
    const uint32_t bit = 1u << capability;
    // While the cache is invalid the bit is not trusted and GL is called even for a setting that
    // looks unchanged; ResetState depends on this. Capability 4, for example, is bit 0x10 and
    // GL_DEPTH_TEST.
    if (m_StateCacheValid && ((m_EnableBits & bit) != 0) == on)
        return;
    if (on)
    {
        m_EnableBits |= bit;
        gl.glEnable(kCapabilityEnums[capability]);
    }
    else
    {
        m_EnableBits &= ~bit;
        gl.glDisable(kCapabilityEnums[capability]);
    }
    // Follows the change to m_EnableBits, as in ResetState; an early return above changes nothing
    // and needs no note.
    NoteScissorTest();
}

void GLESApiLayer::Enable(GLESCapability capability)
{
    SetCapability(capability, true);
}

void GLESApiLayer::Disable(GLESCapability capability)
{
    SetCapability(capability, false);
}

void GLESApiLayer::ActiveTexture(int unit)
{
    Assert(unit >= 0 && unit < kGLESMaxTextureUnits);
    if (m_StateCacheValid && uint32_t(unit) == m_ActiveTextureUnit)
        return;
    m_ActiveTextureUnit = uint32_t(unit);
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void GLESApiLayer::BindTexture(int unit, GLuint name, GLenum target)
{
    Assert(unit >= 0 && unit < kGLESMaxTextureUnits);
    if (unit < 0 || unit >= kGLESMaxTextureUnits)
        return;
    // The texture alone is not enough for this shortcut. The unit must also be active on return,
    // because GL's texture calls work on the active unit.
    if (m_StateCacheValid && uint32_t(unit) == m_ActiveTextureUnit && m_TextureNames[unit] == name)
        return;
    ActiveTexture(unit);
    // The unit had to be switched, but its texture was already right. The target is not compared,
    // as a texture name keeps the target of its first bind.
    if (m_StateCacheValid && m_TextureNames[unit] == name)
        return;
    gl.glBindTexture(target, name);
    m_TextureNames[unit] = name;
    // Kept so that ForgetTexture can later unbind the texture from the target it was bound to.
    m_TextureUnitTargets[unit] = target;
}

void GLESApiLayer::BindTextureOnActiveUnit(GLuint name, GLenum target)
{
    const uint32_t unit = m_ActiveTextureUnit;
    if (unit >= uint32_t(kGLESMaxTextureUnits))
    {
        // No unit is known to be active (right after a reset): unit 0 is made active first.
        BindTexture(0, name, target);
        return;
    }
    if (m_StateCacheValid && m_TextureNames[unit] == name)
        return;
    gl.glBindTexture(target, name);
    m_TextureNames[unit] = name;
    m_TextureUnitTargets[unit] = target;
}

// Gives what the shadow holds without asking GL; a unit out of range reads as zero, the same as
// nothing bound.
GLuint GLESApiLayer::GetBoundTexture(int unit) const
{
    return unit >= 0 && unit < kGLESMaxTextureUnits ? m_TextureNames[unit] : 0;
}

// Puts zero on each unit that shows this texture. Without this, a new texture given the same
// number would match the shadow and BindTexture would skip its bind.
void GLESApiLayer::ForgetTexture(GLuint name)
{
    const uint32_t previous = m_ActiveTextureUnit;
    const int units = std::min(GraphicsCaps::Instance().maxTextureUnits, kGLESMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
        if (m_TextureNames[unit] == name)
            BindTexture(unit, 0, m_TextureUnitTargets[unit]);
    // BindTexture moves the active unit, so the earlier one is made active again. Nothing is
    // restored when no unit was known to be active, as right after m_ActiveTextureUnit is reset to
    // all ones.
    if (previous < uint32_t(kGLESMaxTextureUnits) && (previous != m_ActiveTextureUnit || !m_StateCacheValid))
    {
        m_ActiveTextureUnit = previous;
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + previous));
    }
}

void GLESApiLayer::BindSampler(int unit, GLuint sampler)
{
    Assert(unit >= 0 && unit < kGLESMaxTextureUnits);
    if (unit < 0 || unit >= kGLESMaxTextureUnits)
        return;
    // Samplers are bound by unit number, so unlike textures this leaves the active unit alone.
    if (m_StateCacheValid && m_Samplers[unit] == sampler)
        return;
    m_Samplers[unit] = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}

// Returns the target that was really used, and callers must pass that to the GL calls that follow.
// With buffersUseUploadTarget set and uploadBufferTarget at 2, a request for any kind is bound to
// GL_COPY_WRITE_BUFFER, and shadow 2 is the one updated.
GLenum GLESApiLayer::BindBuffer(GLuint name, int bindingIndex)
{
    const GraphicsCapsGLES& caps = GraphicsCaps::Instance().gles;
    int index = caps.buffersUseUploadTarget ? int(caps.uploadBufferTarget) : bindingIndex;
    Assert(index >= 0 && index < 10);
    if (index < 0 || index >= 10)
        index = kGLESBufferArray;
    const GLenum target = kBufferTargets[index];
    // Indices 6-9 stand for their first indexed binding's shadow; GL binds the plain target.
    const int shadow = index < kGLESBufferUniform ? index
                       : index == kGLESBufferUniform         ? kGLESFirstUniformBufferShadow
                       : index == kGLESBufferTransformFeedback ? kGLESFirstTransformFeedbackShadow
                       : index == kGLESBufferShaderStorage   ? kGLESFirstShaderStorageShadow
                                                             : kGLESFirstAtomicCounterShadow;
    // With no shadow for the plain target, this bind goes to GL each time, even when the name is
    // unchanged.
    if (index >= kGLESBufferUniform)
    {
        // Binding a plain indexed target leaves the indexed bindings as they are.
        gl.glBindBuffer(target, name);
        return target;
    }
    if (m_StateCacheValid && m_Buffers[shadow] == name)
        return target;
    m_Buffers[shadow] = name;
    gl.glBindBuffer(target, name);
    // A changed element array binding is announced through this flag, here and in DeleteBuffer;
    // the pointer may be null, and then nobody is told.
    if (index == kGLESBufferElementArray && m_WorldMatrixChanged != nullptr)
        *m_WorldMatrixChanged = 1;
    return target;
}

// Takes a position in m_Buffers, where the indexed kinds have one entry per binding, and not the
// bindingIndex that BindBuffer takes.
GLuint GLESApiLayer::GetBoundBuffer(int shadowIndex) const
{
    return shadowIndex >= 0 && shadowIndex < kGLESBufferShadowCount ? m_Buffers[shadowIndex] : 0;
}

bool GLESApiLayer::BindIndexedBuffer(GLenum target, int firstShadow, int count, int index, GLuint name, const char* kind)
{
    // The indices come from program reflection, so a driver with more bindings than the shadow
    // holds can ask for one the shadow has no entry for.
    ZELKO_FAIL_IF(index < 0 || index >= count, false,
                  "OpenGL: %s buffer binding %d is outside the %d the device tracks; the buffer is not bound", kind, index, count);
    GLuint& shadow = m_Buffers[firstShadow + index];
    // True means that the binding holds the buffer, whether or not a GL call was needed.
    // glBindBufferBase also changes the plain binding of the target, which does no harm here
    // because BindBuffer keeps no shadow for it.
    if (m_StateCacheValid && shadow == name)
        return true;
    shadow = name;
    gl.glBindBufferBase(target, GLuint(index), name);
    return true;
}

bool GLESApiLayer::BindUniformBuffer(int index, GLuint name)
{
    return BindIndexedBuffer(GL_UNIFORM_BUFFER, kGLESFirstUniformBufferShadow, kGLESUniformBufferBindings, index, name, "uniform");
}

bool GLESApiLayer::BindTransformFeedbackBuffer(int index, GLuint name)
{
    return BindIndexedBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, kGLESFirstTransformFeedbackShadow, kGLESTransformFeedbackBufferBindings,
                             index, name, "transform-feedback");
}

bool GLESApiLayer::BindShaderStorageBuffer(int index, GLuint name)
{
    return BindIndexedBuffer(GL_SHADER_STORAGE_BUFFER, kGLESFirstShaderStorageShadow, kGLESShaderStorageBufferBindings, index, name,
                             "shader-storage");
}

bool GLESApiLayer::BindAtomicCounterBuffer(int index, GLuint name)
{
    return BindIndexedBuffer(GL_ATOMIC_COUNTER_BUFFER, kGLESFirstAtomicCounterShadow, kGLESAtomicCounterBufferBindings, index, name,
                             "atomic-counter");
}

void GLESApiLayer::BindVertexArray(GLESContextBoundName vertexArray)
{
    // Vertex array 0 counts as equal in any context, while other names must match in both number
    // and context.
    if (m_StateCacheValid && ((vertexArray.name == 0 && m_VertexArray.name == 0) || vertexArray == m_VertexArray))
        return;
    m_VertexArray = vertexArray;
    ++m_VertexInputStamp;
    gl.glBindVertexArray(ContextNameForGL(vertexArray));
}

GLESContextBoundName GLESApiLayer::GenerateVertexArray()
{
    GLuint name = 0;
    // This only reserves the name. The object comes into being at its first bind, so IsVertexArray
    // answers false until then.
    gl.glGenVertexArrays(1, &name);
    return GLESContextBoundName{name, m_ContextHandle};
}

bool GLESApiLayer::IsVertexArray(GLESContextBoundName vertexArray)
{
    return gl.glIsVertexArray(ContextNameForGL(vertexArray)) == GL_TRUE;
}

// A nonzero stride makes the attribute an array read from the buffer, and a stride of zero makes
// it one constant value for all vertices. The enable bit and the record are compared separately,
// so GL may get either change without the other.
void GLESApiLayer::SetVertexAttribute(int index, GLuint buffer, int vertexFormat, int componentCount, uint32_t stride, uint64_t offset)
{
    Assert(index >= 0 && index < kGLESMaxVertexAttributes);
    if (index < 0 || index >= kGLESMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << index;
    if (stride != 0)
    {
        if (!m_StateCacheValid || (m_EnabledVertexAttributes & bit) == 0)
        {
            m_EnabledVertexAttributes |= bit;
            ++m_VertexInputStamp;
            gl.glEnableVertexAttribArray(GLuint(index));
        }
    }
    else
        DisableVertexAttribute(index);

    // The first field packs the buffer in its low 32 bits, the format in the next 16 and the
    // component count in the 8 above: buffer 7, format 2 and 3 components give 0x0003000200000007.
    // DeleteBuffer finds the buffer again from the low 32 bits.
    const VertexAttributeRecord record = {
        uint64_t(buffer) | (uint64_t(uint16_t(vertexFormat)) << 32) | (uint64_t(uint8_t(componentCount)) << 48), stride, offset};
    if (m_StateCacheValid && m_VertexAttributes[index] == record)
        return;
    m_VertexAttributes[index] = record;
    ++m_VertexInputStamp;
    // GL stores the buffer bound to GL_ARRAY_BUFFER into the attribute when the pointer call is
    // made, so the bind has to come first.
    BindBuffer(buffer, kGLESBufferArray);
    if (stride != 0)
    {
        const GLESVertexFormatRecord& format = m_Translation->GetVertexFormat(vertexFormat);
        const void* pointer = reinterpret_cast<const void*>(uintptr_t(offset));
        if ((format.flags & GLESTranslationTables::kVertexFlagInteger) != 0)
            gl.glVertexAttribIPointer(GLuint(index), componentCount, format.type, GLsizei(stride), pointer);
        else
            gl.glVertexAttribPointer(GLuint(index), componentCount, format.type,
                                     (format.flags & GLESTranslationTables::kVertexFlagNormalized) != 0 ? GL_TRUE : GL_FALSE,
                                     GLsizei(stride), pointer);
        return;
    }
    // A constant attribute: the format is a sign flag and the offset a channel code.
    GLfloat value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A nonzero format gives (0,0,1,0) for offset 0, (1,0,0,1) for 4, four ones for 8 and zeros
    // for anything else. Format 0 gives (0,0,-1,0) for offset 0 and (1,0,0,-1) for the rest.
    if (vertexFormat != 0)
    {
        if (offset == 0)
            value[2] = 1.0f;
        else if (offset == 4)
            value[0] = value[3] = 1.0f;
        else if (offset == 8)
            value[0] = value[1] = value[2] = value[3] = 1.0f;
    }
    else if (offset == 0)
        value[2] = -1.0f;
    else
    {
        value[0] = 1.0f;
        value[3] = -1.0f;
    }
    gl.glVertexAttrib4fv(GLuint(index), value);
}

void GLESApiLayer::DisableVertexAttribute(int index)
{
    Assert(index >= 0 && index < kGLESMaxVertexAttributes);
    if (index < 0 || index >= kGLESMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << index;
    if (m_StateCacheValid && (m_EnabledVertexAttributes & bit) == 0)
        return;
    m_EnabledVertexAttributes &= ~bit;
    // The record is emptied along with the enable bit, so setting the same array again later does
    // not match and its pointer is sent anew.
    m_VertexAttributes[index] = VertexAttributeRecord{0, 0xFFFFFFFFu, 0};
    ++m_VertexInputStamp;
    gl.glDisableVertexAttribArray(GLuint(index));
}

void GLESApiLayer::SetPatchVertices(int count)
{
    // ResetState leaves this shadow unknown without calling GL, so the first count after a reset
    // is sent.
    if (m_StateCacheValid && m_PatchVertices == uint32_t(count))
        return;
    m_PatchVertices = uint32_t(count);
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void GLESApiLayer::SetStencilState(const GLESStencilRecord* stencil, uint32_t reference)
{
    // Records are interned, so the address says it all; the cache flag is not consulted here.
    if (stencil == m_Stencil && reference == m_StencilReference)
        return;
    m_Stencil = stencil;
    m_StencilReference = reference;
    // A null record is only remembered. GL keeps its stencil settings, and the next real record
    // differs from null and is sent in full.
    if (stencil == nullptr)
        return;
    SetCapability(kGLESCapStencilTest, stencil->description.enabled != 0);
    const GLint ref = GLint(reference);
    // The gl array holds four values for the front face, then four for the back: comparison, pass,
    // stencil fail, depth fail. glStencilOpSeparate wants the two failures before the pass, hence
    // the order 2, 3, 1 and 6, 7, 5.
    gl.glStencilFuncSeparate(GL_FRONT, stencil->gl[0], ref, stencil->description.readMask);
    gl.glStencilOpSeparate(GL_FRONT, stencil->gl[2], stencil->gl[3], stencil->gl[1]);
    gl.glStencilFuncSeparate(GL_BACK, stencil->gl[4], ref, stencil->description.readMask);
    gl.glStencilOpSeparate(GL_BACK, stencil->gl[6], stencil->gl[7], stencil->gl[5]);
    gl.glStencilMask(stencil->description.writeMask);
}

void GLESApiLayer::SetWireframe(bool on)
{
    if (!GraphicsCaps::Instance().gles.hasWireframe)
        return;
    if (m_StateCacheValid && m_Wireframe == uint32_t(on))
        return;
    m_Wireframe = uint32_t(on);
    SetCapability(kGLESCapPolygonOffsetLine, on);
    // The entry point may be absent, as ES core has no polygon mode; the shadow and the line
    // offset capability are updated even so.
    if (gl.glPolygonMode != nullptr)
        gl.glPolygonMode(GL_FRONT_AND_BACK, on ? kGLLine : kGLFill);
}

void GLESApiLayer::SetCullMode(uint32_t mode)
{
    if (m_StateCacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    // 0 turns culling off, 1 culls front faces and 2 culls back faces. Any other value is stored
    // in the shadow but leaves GL as it was.
    if (mode == 0)
        SetCapability(kGLESCapCullFace, false);
    else if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        SetCapability(kGLESCapCullFace, true);
    }
}

void GLESApiLayer::SetClipDistances(uint32_t mask)
{
    if (!GraphicsCaps::Instance().gles.hasClipDistance)
        return;
    if (m_StateCacheValid && m_ClipDistances == mask)
        return;
    // Only bits that differ are sent. Going from 011 to 101 visits three bits: bit 0 is unchanged,
    // bit 1 is disabled and bit 2 enabled. The loop tests bit < 32 first because shifting a 32-bit
    // value by 32 is undefined.
    const uint32_t either = mask | m_ClipDistances;
    for (int bit = 0; bit < 32 && (either >> bit) != 0; ++bit)
    {
        const uint32_t value = 1u << bit;
        if ((mask & value) == (m_ClipDistances & value))
            continue;
        if ((mask & value) != 0)
            gl.glEnable(GLenum(kGLClipDistance0 + bit));
        else
            gl.glDisable(GLenum(kGLClipDistance0 + bit));
    }
    m_ClipDistances = mask;
}

// Brings GL and the shadow to one known state for the current context. The context handle is taken
// first, since name translation compares against it. The cache is then marked invalid, so the
// setters used below call GL whatever the shadow says, and it becomes valid again only once
// everything has been set.
void GLESApiLayer::ResetState(GLESContextTable& contexts)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GraphicsCapsGLES& gles = caps.gles;
    SetContextHandle(GetCurrentGLESContextHandle());
    m_StateCacheValid = false;
    ++m_VertexInputStamp;
    m_EnableBits = 0;
    NoteScissorTest();

    gl.glDisable(GL_DEPTH_TEST);
    Disable(kGLESCapBlend);
    Disable(kGLESCapSampleAlphaToCoverage);
    Disable(kGLESCapStencilTest);
    Disable(kGLESCapPolygonOffsetFill);
    Disable(kGLESCapScissorTest);
    RequestScissorTest(false);
    if (gles.hasFramebufferSRGBEnable)
        Disable(kGLESCapFramebufferSRGB);

    Enable(kGLESCapDither);
    if (IsGLESDeviceLevelDesktop(m_Level) && gles.maxSamples > 1)
        Enable(kGLESCapMultisample);
    if (gles.hasSeamlessCubemap)
        Enable(kGLESCapTextureCubeMapSeamless);
    if (gles.hasProgramPointSize)
        Enable(kGLESCapProgramPointSize);

    // With writes off and GL_ALWAYS as the comparison, the enabled depth test neither rejects nor
    // stores anything until a depth state is set.
    gl.glDepthMask(GL_FALSE);
    Enable(kGLESCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);

    gl.glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 255);
    gl.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 255);
    gl.glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilMask(255);
    // SetStencilState does not look at the cache flag, so its shadow needs values that the next
    // real record cannot match.
    m_Stencil = nullptr;
    m_StencilReference = 0xFFFFFFFFu;

    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    SetWireframe(false);
    SetClipDistances(0);

    const int units = std::min(caps.maxTextureUnits, kGLESMaxTextureUnits);
    // GL gets sampler 0 below while the shadow says unknown, so the first BindSampler on each unit
    // is sent even when it asks for 0.
    for (GLuint& sampler : m_Samplers)
        sampler = kNoStateName;
    if (gles.hasSamplerObjects)
        for (int unit = 0; unit < units; ++unit)
            gl.glBindSampler(GLuint(unit), 0);

    if (gles.rebindArrayBufferAfterElementArray)
        ForgetArrayBufferOfElementArrayWorkaround();

    // Covers the plain targets, which come before kGLESBufferUniform. Their shadows are unknown
    // although GL gets 0 where the target exists, so the first bind of each goes through.
    for (int i = 0; i < kGLESBufferUniform; ++i)
        m_Buffers[i] = kNoStateName;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gles.hasDrawIndirect)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (gles.hasCopyBuffer)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    // The drivers may report more indexed bindings than the shadow tracks; the rest stay as GL has them.
    auto resetIndexed = [&](GLenum target, int firstShadow, int count) {
        // Callers clamp the count between zero and the tracked size, so a driver reporting more
        // bindings cannot push the writes into the next kind's entries.
        for (int i = 0; i < count; ++i)
        {
            m_Buffers[firstShadow + i] = kNoStateName;
            gl.glBindBufferBase(target, GLuint(i), 0);
        }
    };
    if (gles.hasUniformBuffers)
        resetIndexed(GL_UNIFORM_BUFFER, kGLESFirstUniformBufferShadow,
                     std::clamp(gles.maxUniformBufferBindings, 0, kGLESUniformBufferBindings));
    m_PatchVertices = kNoStateName;
    if (gles.maxTransformFeedbackBuffers > 0)
        resetIndexed(GL_TRANSFORM_FEEDBACK_BUFFER, kGLESFirstTransformFeedbackShadow,
                     std::clamp(gles.maxTransformFeedbackBuffers, 0, kGLESTransformFeedbackBufferBindings));
    if (HasCompute(caps))
    {
        resetIndexed(GL_SHADER_STORAGE_BUFFER, kGLESFirstShaderStorageShadow,
                     std::clamp(gles.maxShaderStorageBufferBindings, 0, kGLESShaderStorageBufferBindings));
        resetIndexed(GL_ATOMIC_COUNTER_BUFFER, kGLESFirstAtomicCounterShadow,
                     std::clamp(gles.maxAtomicCounterBufferBindings, 0, kGLESAtomicCounterBufferBindings));
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_Program = 0;
    m_ProgramHasTessellation = false;
    gl.glUseProgram(0);
    m_ActiveTextureUnit = kNoStateName;
    // Runs downwards so that unit 0 is the last one bound and stays active.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_TextureNames[unit] = 0;
        BindTexture(unit, 0, GL_TEXTURE_2D);
    }

    // ES 2.0 has no row length setting in its core, so setting it there would raise a GL error.
    if (m_Level != kGLESDeviceLevelES20)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows are taken as tightly packed. A row of three RGB pixels is 9 bytes, where GL's default
    // alignment of 4 would step 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer also ignores the cache flag, so both slots get a pair that matches no
    // framebuffer; otherwise a slot already showing the wanted one would be skipped.
    m_Framebuffers[0] = m_Framebuffers[1] = GLESContextBoundName{kNoStateName, kGLESInvalidContextHandle};
    BindFramebuffer(0, contexts.GetDefaultFramebuffer());
    BindFramebuffer(1, GLESContextBoundName{0, m_ContextHandle});

    m_DefaultVertexArray = contexts.GetDefaultVertexArray();
    if (gles.hasVertexArrayObject)
    {
        m_VertexArray = GLESContextBoundName{kNoStateName, kGLESInvalidContextHandle};
        BindVertexArray(m_DefaultVertexArray);
    }

    // Enabled attributes belong to the bound vertex array, so this comes after the default one is
    // bound. It also empties the attribute records.
    for (int i = 0; i < std::min(gles.maxVertexAttribs, kGLESMaxVertexAttributes); ++i)
        DisableVertexAttribute(i);

    m_StateCacheValid = true;
    NoteScissorTest();
}
