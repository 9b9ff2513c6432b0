#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GLESApiLayer;
class GLESBufferManager;
class GLESContextTable;

// The OpenGL ES device's own record of what it has bound: texture units with their sampler keys,
// the sampler objects made per key, the current program's flags and the constant buffers. It sits
// above the API layer's shadow and skips work before the layer is asked. The device owns one and
// uses it on the thread that owns the GL context.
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

    uint8_t worldMatrixChanged;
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
