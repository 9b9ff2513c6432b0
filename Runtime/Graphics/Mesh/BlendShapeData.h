#pragma once
// The blend shapes of a mesh: the shape vertices (position, normal and tangent deltas of one
// vertex, named by index), the shapes (ranges of those vertices), the channels (named sets of
// frames) and each frame's full weight. Plain data; the mesh's stored form reads and writes it.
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

