#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GLESApiLayer;
class GLESBufferManager;
class GLESContextTable;

// The kinds of memory barrier the device tracks, by index; each stands for one GL barrier bit.
enum GLESBarrierKind : int
{
    kGLESBarrierVertexAttribArray = 0,
    kGLESBarrierElementArray = 1,
    kGLESBarrierUniform = 2,
    kGLESBarrierTextureFetch = 3,
    kGLESBarrierShaderImageAccess = 4,
    kGLESBarrierCommand = 5,
    kGLESBarrierPixelBuffer = 6,
    kGLESBarrierTextureUpdate = 7,
    kGLESBarrierBufferUpdate = 8,
    kGLESBarrierFramebuffer = 9,
    kGLESBarrierTransformFeedback = 10,
    kGLESBarrierAtomicCounter = 11,
    kGLESBarrierShaderStorage = 12,
    kGLESBarrierKindCount = 13
};

// The GL barrier bit of a kind.
constexpr uint32_t kGLESBarrierBits[kGLESBarrierKindCount] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
// The pending bits a flush may issue: before a draw, an indirect draw and a dispatch.
constexpr uint32_t kGLESBarrierMaskDraw = 0x3C2F;
constexpr uint32_t kGLESBarrierMaskIndirectDraw = 0x3C6F;
constexpr uint32_t kGLESBarrierMaskDispatch = 0x382C;

// The OpenGL ES device's own record of what it has bound: texture units with their sampler keys,
// the sampler objects made per key, the current program's flags, the constant buffers and the
// memory-barrier bookkeeping. It sits above the API layer's shadow and skips work before the layer
// is asked. The device owns one and uses it on the thread that owns the GL context.
// Barriers: a resource a shader may write carries a lastWriteStamp; a use of kind k needs a
// barrier while lastBarrier[k] < that stamp. barrierCounter only grows (from 1), so stamps stay
// comparable; pendingBarriers collects needed bits until the next flush, which issues those the
// barrierMask allows in one glMemoryBarrier.
class GLESStateRecord
{
public:
    static constexpr int kTextureUnitCount = 64;
    static constexpr int kSamplerCount = 512;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct TextureUnit
    {
        GLuint texture;
        uint32_t samplerKey;
        GLenum target;
    };

    GLESStateRecord(GLESApiLayer& api, GLESBufferManager& buffers);
    ~GLESStateRecord();
    GLESStateRecord(const GLESStateRecord&) = delete;
    GLESStateRecord& operator=(const GLESStateRecord&) = delete;

    void SetProgram(GLuint program, bool hasTessellation, int patchVertices, uint32_t clipDistanceMask);
    // sampler key: below 512 the sampler object of that key (filter in bits 0-1, wrap U, V and W
    // in bits 2-7), anything else no sampler object. A unit outside the device's is logged.
    void SetTexture(GLuint texture, GLenum target, int unit, uint32_t samplerKey);
    // Every unit that holds the texture forgets it, so the next SetTexture binds again.
    void ForgetTexture(GLuint texture);
    // Every unit forgotten, then the layer's full state reset.
    void Reset(GLESContextTable& contexts);
    // The sampler objects are made once per key and kept until the record goes.
    void DeleteSamplers();

    // Issues the kind's barrier now when a write stamped lastWriteStamp has not been covered by
    // one since; the kind's pending bit is then cleared.
    void EnsureBarrier(uint64_t lastWriteStamp, GLESBarrierKind kind);
    // Issues the pending bits the mask allows in one glMemoryBarrier (none when nothing is
    // pending), then resets the mask to the draw set.
    void FlushPendingBarriers();
    // Adds the kind's bit to the pending bits when a write stamped lastWriteStamp needs it.
    // Inline: every texture of every bind asks.
    void AddPendingBarrierIfNeeded(uint64_t lastWriteStamp, GLESBarrierKind kind)
    {
        if (lastBarrier[kind] < lastWriteStamp)
            pendingBarriers |= kGLESBarrierBits[kind];
    }

    uint8_t worldMatrixChanged;
    uint64_t barrierCounter;
    uint64_t lastBarrier[kGLESBarrierKindCount];
    uint32_t pendingBarriers;
    uint32_t barrierMask;
    GLESConstantBufferList constantBuffers;

    const TextureUnit& GetUnit(int unit) const { return m_Units[unit]; }
    uint32_t GetUnitsInUse() const { return m_UnitsInUse; }
    GLuint GetSampler(uint32_t key) const { return key < uint32_t(kSamplerCount) ? m_Samplers[key] : 0; }

private:
    GLESApiLayer& m_Api;
    TextureUnit m_Units[kTextureUnitCount];
    uint32_t m_UnitsInUse;
    uint32_t m_ActiveUnit;
    GLuint m_Samplers[kSamplerCount];
};
