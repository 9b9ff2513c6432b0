// Transform-feedback skinning on the OpenGL ES device: bone storage methods, the generated
// programs and the batched skinning draws.
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"
#include <algorithm>
#include <cstring>
#include <tuple>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"
#include "Runtime/Graphics/Mesh/SkinVertexChannels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Graphics format of the bone texture: four 32-bit float channels.
constexpr int32_t kBoneTextureFormat = 52;
constexpr int kPointsTopology = 5;
// Three rows of four floats, so a bone takes 48 bytes, which is also the divisor in the uniform
// block limit.
constexpr int kFloatsPerBone = 12;

// Holds the bones in CPU memory and sends them as a uniform array at each draw, so there is
// nothing to commit and no GL object to own.
class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GfxDeviceGLES& device) : TFMethod(kTFMethodUniform, device.GetApi()) {}
    float* GetBoneStorage(size_t floatCount) override
    {
        m_Floats.resize_uninitialized(floatCount);
        return m_Floats.data();
    }
    void CommitBones() override {}
    // Counts in vec4s: 8 bones are 96 floats, so 24 vectors. glUniform4fv writes to the current
    // program, so the program must be set before this call.
    void Apply(uint32_t location) override { m_Api.gl.glUniform4fv(GLint(location), GLsizei(m_Floats.size() / 4), m_Floats.data()); }
    void AfterDraw() override {}
    bool SupportsBoneCount(uint32_t poseCount) const override { return TFSkinningLimits::FromCaps().Holds(type, poseCount); }

private:
    dynamic_array<float> m_Floats{kMemGfxDevice};
};

// Holds the bones in a uniform buffer that is mapped for writing between GetBoneStorage and
// CommitBones. The two must be called as a pair, with the matrices written in between.
class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GfxDeviceGLES& device) : TFMethod(kTFMethodUniformBuffer, device.GetApi()) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* GetBoneStorage(size_t floatCount) override
    {
        // A fresh buffer each update: the GPU may still read the previous one.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        const uint64_t size = uint64_t(floatCount) * 4;
        m_Buffer = GLESBufferManager::Get().Acquire(size, kGLESBufferUsageConstant, false);
        m_Buffer->EnsureStorage(size);
        // The old contents are discarded by the mapping, so every bone a shader will read has to
        // be written again. The pointer may be null if mapping fails; UpdatePoseBuffer then skips
        // the write.
        m_Mapped = m_Buffer->Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        return static_cast<float*>(m_Mapped);
    }
    void CommitBones() override
    {
        if (m_Buffer == nullptr)
            return;
        // GL must not draw from a buffer that is still mapped this way, so it is unmapped before
        // Flush can use it. A failed mapping has nothing to unmap.
        if (m_Mapped != nullptr)
            m_Buffer->Unmap();
        m_Mapped = nullptr;
        m_Buffer->MarkWritten();
    }
    void Apply(uint32_t) override
    {
        // Binding point 0 is the one FindOrBuildProgram assigns to the MtxBlock block, so no
        // location is needed here.
        if (m_Buffer != nullptr)
            m_Api.BindUniformBuffer(0, m_Buffer->GetName());
    }
    void AfterDraw() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->MarkUsed();
    }
    bool SupportsBoneCount(uint32_t poseCount) const override { return TFSkinningLimits::FromCaps().Holds(type, poseCount); }

private:
    DataBufferGLES* m_Buffer = nullptr;
    void* m_Mapped = nullptr;
};

// Holds the bones in a texture three texels wide with one row per bone, each texel being one
// matrix row. The matrices are gathered in CPU memory and uploaded on commit, and three textures
// are used in turn.
class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GfxDeviceGLES& device) : TFMethod(kTFMethodTexture, device.GetApi()), m_State(device.GetStateRecord())
    {
        for (GLuint& texture : m_Textures)
            texture = m_Api.GenerateTexture();
    }
    ~TextureTFMethod() override
    {
        for (GLuint& texture : m_Textures)
        {
            // The state record must forget the name before GL deletes it. GL can hand the same
            // name out again, and a stale entry would then make the new texture look already
            // bound.
            m_State.ForgetTexture(texture);
            m_Api.DeleteTexture(texture);
        }
    }
    float* GetBoneStorage(size_t floatCount) override
    {
        // The array only grows, so the row count is kept apart from its size: 96 floats are 8
        // rows, even when the array is longer.
        m_Rows = int(floatCount / kFloatsPerBone);
        if (m_Floats.size() < floatCount)
            m_Floats.resize_initialized(floatCount, 0.0f);
        return m_Floats.data();
    }
    void CommitBones() override
    {
        GLuint& texture = m_Textures[m_Current];
        // Heights start at 0, so the first commit to a slot replaces the bare name from the
        // constructor with a texture that has storage.
        if (m_Heights[m_Current] < m_Rows)
        {
            m_State.ForgetTexture(texture);
            m_Api.DeleteTexture(texture);
            texture = m_Api.CreateTexture(GL_TEXTURE_2D, kBoneTextureFormat, 1, 0, 3, m_Rows, 1);
            m_Heights[m_Current] = m_Rows;
        }
        // The upload size is rows times 48 bytes, so 8 bones send 384 bytes.
        m_Api.UploadTextureRegion(texture, GL_TEXTURE_2D, kBoneTextureFormat, 0, 0, 0, 0, 3, m_Rows, 1,
                                  GLsizei(size_t(m_Rows) * kFloatsPerBone * 4), m_Floats.data());
    }
    void Apply(uint32_t) override
    {
        // The texture goes on unit 0, where the program's sampler points, and must be bound before
        // its filters are set. Nearest filtering also matters for completeness: 32-bit float
        // textures are not filterable in plain OpenGL ES 3.0, and the default minifying filter
        // expects mips.
        m_State.SetTexture(m_Textures[m_Current], GL_TEXTURE_2D, 0, GLESStateRecord::kNone);
        // The three texels of a bone are read at their centres, never blended with a neighbour.
        m_Api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        m_Api.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    void AfterDraw() override
    {
        m_State.SetTexture(0, GL_TEXTURE_2D, 0, GLESStateRecord::kNone);
        m_Current = (m_Current + 1) % 3;
    }
    bool SupportsBoneCount(uint32_t poseCount) const override { return TFSkinningLimits::FromCaps().Holds(type, poseCount); }

private:
    GLESStateRecord& m_State;
    dynamic_array<float> m_Floats{kMemGfxDevice};
    GLuint m_Textures[3] = {};
    int m_Current = 0;
    int m_Heights[3] = {0, 0, 0};
    int m_Rows = 0;
};

// Any type other than the two uniform ones gets the texture method, matching the fallback of
// ChooseMethod.
TFMethod* CreateMethod(uint32_t type, GfxDeviceGLES& device)
{
    switch (type)
    {
        case kTFMethodUniform: return ZELKO_NEW(UniformTFMethod, kMemGfxDevice)(device);
        case kTFMethodUniformBuffer: return ZELKO_NEW(UniformBufferTFMethod, kMemGfxDevice)(device);
        default: return ZELKO_NEW(TextureTFMethod, kMemGfxDevice)(device);
    }
}

// The bytes one vertex captures: position, then normal and tangent as flagged.
uint32_t CapturedStride(uint32_t channelFlags)
{
    // Each flagged channel adds its floats: 12 bytes for the position, 12 for a normal and 16 for
    // a tangent, so 40 bytes with all of them. This must agree with the varyings
    // FindOrBuildProgram captures.
    return 12 + ((channelFlags & 2u) != 0 ? 12 : 0) + ((channelFlags & 4u) != 0 ? 16 : 0);
}

// Reports failure through the shader name: it is 0 after a failed check, and that is what
// FindOrBuildProgram tests.
void CompileOrReport(GLESApiLayer& api, int stage, const std::string& text, GLuint& shader, const char* failure)
{
    shader = api.CompileShader(stage, text.c_str());
    if (!api.CheckShader(shader, 0))
    {
        shader = 0;
        PrintfConsole("%s", failure);
    }
}
}

// ---- Limits and method choice ----

TFSkinningLimits TFSkinningLimits::FromCaps()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    TFSkinningLimits limits;
    limits.maxVertexUniformComponents = caps.gles.maxVertexUniformComponents;
    limits.maxUniformBlockSize = caps.gles.maxUniformBlockSize;
    limits.hasUniformBuffers = caps.gles.hasUniformBuffers != 0;
    limits.maxTextureSize = caps.maxTextureSize;
    return limits;
}

// Tells whether a padded bone count fits a method's driver limit.
bool TFSkinningLimits::Holds(uint32_t type, uint32_t poseCount) const
{
    const int64_t n = poseCount;
    switch (type)
    {
        // Components are turned into vec4s, ten of them are held back, and each bone takes three.
        // With 1024 components that is (256 - 10) / 3 = 82, and the count must stay below it, so
        // 80 is the largest multiple of 8 that fits.
        case kTFMethodUniform: return n < (maxVertexUniformComponents / 4 - 10) / 3;
        // At 48 bytes a bone, a block of 16384 bytes holds 341 bones, or 336 once counts are
        // rounded to multiples of 8.
        case kTFMethodUniformBuffer: return hasUniformBuffers && maxUniformBlockSize / 48 >= n;
        // Each bone is one row, so the texture size limit is the limit on bones.
        default: return maxTextureSize >= n;
    }
}

// Tries plain uniforms first, then a uniform buffer, and answers the texture method for whatever
// neither can hold.
uint32_t TFSkinningLimits::ChooseMethod(uint32_t poseCount) const
{
    if ((maxVertexUniformComponents / 4 - 10) / 3 > int64_t(poseCount))
        return kTFMethodUniform;
    if (Holds(kTFMethodUniformBuffer, poseCount))
        return kTFMethodUniformBuffer;
    return kTFMethodTexture;
}

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    if (method != nullptr)
        ZELKO_DELETE(method, kMemGfxDevice);
}

// Writes the first three rows of each matrix, read from column-major storage: row 0 comes from
// elements 0, 4, 8 and 12. The fourth row is left out because the shader's GET_MATRIX supplies it
// as (0, 0, 0, 1). All three bone methods rely on this order, so it and the shader text must
// change together.
void WriteBoneLayout(const Matrix4x4f* matrices, uint32_t count, float* out)
{
    for (uint32_t b = 0; b < count; ++b)
    {
        const float* m = matrices[b].GetPtr();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                *out++ = m[4 * column + row];
    }
}

// Orders shapes for the program cache. Whatever changes the generated text or the captured
// varyings has to be compared here, otherwise two different shapes would share one program.
bool TFSkinningShape::operator<(const TFSkinningShape& other) const
{
    return std::tie(poseCount, methodType, bonesPerVertex, channelFlags, integerIndices) <
           std::tie(other.poseCount, other.methodType, other.bonesPerVertex, other.channelFlags, other.integerIndices);
}

// ---- Program texts ----

std::string GenerateTFSkinningFragmentShader(bool es)
{
    // The version directive has to be the first thing in the text, before any precision statement.
    // An OpenGL ES program needs a fragment shader to link, though this one's output is discarded
    // with the rasteriser off.
    std::string text = "#version ";
    text += es ? "300 es" : "150";
    text += "\n\n";
    if (es)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\n";
    text += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

// Builds the vertex shader for one shape: constants, inputs, captured outputs, a GET_MATRIX macro
// for the bone method, then the blending. The main function is the same for all three methods,
// because only the macro knows where the bones are kept.
std::string GenerateTFSkinningVertexShader(bool es, const TFSkinningShape& shape)
{
    const char* highp = es ? "highp " : "";
    const bool normals = (shape.channelFlags & 2u) != 0;
    const bool tangents = (shape.channelFlags & 4u) != 0;
    std::string text = "#version ";
    text += es ? "300 es\n" : "150\n";
    text += "\n";
    // Attribute locations are not part of desktop GLSL 1.50, so the extension has to be enabled
    // there; GLSL ES 3.00 has them built in.
    if (!es)
        text += "#extension GL_ARB_explicit_attrib_location : enable\n";
    // The bone count is compiled in as a constant, which is why it belongs to the shape and why
    // UpdatePoseBuffer rounds it.
    text += FormatString("const int max_bone_count = %u;\n", shape.poseCount).c_str();
    text += FormatString("const %sfloat max_bone_count_inv = 1.0 / float(max_bone_count);\n", highp).c_str();
    text += FormatString("const %sfloat half_texel = 0.5 * max_bone_count_inv;\n", highp).c_str();

    // Locations are handed out in order and absent channels leave no gap. With normals, tangents
    // and four bones they run: vertex 0, normal 1, indices 2, weights 3, tangent 4. With one bone
    // and neither normals nor tangents, only 0 and 1 are used. The attributes bound in Flush must
    // meet these numbers.
    int location = 0;
    text += FormatString("layout(location = %d) in vec3 in_vertex;\n", location++).c_str();
    if (normals)
        text += FormatString("layout(location = %d) in vec3 in_normal;\n", location++).c_str();
    // One bone per vertex has no weights input, so the tangent follows the indices directly.
    if (shape.bonesPerVertex == 2 || shape.bonesPerVertex == 4)
    {
        const char* type = shape.bonesPerVertex == 2 ? "vec2" : "vec4";
        const char* indexType = shape.integerIndices ? (shape.bonesPerVertex == 2 ? "ivec2" : "ivec4") : type;
        text += FormatString("layout(location = %d) in %s%s in_boneIndices;\n", location++, shape.integerIndices ? highp : "", indexType).c_str();
        text += FormatString("layout(location = %d) in %s in_boneWeights;\n", location++, type).c_str();
    }
    else
        text += FormatString("layout(location = %d) in %s%s in_boneIndices;\n", location++, highp, shape.integerIndices ? "int" : "float").c_str();
    if (tangents)
        text += FormatString("layout(location = %d) in vec4 in_tangent;\n", location++).c_str();

    text += "out vec3 out_pos;\n";
    if (normals)
        text += "out vec3 out_normal;\n";
    if (tangents)
        text += "out vec4 out_tangent;\n";

    switch (shape.methodType)
    {
        case kTFMethodUniformBuffer:
            text += "uniform MtxBlock {\n    vec4 bones[max_bone_count*3];\n} Matrices;\n";
            text += "#define GET_MATRIX(idx) mat4(Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], "
                    "Matrices.bones[int(idx)*3 + 2], vec4(0.0, 0.0, 0.0, 1.0))\n";
            break;
        case kTFMethodTexture:
            text += FormatString("uniform %ssampler2D bones;\n", highp).c_str();
            // Samples at texel centres: across, 0.166, 0.5 and 0.833 are the middles of three
            // texels. Down, bone 2 of 8 reads at 2 / 8 + 0.5 / 8 = 0.3125, the middle of the third
            // row. The macro uses textureLod with level 0, so no mip is selected.
            text += "#define GET_MATRIX(idx) mat4(textureLod(bones, vec2(0.166, float(idx) * max_bone_count_inv + half_texel), 0.0), "
                    "textureLod(bones, vec2(0.5, float(idx) * max_bone_count_inv + half_texel), 0.0), "
                    "textureLod(bones, vec2(0.833, float(idx) * max_bone_count_inv + half_texel), 0.0), vec4(0.0, 0.0, 0.0, 1.0))\n";
            break;
        default:
            text += "uniform vec4 bones[max_bone_count*3];\n";
            text += "#define GET_MATRIX(idx) mat4(bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2], "
                    "vec4(0.0, 0.0, 0.0, 1.0))\n";
            break;
    }

    text += "void main(void)\n{\n";
    text += "    vec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (shape.bonesPerVertex == 2)
    {
        // Two weights are scaled to sum to 1, so 0.3 and 0.3 become 0.5 each. The four-weight case
        // below uses its weights as they come, so they should already sum to 1.
        text += "    vec2 normWeights = in_boneWeights / (in_boneWeights.x + in_boneWeights.y);\n";
        text += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * normWeights.x;\n";
        // Bones with zero weight are skipped, which saves their matrix reads.
        text += "    if (normWeights.y > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.y) * normWeights.y;\n";
    }
    else if (shape.bonesPerVertex == 4)
    {
        text += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n";
        text += "    if (in_boneWeights.y > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights.y;\n";
        text += "    if (in_boneWeights.z > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights.z;\n";
        text += "    if (in_boneWeights.w > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights.w;\n";
    }
    else
        text += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // The vector stands on the left because GET_MATRIX puts matrix rows into mat4 columns. Each
    // result component is then the dot product of the position with one row; swapping the operands
    // would apply the transpose.
    text += "    out_pos = (inpos * localToWorldMatrix).xyz;\n";
    text += "    gl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the bone's translation out of normals and tangents. Neither is made unit
    // length again here, and the tangent's own w passes through unchanged.
    if (normals)
        text += "    out_normal = (vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (tangents)
        text += "    out_tangent = vec4((vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    text += "}\n";
    return text;
}

// ---- The device's skinning ----

TransformFeedbackSkinningGLES::TransformFeedbackSkinningGLES(GfxDeviceGLES& device) : m_Device(device) {}

TransformFeedbackSkinningGLES::~TransformFeedbackSkinningGLES()
{
    ReleasePrograms();
}

// Brings a pose buffer's bones up to date, choosing a storage method on first use or when the old
// one no longer fits.
void TransformFeedbackSkinningGLES::UpdatePoseBuffer(TransformFeedbackSkinPoseBuffer& buffer, const Matrix4x4f* matrices, uint32_t boneCount)
{
    // Rounds up to a multiple of 8, so 13 bones become 16 and 16 stay 16. Meshes with similar bone
    // counts can then share a program.
    const uint32_t poseCount = (boneCount + 7) & ~7u;
    // A method that still fits the new count is kept, even if ChooseMethod would now pick another.
    // The null test below makes the replacement, so it relies on ZELKO_DELETE clearing the
    // pointer.
    if (poseCount != buffer.poseCount && buffer.method != nullptr && !buffer.method->SupportsBoneCount(poseCount))
        ZELKO_DELETE(buffer.method, kMemGfxDevice);
    buffer.poseCount = poseCount;
    if (buffer.method == nullptr)
        buffer.method = CreateMethod(TFSkinningLimits::FromCaps().ChooseMethod(poseCount), m_Device);
    // Storage covers the rounded count, but only the real bones are written; the padding entries
    // receive no matrix here.
    float* storage = buffer.method->GetBoneStorage(size_t(poseCount) * kFloatsPerBone);
    if (storage != nullptr && matrices != nullptr)
        WriteBoneLayout(matrices, std::min(poseCount, boneCount), storage);
    buffer.method->CommitBones();
}

// Answers the cached program for a shape or builds it, and null when compiling or linking fails. A
// failure is not cached, so the next request with that shape tries again.
const TransformFeedbackSkinningGLES::CachedProgram* TransformFeedbackSkinningGLES::FindOrBuildProgram(const TFSkinningShape& shape)
{
    auto found = m_Programs.find(shape);
    if (found != m_Programs.end())
        return &found->second;
    GLESApiLayer& api = m_Device.GetApi();
    const bool es = IsGLESDeviceLevelES(api.GetLevel());
    // One fragment shader serves all programs, because its text does not depend on the shape.
    if (m_FragmentShader == 0)
    {
        CompileOrReport(api, 4, GenerateTFSkinningFragmentShader(es), m_FragmentShader,
                        "ERROR: Unable to compile Transform Feedback fragment shader!\n");
        if (m_FragmentShader == 0)
            return nullptr;
    }
    GLuint vertex = 0;
    CompileOrReport(api, 0, GenerateTFSkinningVertexShader(es, shape), vertex, "ERROR: Unable to compile Transform Feedback vertex shader!\n");
    if (vertex == 0)
        return nullptr;
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, m_FragmentShader);
    const char* varyings[3];
    GLsizei varyingCount = 0;
    // The varyings are captured in the order of this list, interleaved without gaps, so the
    // destination holds position, normal, tangent for each vertex.
    if ((shape.channelFlags & 1u) != 0)
        varyings[varyingCount++] = "out_pos";
    if ((shape.channelFlags & 2u) != 0)
        varyings[varyingCount++] = "out_normal";
    if ((shape.channelFlags & 4u) != 0)
        varyings[varyingCount++] = "out_tangent";
    // GL takes up the varyings only at link time, so this has to come before LinkProgram.
    api.gl.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    GLint linked = GL_FALSE;
    api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        PrintfConsole("ERROR: Unable to link Transform Feedback shader!\n");
        api.DeleteProgram(program);
        api.DeleteShader(vertex);
        return nullptr;
    }
    CachedProgram entry;
    entry.program = program;
    entry.vertexShader = vertex;
    // boneLocation has two meanings: a uniform block index for the uniform buffer method,
    // otherwise a uniform location.
    if (shape.methodType == kTFMethodUniformBuffer)
    {
        entry.boneLocation = api.gl.glGetUniformBlockIndex(program, "MtxBlock");
        api.gl.glUniformBlockBinding(program, entry.boneLocation, 0);
    }
    else
    {
        entry.boneLocation = uint32_t(api.gl.glGetUniformLocation(program, "bones"));
        if (shape.methodType == kTFMethodTexture)
        {
            // glUniform1i acts on the current program. Going through the state record keeps its
            // idea of the current program right. The 0 is the texture unit that the texture method
            // binds to.
            m_Device.GetStateRecord().SetProgram(program, false, 0, 0);
            api.gl.glUniform1i(GLint(entry.boneLocation), 0);
        }
    }
    // The address is kept in queued requests, so an entry must not go away while a request still
    // names it.
    return &m_Programs.emplace(shape, entry).first->second;
}

// Checks a skinning request and queues it; nothing is drawn until Flush. A request without bones,
// without vertices or without a usable program is dropped.
void TransformFeedbackSkinningGLES::Skin(const VertexStreamSource* streams, int streamCount, TransformFeedbackSkinPoseBuffer& poseBuffer,
                                         GfxBuffer& destination, int vertexCount, int bonesPerVertex, VertexDeclaration& declaration,
                                         uint32_t channelFlags)
{
    // A pose buffer never updated has no bones to skin with.
    if (poseBuffer.method == nullptr || vertexCount <= 0)
        return;
    // The streams are copied into a fixed array in the request, so a larger count would write past
    // its end.
    ZELKO_FAIL_IF_VOID(streamCount < 0 || streamCount > Request::kMaxStreams,
                       FormatString("GPU skinning reads at most %d vertex streams, not %d", Request::kMaxStreams, streamCount).c_str());
    // The product is taken in 64 bits so that it cannot wrap. With position, normal and tangent,
    // 1000 vertices need 40000 bytes.
    ZELKO_FAIL_IF_VOID(uint64_t(vertexCount) * CapturedStride(channelFlags) > destination.desc.size,
                       FormatString("GPU skinning of %d vertices does not fit the destination buffer of %llu bytes", vertexCount,
                                    (unsigned long long)destination.desc.size).c_str());
    TFSkinningShape shape{poseBuffer.poseCount, poseBuffer.method->type, bonesPerVertex, channelFlags};
    const int indexChannel = GetSkinChannel(kSkinBoneIndices, bonesPerVertex, channelFlags);
    if (indexChannel >= 0)
    {
        const int format = static_cast<VertexDeclarationGLES&>(declaration).channels.channels[indexChannel].format;
        // The shader input has to be an integer type exactly when the vertex format delivers
        // integers, so the declaration's index format becomes part of the shape.
        shape.integerIndices = (m_Device.GetApi().GetTranslationTables().GetVertexFormat(format).flags & GLESTranslationTables::kVertexFlagInteger) != 0;
    }
    const CachedProgram* program = FindOrBuildProgram(shape);
    if (program == nullptr)
        return;
    Request request;
    std::copy(streams, streams + streamCount, request.streams);
    request.streamCount = streamCount;
    request.program = program;
    request.destination = &destination;
    request.poseBuffer = &poseBuffer;
    request.vertexCount = vertexCount;
    request.bonesPerVertex = bonesPerVertex;
    request.declaration = &declaration;
    request.channelFlags = channelFlags;
    // The stream array is copied, but the pose buffer, destination and declaration are held by
    // pointer and must stay alive until Flush or until DropRequests removes the request.
    m_Queue.emplace(program->program, request);
}

// Draws all queued requests with rasterisation off and answers how many there were. An empty queue
// returns before any GL state is touched.
int TransformFeedbackSkinningGLES::Flush()
{
    if (m_Queue.empty())
        return 0;
    GLESApiLayer& api = m_Device.GetApi();
    GLESStateRecord& state = m_Device.GetStateRecord();
    // Draws need a complete framebuffer even with rasterisation discarded.
    m_Device.GetFramebuffers().ApplyPending(false);
    api.Enable(kGLESCapRasterizerDiscard);
    int draws = 0;
    for (auto& entry : m_Queue)
    {
        Request& request = entry.second;
        BufferGLES& destination = static_cast<BufferGLES&>(*request.destination);
        // A destination that has no GL buffer yet gets one now, since the capture needs a buffer
        // to write to.
        if (destination.GetDataBuffer() == nullptr)
            destination.GiveStorage(nullptr);
        DataBufferGLES& captured = *destination.GetDataBuffer();
        captured.EnsureStorage(destination.desc.size);
        api.BindTransformFeedbackBuffer(0, captured.GetName());
        // The program comes before Apply, because the uniform method writes into whichever program
        // is current.
        state.SetProgram(request.program->program, false, 0, 0);
        request.poseBuffer->method->Apply(request.program->boneLocation);
        const VertexChannelsInfo& channels = static_cast<VertexDeclarationGLES*>(request.declaration)->channels;
        BindVertexAttributes(m_Device, GetSkinChannelMask(request.bonesPerVertex, request.channelFlags), channels, request.streams,
                             request.streamCount, 0, 0);
        // Each vertex is drawn as one point, so it is captured once and in input order, as the
        // size check in Skin assumes.
        api.DrawWithTransformFeedback(kPointsTopology, GLsizei(request.vertexCount));
        request.poseBuffer->method->AfterDraw();
        captured.MarkWritten();
        // Streams without a buffer, or whose buffer has no GL storage, are passed over.
        for (int s = 0; s < request.streamCount; ++s)
            if (request.streams[s].buffer != nullptr)
                if (DataBufferGLES* source = static_cast<BufferGLES*>(request.streams[s].buffer)->GetDataBuffer())
                    source->MarkUsed();
        ++draws;
    }
    m_Queue.clear();
    // Rasterisation must be switched on again, or later ordinary draws would produce no pixels.
    api.Disable(kGLESCapRasterizerDiscard);
    if (GraphicsCaps::Instance().gles.hasUniformBuffers)
        api.BindUniformBuffer(0, 0);
    // The last destination is taken off the capture binding, so later draws can read the skinned
    // vertices from it as a vertex source.
    api.BindTransformFeedbackBuffer(0, 0);
    // The draws' program is made current again at the next draw.
    if (GlslGpuProgramGLES* active = m_Device.GetActiveProgram())
        active->MarkMakeCurrent();
    return draws;
}

// Removes requests that name either object; a null argument matches nothing. It has to run before
// such an object is freed, because the requests hold bare pointers.
void TransformFeedbackSkinningGLES::DropRequests(const GPUSkinPoseBuffer* poseBuffer, const GfxBuffer* destination)
{
    for (auto it = m_Queue.begin(); it != m_Queue.end();)
    {
        const Request& request = it->second;
        const bool named = (poseBuffer != nullptr && request.poseBuffer == poseBuffer) ||
                           (destination != nullptr && request.destination == destination);
        // erase answers the next element, so the loop goes on without touching the removed one.
        it = named ? m_Queue.erase(it) : std::next(it);
    }
}

// Also leaves the object ready for use again: with the cache empty and the fragment shader at 0,
// the next request builds both anew.
void TransformFeedbackSkinningGLES::ReleasePrograms()
{
    GLESApiLayer& api = m_Device.GetApi();
    // Requests point at entries of m_Programs, so the queue is emptied before the programs go.
    m_Queue.clear();
    for (auto& entry : m_Programs)
    {
        api.DeleteProgram(entry.second.program);
        api.DeleteShader(entry.second.vertexShader);
    }
    m_Programs.clear();
    if (m_FragmentShader != 0)
        api.DeleteShader(m_FragmentShader);
    m_FragmentShader = 0;
}

// ---- The device's operations ----

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Null when bit 0 of the skinning flags is clear. UpdateSkinPoseBuffer, SkinOnGPU and
    // DeleteGPUSkinPoseBuffer all accept that null. A new buffer has no method until its first
    // update.
    if ((GraphicsCaps::Instance().gpuSkinningFlags & 1u) == 0)
        return nullptr;
    return ZELKO_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice)();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Checks the member directly rather than calling GetSkinning, which would create the skinning
    // object just to search an empty queue.
    if (m_Skinning != nullptr)
        m_Skinning->DropRequests(buffer, nullptr);
    // Deleted as its real type, so that the destructor which frees the bone method runs.
    TransformFeedbackSkinPoseBuffer* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(buffer);
    ZELKO_DELETE(pose, kMemGfxDevice);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData)
{
    if (skinData == nullptr)
        return;
    // The matrices may still be being written by a job, so its fence is waited for before they are
    // read.
    if (!skinData->fence.IsEmpty())
        SyncFence(skinData->fence);
    if (buffer != nullptr)
        GetSkinning().UpdatePoseBuffer(*static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), skinData->matrices, skinData->count);
    // The job output is used up by this call, also when the pose buffer is null, so the caller
    // must not touch it afterwards.
    ReleaseMatrixArrayJobOutput(skinData);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                              int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow)
{
    TransformFeedbackSkinningGLES& skinning = GetSkinning();
    // A null argument skips only this request; with flushNow set, those queued earlier are still
    // drawn.
    if (poseBuffer != nullptr && destination != nullptr && declaration != nullptr)
        skinning.Skin(streams, streamCount, *static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), *destination, vertexCount,
                      bonesPerVertex, *declaration, channelFlags);
    if (flushNow)
        skinning.Flush();
}

TransformFeedbackSkinningGLES& GfxDeviceGLES::GetSkinning()
{
    // Made on first use, so a device that never skins on the GPU holds no skinning object.
    if (m_Skinning == nullptr)
        m_Skinning = std::make_unique<TransformFeedbackSkinningGLES>(*this);
    return *m_Skinning;
}
