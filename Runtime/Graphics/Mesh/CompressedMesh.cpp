/*
 * Converts a mesh's geometry to and from quantised bit vectors. Compress pulls each vertex channel
 * out as floats, packs it and leaves the vectors of absent channels empty, which is how Decompress
 * later knows what to rebuild. Decompress first runs IsValid and decodes the bone weights, the two
 * steps that can refuse a record, and then unshares the mesh, lays out its vertex buffer and fills
 * it channel by channel. The order of texture sets, of signs and of weights is not stored, so both
 * directions must walk them alike.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kTexCoordSets = 8;
constexpr uint32_t kFullWeight = 31;
// How many items beyond its stored bits a record may hold: the constant values of a small mesh.
constexpr uint64_t kConstantItems = 64;

// The dimension of each texture coordinate set the record holds (0: absent).
void TexCoordDimensions(uint32_t uvInfo, uint64_t uvValues, uint64_t vertexCount, int dimensions[kTexCoordSets])
{
    for (int set = 0; set < kTexCoordSets; ++set)
    {
        // A value of 0x65 reads as nibble 5 for set 0, present with dimension 2, and nibble 6 for
        // set 1, present with dimension 3. A nibble without bit 2 counts as absent whatever its
        // low bits say.
        const uint32_t nibble = (uvInfo >> (4 * set)) & 0xFu;
        dimensions[set] = uvInfo != 0 && (nibble & 4u) != 0 ? int(nibble & 3u) + 1 : 0;
    }
    if (uvInfo == 0 && uvValues > 0)
    {
        // With no set information the value count decides: for 100 vertices, 200 values give one
        // set and 400 give two.
        dimensions[0] = 2;
        dimensions[1] = uvValues == vertexCount * 4 ? 2 : 0;
    }
}

// A channel as dimension floats per vertex, whatever its stored format.
void ExtractFloats(const VertexData& data, int channel, int dimension, float* out)
{
    VertexData destination;
    destination.InitSingleChannel(data.GetVertexCount(), channel, ChannelFormat{kVertexFormatFloat, uint8_t(dimension)});
    VertexData::ExtractChannel(data.GetVertexCount(), 1u << channel, data, destination, out);
}

inline float ClampToUnit(float v)
{
    // NaN fails the first comparison and becomes 0, so the result can be converted to an integer
    // whatever the input.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A unit vector's z from its x and y and the stored sign; (x, y, 0) normalised when x and y are
// already too long.
void RebuildZ(float& x, float& y, float& z, uint32_t positive)
{
    // For x 0.6 and y 0 the rest is 0.64 and z is 0.8, or -0.8 when the sign is 0. Quantising can
    // push x and y past unit length: 0.8 and 0.8 leave -0.28, so they are scaled to about 0.707
    // each with z 0. The length divided by is then above 1, never zero.
    const float rest = 1.0f - x * x - y * y;
    if (rest >= 0.0f)
        z = std::sqrt(rest);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    if (positive == 0)
        z = -z;
}
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    *this = CompressedMesh();
    const VertexData& data = mesh.GetVertexData();
    const uint32_t n = mesh.HasVertexData() ? data.GetVertexCount() : 0;

    dynamic_array<float> values(kMemTempAlloc);
    if (n > 0 && data.HasChannel(kShaderChannelVertex))
    {
        values.resize_initialized(size_t(n) * 3, 0.0f);
        ExtractFloats(data, kShaderChannelVertex, 3, values.data());
        m_Vertices.Pack(values.data(), 3, 3 * sizeof(float), int(n), bits.position, false);
    }

    // Index bytes travel as 16-bit units whatever the index format.
    const dynamic_array<uint8_t>& indexBytes = mesh.GetIndexBuffer();
    dynamic_array<uint16_t> units(kMemTempAlloc);
    // A 32-bit index takes two units: six of them are 24 bytes and so 12 units.
    units.resize_uninitialized(indexBytes.size() / 2);
    if (!units.empty())
        memcpy(units.data(), indexBytes.data(), units.size() * 2);
    m_Triangles.Pack(units.data(), int(units.size()));

    values.clear();
    for (int set = 0; set < kTexCoordSets && n > 0; ++set)
    {
        const int channel = kShaderChannelTexCoord0 + set;
        if (!data.HasChannel(channel))
            continue;
        const int dimension = data.GetChannel(channel).GetDimension();
        // Dimension 3 in set 1 adds 6 shifted left by 4, which is 0x60.
        m_UVInfo |= (4u | uint32_t(dimension - 1)) << (4 * set);
        // The sets lie one after another in a single array, each with its own dimension. The
        // offset is noted before the array grows, and the data pointer is fetched afterwards
        // because growing may move the storage.
        const size_t at = values.size();
        values.resize_initialized(at + size_t(n) * size_t(dimension), 0.0f);
        ExtractFloats(data, channel, dimension, values.data() + at);
    }
    if (!values.empty())
        m_UV.Pack(values.data(), int(values.size()), int(values.size() * sizeof(float)), 1, bits.texCoord, true);

    dynamic_array<float> pairs(kMemTempAlloc);
    dynamic_array<uint32_t> signs(kMemTempAlloc);
    for (const int channel : {int(kShaderChannelNormal), int(kShaderChannelTangent)})
    {
        if (n == 0 || !data.HasChannel(channel))
            continue;
        const bool tangent = channel == kShaderChannelTangent;
        const int dimension = tangent ? 4 : 3;
        values.clear();
        values.resize_initialized(size_t(n) * dimension, 0.0f);
        ExtractFloats(data, channel, dimension, values.data());
        pairs.resize_uninitialized(size_t(n) * 2);
        signs.clear();
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* vector = values.data() + size_t(v) * dimension;
            pairs[2 * v] = vector[0];
            pairs[2 * v + 1] = vector[1];
            // A tangent adds two signs per vertex, z and then w, and a normal adds one. Decompress
            // indexes the signs by this layout and IsValid checks their number against it.
            signs.push_back(vector[2] > 0.0f ? 1u : 0u);
            if (tangent)
                signs.push_back(vector[3] > 0.0f ? 1u : 0u);
        }
        (tangent ? m_Tangents : m_Normals).Pack(pairs.data(), 2, 2 * sizeof(float), int(n), bits.normal, false);
        (tangent ? m_TangentSigns : m_NormalSigns).Pack(signs.data(), int(signs.size()));
    }

    if (n > 0 && data.HasChannel(kShaderChannelColor))
    {
        dynamic_array<ColorRGBAf> colors(size_t(n), ColorRGBAf(0, 0, 0, 0), kMemTempAlloc);
        mesh.ExtractColors(colors.data());
        m_FloatColors.Pack(&colors[0].r, 4, sizeof(ColorRGBAf), int(n), bits.color, false);
    }

    const dynamic_array<BoneWeights4>& skin = mesh.GetSharedMeshData().GetBoneWeights4();
    if (n > 0 && mesh.GetSharedMeshData().HasBoneWeights() && skin.size() == n)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneWeights4& vertex : skin)
        {
            // Finds the highest slot with a non-zero weight, or 0 when there is none. It decides
            // below whether a fourth bone is needed or the remainder goes to a stored weight.
            int last = 0;
            for (int slot = 3; slot > 0 && last == 0; --slot)
                last = vertex.weight[slot] != 0.0f ? slot : 0;
            uint32_t total = 0;
            for (int slot = 0; slot < 3 && slot <= last && total < kFullWeight; ++slot)
            {
                // Weights are cut down to whole 31sts. Weights 0.5 and 0.5 give 15 and 15, and the
                // missing 1 makes the second 16. Weights 0.4, 0.3, 0.2 and 0.1 store 12, 9 and 6
                // with four bones, leaving 4 for the last. A full first weight gives 31 and ends
                // the vertex after one item. No count per vertex is stored: the running total is
                // what marks its end.
                const uint32_t q = uint32_t(ClampToUnit(vertex.weight[slot]) * float(kFullWeight));
                weights.push_back(q);
                bones.push_back(uint32_t(vertex.boneIndex[slot]));
                total += q;
            }
            // The last weight is implied by the others when all four are used; otherwise the
            // rounding remainder goes to the last stored one, so a vertex always sums to 31.
            if (total < kFullWeight)
            {
                if (last == 3)
                    bones.push_back(uint32_t(vertex.boneIndex[3]));
                else
                    weights.back() += kFullWeight - total;
            }
        }
        m_Weights.Pack(weights.data(), int(weights.size()));
        m_BoneIndices.Pack(bones.data(), int(bones.size()));
    }
}

bool CompressedMesh::IsValid() const
{
    const uint64_t values = m_Vertices.m_NumItems;
    if (values % 3 != 0)
        return false;
    // The position count defines the vertex count that the other per-vertex vectors are measured
    // against. The arithmetic is in 64 bits, so multiples of a large count cannot wrap.
    const uint64_t n = values / 3;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    // Items of bit size 0 take no bytes, so a count read from a file could ask for any amount of
    // memory: no vector may hold more items than the record stores bits, but for a few constants.
    uint64_t storedBits = 0;
    for (const PackedBitVectorFloat* vector : {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors})
        storedBits += uint64_t(vector->m_Data.size()) * 8;
    for (const PackedBitVectorInt* vector : {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles})
        storedBits += uint64_t(vector->m_Data.size()) * 8;
    // The limit is shared: if all vectors together hold 100 bytes, each may claim up to 864 items.
    // This has to hold before Decompress sizes its arrays from those counts.
    const uint64_t mostItems = storedBits + kConstantItems;
    for (const PackedBitVectorFloat* vector : {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors})
        if (!vector->IsReadable() || vector->m_NumItems > mostItems)
            return false;
    for (const PackedBitVectorInt* vector : {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles})
        if (!vector->IsReadable() || vector->m_NumItems > mostItems)
            return false;
    int dimensions[kTexCoordSets];
    TexCoordDimensions(m_UVInfo, m_UV.m_NumItems, n, dimensions);
    uint64_t needed = 0;
    for (int set = 0; set < kTexCoordSets; ++set)
        needed += uint64_t(dimensions[set]) * n;
    // Surplus texture values are accepted; only too few make the record invalid.
    return needed <= m_UV.m_NumItems;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t n = m_Vertices.m_NumItems / 3;
    dynamic_array<BoneWeights4> skin(kMemTempAlloc);
    bool fits = IsValid();
    if (fits && m_Weights.m_NumItems != 0)
    {
        // Decoded before anything changes, as running out of bone indices refuses the record.
        dynamic_array<uint32_t> weights(size_t(m_Weights.m_NumItems), 0u, kMemTempAlloc);
        dynamic_array<uint32_t> bones(size_t(m_BoneIndices.m_NumItems), 0u, kMemTempAlloc);
        m_Weights.Unpack(weights.data());
        m_BoneIndices.Unpack(bones.data());
        // Slots that the record does not fill keep weight 0 and bone 0.
        skin.resize_initialized(n, BoneWeights4{{0, 0, 0, 0}, {0, 0, 0, 0}});
        size_t bone = 0;
        uint32_t vertex = 0;
        int slot = 0;
        uint64_t total = 0;
        // Mirrors the encoder. A vertex ends when its total reaches 31 or after its third stored
        // weight, so 15 and 16 finish one in two steps. After 12, 9 and 6 the total is 27, so slot
        // 3 gets 4/31 and takes one more bone index without a stored weight. Weights beyond the
        // last vertex are ignored.
        for (size_t i = 0; i < weights.size() && vertex < n && fits; ++i)
        {
            fits = bone < bones.size();
            if (!fits)
                break;
            skin[vertex].weight[slot] = float(weights[i]) / float(kFullWeight);
            skin[vertex].boneIndex[slot] = int32_t(bones[bone++]);
            total += weights[i];
            if (total < kFullWeight && slot == 2)
            {
                fits = bone < bones.size();
                if (!fits)
                    break;
                skin[vertex].weight[3] = float(kFullWeight - total) / float(kFullWeight);
                skin[vertex].boneIndex[3] = int32_t(bones[bone++]);
            }
            if (total >= kFullWeight || slot == 2)
            {
                ++vertex;
                slot = 0;
                total = 0;
            }
            else
                ++slot;
        }
    }
    if (!fits)
    {
        ErrorStringObject("Corrupt compressed mesh", mesh.GetInstanceID());
        return false;
    }

    // From here on the mesh is modified, so every refusal has to come earlier. Unsharing comes
    // before the reference is taken, so that the writes go to this mesh's own data and not to data
    // it shared with others.
    mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedData;
    dynamic_array<uint16_t> units(size_t(m_Triangles.m_NumItems), uint16_t(0), kMemTempAlloc);
    m_Triangles.Unpack(units.data());
    shared.m_IndexBuffer.resize_uninitialized(units.size() * 2);
    if (!units.empty())
        memcpy(shared.m_IndexBuffer.data(), units.data(), units.size() * 2);

    int dimensions[kTexCoordSets];
    TexCoordDimensions(m_UVInfo, m_UV.m_NumItems, n, dimensions);
    ChannelFormat formats[kShaderChannelCount];
    // Channels start from the default formats, and only the texture dimensions and, where needed,
    // the colour format are replaced. The float writes below rely on those defaults for positions,
    // normals and tangents.
    memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    uint32_t mask = n > 0 ? kMeshChannelPosition : 0u;
    if (m_Normals.m_NumItems != 0)
        mask |= kMeshChannelNormal;
    for (int set = 0; set < kTexCoordSets; ++set)
        if (dimensions[set] != 0)
        {
            mask |= 1u << (kShaderChannelTexCoord0 + set);
            formats[kShaderChannelTexCoord0 + set].dimension = uint8_t(dimensions[set]);
        }
    if (m_Tangents.m_NumItems != 0)
        mask |= kMeshChannelTangent;
    // Bytes can only express colours from 0 to 1. A packed range starting at 0 and spanning 2
    // reaches past that, so such colours keep a float format.
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= kMeshChannelColor;
        if (floatColors)
            formats[kShaderChannelColor] = ChannelFormat{kVertexFormatFloat, 4};
    }
    if (m_Weights.m_NumItems != 0)
        mask |= kShaderChannelsSkin;
    // The layout must be settled before any channel pointer or stride is asked for below.
    mesh.ResizeVerticesWithFormats(n, mask, mask, formats);

    VertexData& data = shared.m_VertexData;
    if (n > 0 && data.GetData() != nullptr)
    {
        auto channelStart = [&](int channel) { return reinterpret_cast<float*>(data.GetChannelPointer(channel, 0)); };
        m_Vertices.Unpack(channelStart(kShaderChannelVertex), 3, int(data.GetChannelStride(kShaderChannelVertex)));
        int value = 0;
        for (int set = 0; set < kTexCoordSets; ++set)
            if (dimensions[set] != 0)
            {
                const int channel = kShaderChannelTexCoord0 + set;
                // The running offset steps over the sets already read: with 100 vertices and a
                // first set of dimension 2, the next set starts at value 200.
                m_UV.Unpack(channelStart(channel), dimensions[set], int(data.GetChannelStride(channel)), value, int(n));
                value += int(n) * dimensions[set];
            }

        dynamic_array<float> pairs(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        for (const int channel : {int(kShaderChannelNormal), int(kShaderChannelTangent)})
        {
            const bool tangent = channel == kShaderChannelTangent;
            const PackedBitVectorFloat& packed = tangent ? m_Tangents : m_Normals;
            const PackedBitVectorInt& packedSigns = tangent ? m_TangentSigns : m_NormalSigns;
            if (packed.m_NumItems == 0)
                continue;
            pairs.resize_uninitialized(size_t(n) * 2);
            signs.resize_uninitialized(packedSigns.m_NumItems);
            packed.Unpack(pairs.data(), 2, 2 * sizeof(float));
            packedSigns.Unpack(signs.data());
            const int signsPerVertex = tangent ? 2 : 1;
            for (uint32_t v = 0; v < n; ++v)
            {
                float vector[4] = {pairs[2 * v], pairs[2 * v + 1], 0.0f, 0.0f};
                RebuildZ(vector[0], vector[1], vector[2], signs[size_t(v) * signsPerVertex]);
                if (tangent)
                    vector[3] = signs[size_t(v) * 2 + 1] == 1 ? 1.0f : -1.0f;
                memcpy(data.GetChannelPointer(channel, v), vector, sizeof(float) * (tangent ? 4 : 3));
            }
        }

        if (m_FloatColors.m_NumItems != 0)
        {
            dynamic_array<float> colors(size_t(n) * 4, 0.0f, kMemTempAlloc);
            m_FloatColors.Unpack(colors.data(), 4, 4 * sizeof(float));
            for (uint32_t v = 0; v < n; ++v)
            {
                uint8_t* out = data.GetChannelPointer(kShaderChannelColor, v);
                if (floatColors)
                    memcpy(out, colors.data() + size_t(v) * 4, 4 * sizeof(float));
                else
                    for (int c = 0; c < 4; ++c)
                        out[c] = uint8_t(ClampToUnit(colors[size_t(v) * 4 + c]) * 255.0f + 0.5f);
            }
        }
    }
    if (m_Weights.m_NumItems != 0)
        mesh.SetBoneWeights(skin.data(), n);
    mesh.SetChannelsDirty(mask, true);
    return true;
}
