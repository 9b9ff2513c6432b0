#pragma once
// The blend shapes of a mesh: the shape vertices (position, normal and tangent deltas of one
// vertex, named by index, ascending within a frame), the shapes (frames: ranges of those
// vertices), the channels (named sets of frames in ascending full weight) and each frame's full
// weight. Plain data; the mesh's stored form reads and writes it, and skinning jobs read it from any
// thread while the mesh data they hold keeps it alive.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/CoreString.h"

struct BlendShapeVertex
{
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};
    uint32_t index = 0;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    // Interned: a mesh's channel names repeat across its copies and the renderers that bind them.
    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class T>
    void Transfer(T& transfer)
    {
        core::string text(name.c_str());
        transfer.Transfer(text, "name");
        if constexpr (T::kIsReading)
            name.Create(text.c_str(), kMemString);
        transfer.Align();
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights;

    // The first channel of that name hash, -1 when none.
    int GetChannelIndex(uint32_t nameHash) const;
    // The channel's name; "" for an index outside the channels.
    const char* GetChannelName(int index) const;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Align();
        transfer.Transfer(shapes, "shapes");
        transfer.Align();
        transfer.Transfer(channels, "channels");
        transfer.Align();
        transfer.Transfer(fullWeights, "fullWeights");
        transfer.Align();
    }
};


// Copies vertexCount vertices of stride bytes (position; then normal at byte 12 when the output has
// normals; then tangent at byte 24 when it also has tangents, its fourth component kept) from source
// to destination and adds the offsets of every channel whose weight is above 0.0001, each frame
// applied with its share of the weight (at most 1). Records of vertices past vertexCount and
// channels whose frames lie outside the data are left out.
void ApplyBlendShapes(const void* source, void* destination, uint32_t vertexCount, uint32_t stride, bool outputHasNormals,
                      bool outputHasTangents, const float* weights, int weightCount, const BlendShapeData& shapes);

// Adds the weighted offsets of four vertices to accumulators laid out as the x of the four, then
// their y, then their z (positions, and normals when wanted and a frame has them), with the same
// frames and weights as ApplyBlendShapes; each vertex's record is found by binary search.
void GetBlendShapeDeltasForVertices(const float* weights, int weightCount, const BlendShapeData& shapes, bool normalsWanted,
                                    const uint32_t vertices[4], float positions[12], float normals[12]);
