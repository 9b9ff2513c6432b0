#pragma once
#include "Runtime/GfxDevice/DrawTrace.h"
#include <cstdint>
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CoreString.h"

class GLESContextTable;
class GLESTranslationTables;
struct GLESStencilRecord;
struct GraphicsCaps;

// The GL dialect the OpenGL ES device speaks.
enum GLESDeviceLevel : uint32_t
{
    kGLESDeviceLevelNone = 0,
    kGLESDeviceLevelES20 = 1,
    kGLESDeviceLevelES30 = 2,
    kGLESDeviceLevelES31 = 3,
    kGLESDeviceLevelES31AEP = 4,  // ES 3.1 with the extension pack; treated as ES 3.1 here
    kGLESDeviceLevelGL32 = 5,
    kGLESDeviceLevelGL33 = 6,
    kGLESDeviceLevelGL40 = 7,
    kGLESDeviceLevelGL41 = 8,
    kGLESDeviceLevelGL42 = 9,
    kGLESDeviceLevelGL43 = 10,
    kGLESDeviceLevelGL44 = 11,
    kGLESDeviceLevelGL45 = 12,
    kGLESDeviceLevelCount = 13
};

inline bool IsGLESDeviceLevelES(uint32_t level) { return level >= kGLESDeviceLevelES20 && level <= kGLESDeviceLevelES31AEP; }
inline bool IsGLESDeviceLevelDesktop(uint32_t level) { return level >= kGLESDeviceLevelGL32 && level <= kGLESDeviceLevelGL45; }

// The GL version of a level and the shader capability bits it starts from.
struct GLESLevelInfo
{
    int major;
    int minor;
    uint32_t featureMask;
};

// The context handle that stands for "no context known".
constexpr uint64_t kGLESInvalidContextHandle = 0xdeaddeaddeaddeadull;
constexpr int kGLESMaxTextureUnits = 32;

// A GL object that contexts do not share (framebuffers, vertex arrays): its name with the context
// it was made in. A non-zero name of another context is passed to GL as 0xFFFFFFFF.
struct GLESContextBoundName
{
    GLuint name;
    uint64_t context;
    bool operator==(const GLESContextBoundName& other) const { return name == other.name && context == other.context; }
};
constexpr GLESContextBoundName kGLESNoContextBoundName = {0, ~uint64_t(0)};

// Shadowed buffer bindings: the plain targets, then the indexed bindings of each kind.
enum GLESBufferBinding : int
{
    kGLESBufferElementArray = 0,
    kGLESBufferArray = 1,
    kGLESBufferCopyWrite = 2,
    kGLESBufferCopyRead = 3,
    kGLESBufferDispatchIndirect = 4,
    kGLESBufferDrawIndirect = 5,
    // As plain targets of the buffer operations only (their shadows are the indexed ones below).
    kGLESBufferUniform = 6,
    kGLESBufferTransformFeedback = 7,
    kGLESBufferShaderStorage = 8,
    kGLESBufferAtomicCounter = 9,
};
constexpr int kGLESUniformBufferBindings = 64;
constexpr int kGLESTransformFeedbackBufferBindings = 4;
constexpr int kGLESShaderStorageBufferBindings = 24;
constexpr int kGLESAtomicCounterBufferBindings = 8;
constexpr int kGLESFirstUniformBufferShadow = 6;
constexpr int kGLESFirstTransformFeedbackShadow = kGLESFirstUniformBufferShadow + kGLESUniformBufferBindings;
constexpr int kGLESFirstShaderStorageShadow = kGLESFirstTransformFeedbackShadow + kGLESTransformFeedbackBufferBindings;
constexpr int kGLESFirstAtomicCounterShadow = kGLESFirstShaderStorageShadow + kGLESShaderStorageBufferBindings;
constexpr int kGLESBufferShadowCount = kGLESFirstAtomicCounterShadow + kGLESAtomicCounterBufferBindings;
static_assert(kGLESBufferShadowCount == 106, "the shadow holds 106 buffer bindings");

// The capabilities the enable bits shadow, by bit.
enum GLESCapability : int
{
    kGLESCapBlend = 0,
    kGLESCapCullFace,
    kGLESCapDebugOutput,
    kGLESCapDebugOutputSynchronous,
    kGLESCapDepthTest,
    kGLESCapDither,
    kGLESCapFramebufferSRGB,
    kGLESCapLineSmooth,
    kGLESCapMultisample,
    kGLESCapPolygonOffsetFill,
    kGLESCapPolygonOffsetLine,
    kGLESCapRasterizerDiscard,
    kGLESCapSampleAlphaToCoverage,
    kGLESCapScissorTest,
    kGLESCapStencilTest,
    kGLESCapTextureCubeMapSeamless,
    kGLESCapProgramPointSize,
    kGLESCapDepthClamp,
    kGLESCapabilityCount
};

constexpr int kGLESMaxVertexAttributes = 15;

// What a texture's sampling parameters are set from: filter 0 nearest, 1 linear, 2 linear between
// mips; wraps 0 repeat, 1 clamp, 2 mirror, 3 mirror once; compare mode 0 shadow comparison, 1
// none, anything else leaves it.
struct GLESSamplerDescription
{
    int filterMode;
    int wrapU, wrapV, wrapW;
    int anisotropy;
    float mipBias;
    bool hasMips;
    int compareMode;
};

// Looks a GL entry point up by name; null when it has none.
typedef void* (*GLESEntryPointResolver)(const char* name);
// The program's own image first (core names), then EGL's lookup. Any thread.
void* ResolveGLEntryPoint(const char* name);
// The GL context current on the calling thread, as the shell reports it; the invalid marker when
// none is.
uint64_t GetCurrentGLESContextHandle();

// Every GL call of the OpenGL ES device goes through one GLESApiLayer: its entry-point table, the
// translation tables, the shadow of GL state and the device level. One per device, used only on
// the thread that owns the GL context; Init runs once with that context current. Replacing a slot
// of the table changes the behaviour of every caller, which tests use to script the driver.
// The shadow: each setter compares with it and makes no GL call when nothing changes, but only
// while the cache is valid (after a full ResetState; GL work behind the layer's back needs
// another). The framebuffer and stencil setters skip on equality even while it is not.
class GLESApiLayer
{
public:
    GLESApiLayer();
    ~GLESApiLayer();
    GLESApiLayer(const GLESApiLayer&) = delete;
    GLESApiLayer& operator=(const GLESApiLayer&) = delete;

    // Takes the current context, becomes the current layer, loads the entry points, fills
    // GraphicsCaps::Instance() from the driver and builds the translation tables. Answers the level
    // the device runs at: the requested one, or lower when the context offers less.
    GLESDeviceLevel Init(GLESDeviceLevel requested, GLESEntryPointResolver resolver = &ResolveGLEntryPoint);
    // Fills the entry-point table by name; the resolver defaults to ResolveGLEntryPoint.
    void LoadEntryPoints(GLESDeviceLevel level, GLESEntryPointResolver resolver = &ResolveGLEntryPoint);

    // Whether the driver reports the extension; always false under "-no-extensions".
    bool QueryExtension(const char* name) const;
    // The driver's extension list as one text (each name after a blank from ES 3.0 on).
    core::string GetExtensionString() const;
    // glGetString(GL_VENDOR + n): 0 vendor, 1 renderer, 2 version, 3 extensions; null when GL has none.
    const char* GetDriverString(int n) const;
    // One integer of glGetIntegerv; 0 when GL writes nothing.
    int GetInteger(GLenum parameter) const;
    static const GLESLevelInfo& GetLevelInfo(GLESDeviceLevel level);
    GLESDeviceLevel GetLevel() const { return m_Level; }
    // The capabilities settle the level once they have read the context's version.
    void SetLevel(GLESDeviceLevel level) { m_Level = level; }

    // Kind 0 flushes, 1 finishes, anything else does nothing.
    void Submit(int kind);
    // Reads and logs pending GL errors, at most 11 (context may be null); true when there was none.
    bool CheckErrors(const char* context, const char* file, int line);
    void InsertDebugMarker(const char* text);
    // Kind: 0 buffer, 1 shader, 2 program, 3 vertex array, 4 query, 5 transform feedback,
    // 6 sampler, 7 texture, 8 renderbuffer, 9 framebuffer. Nothing without debug-label support.
    void SetObjectLabel(int kind, GLuint name, const char* text);
    void GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer);

    uint64_t GetContextHandle() const { return m_ContextHandle; }
    // Refuses the invalid marker (false, the stored handle kept).
    bool SetContextHandle(uint64_t handle);

    const GLESTranslationTables& GetTranslationTables() const { return *m_Translation; }
    GLESTranslationTables& GetTranslationTables() { return *m_Translation; }
    GLenum GetTextureUnitTarget(int unit) const;
    bool IsStateCacheValid() const { return m_StateCacheValid; }

    // ---- GL state shadow ----
    // The full reset: every shadowed state set through GL, then the cache is valid.
    void ResetState(GLESContextTable& contexts);
    void InvalidateStateCache()
    {
        m_StateCacheValid = false;
        m_ScissorTestPending = true;
    }

    void UseProgram(GLuint program, bool hasTessellation);
    GLuint GetCurrentProgram() const { return m_Program; }
    bool ProgramHasTessellation() const { return m_ProgramHasTessellation; }
    // which: 0 draw, 1 read.
    void BindFramebuffer(int which, GLESContextBoundName framebuffer);
    GLESContextBoundName GetBoundFramebuffer(int which) const { return m_Framebuffers[which == 1 ? 1 : 0]; }
    void Enable(GLESCapability capability);
    void Disable(GLESCapability capability);
    bool IsEnabled(GLESCapability capability) const { return (m_EnableBits & (1u << capability)) != 0; }
    // The scissor test as the device asks for it: GL is given it only before a command the test
    // affects (a draw, a clear, a blit; ApplyScissorTest), so the disable and enable a render loop
    // puts between two scissored draws cost no GL call. The full reset asks for it off.
    void RequestScissorTest(bool on)
    {
        m_ScissorTestRequested = on;
        NoteScissorTest();
    }
    // Whether GL's scissor test may differ from the requested one (always while the shadow is
    // not valid), and ApplyScissorTest gives it GL. Kept as one flag by every change of its
    // inputs: every draw asks.
    bool IsScissorTestPending() const
    {
        Assert(m_ScissorTestPending == ScissorTestDiffers());
        return m_ScissorTestPending;
    }
    void ApplyScissorTest()
    {
        if (IsScissorTestPending())
            SetCapability(kGLESCapScissorTest, m_ScissorTestRequested);
    }
    void ActiveTexture(int unit);
    int GetActiveTextureUnit() const { return int(m_ActiveTextureUnit); }
    void BindTexture(int unit, GLuint name, GLenum target);
    void BindTextureOnActiveUnit(GLuint name, GLenum target);
    GLuint GetBoundTexture(int unit) const;
    // Every unit that holds the texture binds 0 instead; the active unit is kept.
    void ForgetTexture(GLuint name);
    void BindSampler(int unit, GLuint sampler);
    // Answers the GL target used.
    GLenum BindBuffer(GLuint name, int bindingIndex);
    // Inline: every indexed draw binds its index buffer.
    void BindElementArrayBuffer(GLuint name)
    {
        if (m_StateCacheValid && m_Buffers[kGLESBufferElementArray] == name)
            return;
        m_Buffers[kGLESBufferElementArray] = name;
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        if (m_WorldMatrixChanged != nullptr)
            *m_WorldMatrixChanged = 1;
    }
    GLuint GetBoundBuffer(int shadowIndex) const;
    // Indexed bindings; an index outside the shadow's table is refused with a logged error.
    bool BindUniformBuffer(int index, GLuint name);
    bool BindTransformFeedbackBuffer(int index, GLuint name);
    bool BindShaderStorageBuffer(int index, GLuint name);
    bool BindAtomicCounterBuffer(int index, GLuint name);
    void BindVertexArray(GLESContextBoundName vertexArray);
    GLESContextBoundName GenerateVertexArray();
    bool IsVertexArray(GLESContextBoundName vertexArray);
    GLESContextBoundName GetDefaultVertexArray() const { return m_DefaultVertexArray; }
    // A zero stride makes the attribute constant: format is then a sign flag, offset a channel code.
    void SetVertexAttribute(int index, GLuint buffer, int vertexFormat, int componentCount, uint32_t stride, uint64_t offset);
    void DisableVertexAttribute(int index);
    uint32_t GetEnabledVertexAttributes() const { return m_EnabledVertexAttributes; }
    // Moves on with every change of the vertex-input state GL holds (an attribute's source or
    // enable bit, the vertex array, a reset, a deleted buffer an attribute read from), so that a
    // caller who bound attributes at one value knows they still hold while it is unchanged.
    uint64_t GetVertexInputStamp() const { return m_VertexInputStamp; }
    void SetPatchVertices(int count);
    void SetStencilState(const GLESStencilRecord* stencil, uint32_t reference);
    void SetWireframe(bool on);
    void SetCullMode(uint32_t mode);
    void SetClipDistances(uint32_t mask);
    // The world-matrix-changed flag of the device's state record, set by element-array bindings.
    void SetWorldMatrixChangedFlag(uint8_t* flag) { m_WorldMatrixChanged = flag; }

    // ---- Buffers (through the shadowed bindings; the binding index as BindBuffer takes it) ----
    GLuint CreateBuffer(int bindingIndex, uint64_t size, const void* data, GLenum usage);
    void RespecifyBuffer(GLuint name, int bindingIndex, uint64_t size, const void* data, GLenum usage);
    void UploadBufferSubData(GLuint name, int bindingIndex, uint64_t offset, uint64_t size, const void* data);
    void* MapBuffer(GLuint name, int bindingIndex, uint64_t offset, uint64_t length, GLbitfield access);
    void UnmapBuffer(GLuint name, int bindingIndex);
    void FlushMappedBuffer(GLuint name, int bindingIndex, uint64_t offset, uint64_t length);
    void CopyBuffer(GLuint source, GLuint destination, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    void ClearBuffer(GLuint name, int bindingIndex, uint64_t offset, uint64_t size);
    // Unbinds the name from every shadowed binding first; the name becomes 0xFFFFFFFF.
    void DeleteBuffer(GLuint& name);

    // ---- Shaders and programs (names 0 and 0xFFFFFFFF mean none) ----
    // stage: the shader-stage table's index (0 vertex ... 4 fragment, 5 compute).
    GLuint CompileShader(int stage, const char* source);
    // True when compiled; otherwise the driver's log goes to the console (or an error carrying the
    // instance id when it has none) and the shader is deleted.
    bool CheckShader(GLuint& shader, int instanceID);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);
    GLuint CreateComputeProgram(GLuint compute);
    GLuint CreateEmptyProgram();
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);
    // The current program is unbound first.
    void DeleteProgram(GLuint& program);
    void DetachShaders(GLuint program, GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);

    // ---- Draws, clears and dispatches ----
    // topology: the primitive-topology table's index.
    void Dispatch(GLuint x, GLuint y, GLuint z);
    void DispatchIndirect(GLuint buffer, GLintptr offset);
    void DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances);
    // indexSize 2 or 4; offset in bytes into the bound element array.
    void DrawElements(int topology, uintptr_t offset, GLsizei count, GLint baseVertex, GLsizei instances, int indexSize);
    // The same with the capabilities the caller holds, for the device's draw loop, whose draw
    // preparation has given GL the scissor test (ApplyScissorTest) already. The common draw
    // (16-bit indices, one copy, no base vertex, no tessellation) is made in line: nearly every
    // draw of a frame is one.
    void DrawElements(const GraphicsCaps& caps, int topology, uintptr_t offset, GLsizei count, GLint baseVertex, GLsizei instances, int indexSize)
    {
        // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
        if (indexSize == 2 && instances <= 1 && baseVertex == 0 && !m_ProgramHasTessellation && uint32_t(topology) < 6 && !IsDrawTraceOn()) [[likely]]
            gl.glDrawElements(kGLESPrimitiveTopology[topology], count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
        else
            DrawElementsGeneral(caps, topology, offset, count, baseVertex, instances, indexSize);
    }
    void DrawWithTransformFeedback(int topology, GLsizei count);
    void DrawArraysIndirect(int topology, GLuint buffer, uintptr_t offset);
    void DrawElementsIndirect(int topology, GLuint buffer, uintptr_t offset, int indexSize);
    void Clear(GLbitfield bits, const float color[4], bool alphaOnly, int stencil, float depth);

    // ---- Textures (each binds on the active unit and gives the unit its old texture back) ----
    // dimension: 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array, 7 buffer.
    GLuint GenerateTexture();
    GLuint CreateTexture(GLenum target, int32_t format, int mipCount, int samples, int width, int height, int depth);
    // Answers the number of mip levels allocated: the mips smaller than one block are not.
    int AllocateTextureStorage(GLuint name, GLenum target, int32_t format, int mipCount, int samples, int width, int height, int depth);
    void UploadTextureLevel(GLuint name, GLenum target, int faceOrLayer, int32_t format, int level, int width, int height, int depth,
                            GLsizei dataSize, const void* data);
    void UploadTextureRegion(GLuint name, GLenum target, int32_t format, int level, int x, int y, int z, int width, int height,
                             int depth, GLsizei dataSize, const void* data);
    void CopyTexture(GLuint source, GLenum sourceTarget, int sourceMip, int sourceX, int sourceY, int sourceSlice, int sourceZ,
                     GLuint destination, GLenum destinationTarget, int destinationMip, int destinationX, int destinationY,
                     int destinationSlice, int destinationZ, int width, int height, int depth, int mipCount, int sliceCount);
    void GenerateMips(GLuint name, GLenum target);
    void SetBufferTexture(GLuint name, int32_t format, GLuint buffer);
    // The caller has bound the texture. False, with the error logged, for a size that is not a
    // whole number of the format's tiles.
    bool CreateSparseTexture(GLenum target, int32_t format, int mipCount, int width, int height, int* tileWidth, int* tileHeight,
                             int* sparseLevels);
    void CommitSparsePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit);
    // On the texture bound to the target.
    void ApplySamplerState(GLenum target, const GLESSamplerDescription& sampler, bool sRGBDecode);
    // channel codes 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
    void SetSwizzle(GLenum target, int red, int green, int blue, int alpha);
    GLuint CreateSamplerObject(int filterMode, int wrapU, int wrapV, int wrapW, int anisotropy);
    void DeleteSamplerObject(GLuint& sampler);
    // Every unit that holds it binds 0 first; the name becomes 0xFFFFFFFF.
    void DeleteTexture(GLuint& name);
    static GLenum GetNativeTextureTarget(int dimension);

    // ---- Framebuffers, renderbuffers and blits ----
    GLESContextBoundName GenerateFramebuffer();
    // Rebinds the replacement where the framebuffer is bound; a framebuffer of another context is
    // never deleted from here. The pair becomes {0xFFFFFFFF, invalid marker}.
    void DeleteFramebuffer(GLESContextBoundName& framebuffer, GLESContextBoundName replacement);
    // Rectangles are {x, y, width, height}; readBufferCode and maskKind index the translation
    // tables (read buffer 1 leaves it as it is). A scaled blit from a multisampled source resolves
    // through the scratch framebuffer where the driver cannot scale while resolving.
    void BlitFramebuffer(GLESContextBoundName source, int readBufferCode, GLESContextBoundName destination,
                         GLESContextBoundName scratch, const int sourceRect[4], const int destinationRect[4], int maskKind);
    void BlitFramebufferSameSize(GLESContextBoundName source, int readBufferCode, GLESContextBoundName destination, int width,
                                 int height, int maskKind);
    void SetDrawBuffers(int count, const GLenum* buffers);
    // Red, green, blue, alpha, depth and stencil bits, sample buffers and samples, NV coverage
    // samples and buffers.
    void GetFramebufferBits(uint32_t bits[10]);
    GLuint CreateRenderbuffer(int32_t format, int samples, int width, int height);
    void DeleteRenderbuffer(GLuint& name);

    // The layer of the running device (set by Init); null before.
    static GLESApiLayer* GetCurrent();
    static void SetCurrent(GLESApiLayer* layer);

    GLESEntryPoints gl;

private:
    bool ScissorTestDiffers() const { return !m_StateCacheValid || IsEnabled(kGLESCapScissorTest) != m_ScissorTestRequested; }
    void NoteScissorTest() { m_ScissorTestPending = ScissorTestDiffers(); }
    // DrawElements with the capabilities, for every draw but the common one.
    void DrawElementsGeneral(const GraphicsCaps& caps, int topology, uintptr_t offset, GLsizei count, GLint baseVertex, GLsizei instances,
                             int indexSize);
    bool DriverReportsExtension(const char* name) const;
    void LoadAliases(GLESDeviceLevel level, GLESEntryPointResolver resolver);
    void InstallElementArrayWorkaround();
    void SetCapability(GLESCapability capability, bool on);
    bool BindIndexedBuffer(GLenum target, int firstShadow, int count, int index, GLuint name, const char* kind);
    // The name GL is given for a context-bound object: 0xFFFFFFFF for one of another context.
    GLuint ContextNameForGL(GLESContextBoundName object) const;
    void ForgetArrayBufferOfElementArrayWorkaround();
    void UnbindAfterBufferOperation(int bindingIndex, GLenum target);
    GLenum PrimitiveMode(int topology, bool indirect) const;
    // The draw after the scissor test is given GL: out of line, so that the common draws, which
    // find it in place, stay calls without a frame of their own.
    void ApplyScissorTestAndDrawArrays(int topology, GLint first, GLsizei count, GLsizei instances);

    GLESTranslationTables* m_Translation;
    GLenum m_TextureUnitTargets[kGLESMaxTextureUnits];
    uint64_t m_ContextHandle;
    bool m_StateCacheValid;
    GLESDeviceLevel m_Level;

    struct VertexAttributeRecord
    {
        uint64_t packed;  // buffer in bits 0-31, vertex format in 32-47, component count in 48-55
        uint32_t stride;
        uint64_t offset;
        bool operator==(const VertexAttributeRecord& other) const
        {
            return packed == other.packed && stride == other.stride && offset == other.offset;
        }
    };

    GLuint m_Program;
    bool m_ProgramHasTessellation;
    GLESContextBoundName m_Framebuffers[2];
    GLuint m_Buffers[kGLESBufferShadowCount];
    GLESContextBoundName m_VertexArray;
    VertexAttributeRecord m_VertexAttributes[kGLESMaxVertexAttributes];
    GLESContextBoundName m_DefaultVertexArray;
    uint32_t m_EnabledVertexAttributes;
    uint64_t m_VertexInputStamp;
    uint32_t m_CullMode;
    uint32_t m_PatchVertices;
    const GLESStencilRecord* m_Stencil;
    uint32_t m_StencilReference;
    uint32_t m_EnableBits;
    bool m_ScissorTestRequested = false;
    // IsScissorTestPending's answer (NoteScissorTest).
    bool m_ScissorTestPending = true;
    uint32_t m_Wireframe;
    uint32_t m_ClipDistances;
    uint32_t m_ActiveTextureUnit;
    GLuint m_TextureNames[kGLESMaxTextureUnits];
    GLuint m_Samplers[kGLESMaxTextureUnits];
    uint8_t* m_WorldMatrixChanged;
};
