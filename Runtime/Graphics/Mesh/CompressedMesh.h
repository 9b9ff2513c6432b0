#pragma once
// A mesh's geometry quantised into packed bit vectors: positions, texture coordinate sets,
// normal and tangent x and y with the signs of the rest, colours, bone weights in 31sts with their
// bone indices, and the index bytes as 16-bit units. It exists only while a mesh is transferred:
// the writer encodes the live geometry into it and the readers decode it back. A record read from
// a file is checked whole before decoding, and one that does not fit together changes nothing.
// Plain data, used on the thread that transfers the mesh.
#include <cstdint>
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class Mesh;

// Bits per value the encoder gives each kind of attribute.
struct MeshCompressionBits
{
    int position;
    int normal;
    int texCoord;
    int color;
};

struct CompressedMesh
{
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;
    // Four bits per texture coordinate set: bit 2 present, bits 0-1 the dimension minus 1. 0 means
    // set 0 when m_UV holds values, and set 1 too when it holds four per vertex, both of two.
    uint32_t m_UVInfo = 0;

    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // Replaces the mesh's index bytes (its index format stays), vertex layout and bone weights;
    // "Corrupt compressed mesh" and false, with the mesh unchanged, when the record does not fit
    // together.
    bool Decompress(Mesh& mesh) const;
    // The counts agree with each other, every vector's bytes hold its items, no vector claims far
    // more items than the record stores bits, and the texture values cover the sets it names.
    bool IsValid() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};
