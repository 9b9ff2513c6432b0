#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

class DataBufferGLES;
class GfxDeviceGLES;
class GLESApiLayer;
class VertexDeclaration;

// How a skinning program reads its bones: a uniform vec4 array, a uniform block, or a float
// texture of three texels a bone.
enum TFMethodType : uint32_t
{
    kTFMethodUniform = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2
};

// The device limits a method choice reads.
struct TFSkinningLimits
{
    int maxVertexUniformComponents = 0;
    int maxUniformBlockSize = 0;
    bool hasUniformBuffers = false;
    int maxTextureSize = 0;

    // The limits of the running device's capabilities.
    static TFSkinningLimits FromCaps();
    // Whether a method of the type can hold poseCount bones.
    bool Holds(uint32_t type, uint32_t poseCount) const;
    // The method for a pose count: uniforms while they hold it with room to spare, then a
    // uniform block, then a texture.
    uint32_t ChooseMethod(uint32_t poseCount) const;
};

// The bone storage of one pose buffer, in the bone layout: per bone three vec4, the first three
// rows of its matrix. Storage is written by the CPU between GetBoneStorage and CommitBones and
// read by the skinning draws between Apply and AfterDraw. Used on the thread of the GL context.
class TFMethod
{
public:
    TFMethod(uint32_t methodType, GLESApiLayer& api) : type(methodType), m_Api(api) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    virtual float* GetBoneStorage(size_t floatCount) = 0;
    virtual void CommitBones() = 0;
    // location: the bone location of the program cache's entry.
    virtual void Apply(uint32_t location) = 0;
    virtual void AfterDraw() = 0;
    virtual bool SupportsBoneCount(uint32_t poseCount) const = 0;

    const uint32_t type;

protected:
    GLESApiLayer& m_Api;
};

// A skinning pose buffer of the OpenGL ES device: the pose count (bones rounded up to a multiple
// of 8, 0 before the first update) and the method that holds the bones, made on the first update
// and replaced when a new pose count does not fit it.
struct TransformFeedbackSkinPoseBuffer : GPUSkinPoseBuffer
{
    ~TransformFeedbackSkinPoseBuffer() override;
    uint32_t poseCount = 0;
    TFMethod* method = nullptr;
};

// The first three rows of each 4 x 4 column-major matrix, row by row (12 floats a bone).
void WriteBoneLayout(const Matrix4x4f* matrices, uint32_t count, float* out);

// What a skinning program is generated for.
struct TFSkinningShape
{
    uint32_t poseCount;
    uint32_t methodType;
    int32_t bonesPerVertex;
    uint32_t channelFlags;
    // The bone indices arrive as integers (a mesh's skin stream), not as floats: the program
    // declares them integer-typed, as an integer attribute is bound.
    bool integerIndices = false;
    bool operator<(const TFSkinningShape& other) const;
};

// The texts of the skinning programs: GLSL ES "300 es" or desktop "150".
std::string GenerateTFSkinningVertexShader(bool es, const TFSkinningShape& shape);
std::string GenerateTFSkinningFragmentShader(bool es);

// The device's transform-feedback skinning: generated programs cached by shape (with the one
// fragment shader they share) and the queue of requests, run in one batch by program with
// rasterisation discarded. A request names its pose buffer and destination buffer; deleting
// either drops its queued requests first, so a flush never reads a freed one. Owned by the
// device, used on the thread of the GL context.
class TransformFeedbackSkinningGLES
{
public:
    explicit TransformFeedbackSkinningGLES(GfxDeviceGLES& device);
    ~TransformFeedbackSkinningGLES();
    TransformFeedbackSkinningGLES(const TransformFeedbackSkinningGLES&) = delete;
    TransformFeedbackSkinningGLES& operator=(const TransformFeedbackSkinningGLES&) = delete;

    void UpdatePoseBuffer(TransformFeedbackSkinPoseBuffer& buffer, const Matrix4x4f* matrices, uint32_t boneCount);
    void Skin(const VertexStreamSource* streams, int streamCount, TransformFeedbackSkinPoseBuffer& poseBuffer, GfxBuffer& destination,
              int vertexCount, int bonesPerVertex, VertexDeclaration& declaration, uint32_t channelFlags);
    // Runs every queued request; answers how many skinning draws it made.
    int Flush();
    // Drops the queued requests that name the pose buffer or the destination (either may be null).
    void DropRequests(const GPUSkinPoseBuffer* poseBuffer, const GfxBuffer* destination);
    // Deletes the shared fragment shader and every cached program and vertex shader.
    void ReleasePrograms();

    size_t GetQueuedCount() const { return m_Queue.size(); }
    size_t GetProgramCount() const { return m_Programs.size(); }

private:
    struct CachedProgram
    {
        uint32_t program = 0;
        uint32_t vertexShader = 0;
        uint32_t boneLocation = 0;
    };
    struct Request
    {
        static constexpr int kMaxStreams = 4;
        VertexStreamSource streams[kMaxStreams];
        int streamCount;
        const CachedProgram* program;
        GfxBuffer* destination;
        TransformFeedbackSkinPoseBuffer* poseBuffer;
        int vertexCount;
        int bonesPerVertex;
        VertexDeclaration* declaration;
        uint32_t channelFlags;
    };

    const CachedProgram* FindOrBuildProgram(const TFSkinningShape& shape);

    GfxDeviceGLES& m_Device;
    std::map<TFSkinningShape, CachedProgram> m_Programs;
    std::multimap<uint32_t, Request> m_Queue;
    uint32_t m_FragmentShader = 0;
};
