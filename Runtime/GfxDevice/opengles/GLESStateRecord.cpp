/*
 * Filters the device's program, texture, sampler and barrier requests so that repeated work does
 * not reach GL. SetTexture compares a request with the unit's record first, so ForgetTexture or
 * Reset must run when a binding changes behind it. The barrier methods compare write stamps with
 * the stamp of the last barrier of the same kind.
 */
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

GLESStateRecord::GLESStateRecord(GLESApiLayer& api, GLESBufferManager& buffers)
    : worldMatrixChanged(0), barrierCounter(1), lastBarrier(), pendingBarriers(0), barrierMask(kGLESBarrierMaskDraw), constantBuffers(api, buffers), m_Api(api), m_Units(), m_UnitsInUse(0), m_ActiveUnit(kNone),
      m_Samplers()
{
    // Texture 0 and sampler key 0 are valid values, so an empty unit holds kNone.
    for (TextureUnit& unit : m_Units)
        unit = TextureUnit{kNone, kNone, 0};
    // The layer is handed the address of a member, which is why the destructor takes it back.
    m_Api.SetWorldMatrixChangedFlag(&worldMatrixChanged);
}

GLESStateRecord::~GLESStateRecord()
{
    m_Api.SetWorldMatrixChangedFlag(nullptr);
}

void GLESStateRecord::SetProgram(GLuint program, bool hasTessellation, int patchVertices, uint32_t clipDistanceMask)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (m_Api.GetCurrentProgram() != program)
        m_Api.UseProgram(program, hasTessellation);
    else if (caps.gles.reapplyCurrentProgram)
    {
        // Going through program 0 makes the second call a change of program again.
        m_Api.UseProgram(0, false);
        m_Api.UseProgram(program, hasTessellation);
    }
    if (hasTessellation && (caps.shaderCapsFlags & 0x30000u) != 0)
        m_Api.SetPatchVertices(patchVertices);
    m_Api.SetClipDistances(clipDistanceMask);
    worldMatrixChanged = 1;
}

void GLESStateRecord::SetTexture(GLuint texture, GLenum target, int unit, uint32_t samplerKey)
{
    // A unit in use that holds the texture under the same sampler key needs nothing, not even
    // becoming the active unit: the binding and the sampler are those the record shadows.
    if (unit >= 0 && uint32_t(unit) < m_UnitsInUse)
    {
        const TextureUnit& held = m_Units[unit];
        if (held.texture == texture && held.samplerKey == samplerKey)
            return;
    }
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    ZELKO_FAIL_IF_VOID(unit < 0 || unit >= caps.maxTextureUnits || unit >= kTextureUnitCount || unit >= kGLESMaxTextureUnits,
                       "OpenGL Error: Invalid texture unit!");
    TextureUnit& record = m_Units[unit];
    if (uint32_t(unit) != m_ActiveUnit)
    {
        m_Api.ActiveTexture(unit);
        m_ActiveUnit = uint32_t(unit);
    }
    if (samplerKey != record.samplerKey && (caps.shaderCapsFlags & 0x4000u) != 0)
    {
        GLuint sampler = 0;
        if (samplerKey < uint32_t(kSamplerCount))
        {
            // Key 5 gives filter 1, wrap U 1, V 0 and W 0; units using that key share one object.
            GLuint& made = m_Samplers[samplerKey];
            if (made == 0)
                made = m_Api.CreateSamplerObject(int(samplerKey & 3), int((samplerKey >> 2) & 3), int((samplerKey >> 4) & 3),
                                                 int((samplerKey >> 6) & 3), 0);
            sampler = made;
        }
        m_Api.BindSampler(unit, sampler);
        record.samplerKey = samplerKey;
    }
    // A unit's first use always binds; later, an unchanged texture stays bound even though its key
    // differed.
    if (uint32_t(unit) >= m_UnitsInUse)
        m_UnitsInUse = uint32_t(unit) + 1;
    else if (record.texture == texture)
        return;
    m_Api.BindTextureOnActiveUnit(texture, target);
    record.texture = texture;
    record.target = target;
}

void GLESStateRecord::ForgetTexture(GLuint texture)
{
    for (TextureUnit& unit : m_Units)
        if (unit.texture == texture)
        {
            unit.texture = kNone;
            unit.target = 0;
        }
}

void GLESStateRecord::Reset(GLESContextTable& contexts)
{
    for (TextureUnit& unit : m_Units)
        unit = TextureUnit{kNone, kNone, 0};
    m_UnitsInUse = 0;
    // With no unit known as active, the next bind selects its unit again; the sampler objects are
    // kept.
    m_ActiveUnit = kNone;
    m_Api.ResetState(contexts);
}

void GLESStateRecord::DeleteSamplers()
{
    for (GLuint& sampler : m_Samplers)
        if (sampler != 0)
            m_Api.DeleteSamplerObject(sampler);
    for (GLuint& sampler : m_Samplers)
        sampler = 0;
}

void GLESStateRecord::EnsureBarrier(uint64_t lastWriteStamp, GLESBarrierKind kind)
{
    // With lastBarrier 3 and counter 5, a write stamped 5 issues a barrier: lastBarrier becomes 5,
    // the counter 6, and a second use returns here.
    if (lastBarrier[kind] >= lastWriteStamp)
        return;
    if (m_Api.gl.glMemoryBarrier != nullptr)
        m_Api.gl.glMemoryBarrier(kGLESBarrierBits[kind]);
    lastBarrier[kind] = barrierCounter;
    ++barrierCounter;
    pendingBarriers &= ~kGLESBarrierBits[kind];
}

void GLESStateRecord::FlushPendingBarriers()
{
    // Pending 0x48 under the draw mask 0x3C2F issues 0x08; 0x40 waits for a flush whose mask
    // allows it.
    const uint32_t bits = pendingBarriers & barrierMask;
    if (bits != 0)
    {
        if (m_Api.gl.glMemoryBarrier != nullptr)
            m_Api.gl.glMemoryBarrier(bits);
        for (int kind = 0; kind < kGLESBarrierKindCount; ++kind)
            if ((bits & kGLESBarrierBits[kind]) != 0)
                lastBarrier[kind] = barrierCounter;
        pendingBarriers &= ~bits;
        ++barrierCounter;
    }
    // Reset even when nothing was issued, so a wider mask lasts for one flush.
    barrierMask = kGLESBarrierMaskDraw;
}
