/*
 * Picks four points at a time on the vertices, edges or triangles of a mesh and gives back their
 * positions, normals and colours. Each entry point chooses the template for the mesh's colour
 * format, draws elements from the module's spawn tables and fetches their vertices with blend
 * shapes and skinning applied. Edge and triangle placement then blend three corners by weights,
 * and all placements end in the same normal offset and texture tint. The spawn tables, and the
 * skinning snapshot for a skinned source, must be ready before the call and belong to the mesh the
 * channels point into. The points depend on the order of the random draws, so moving a draw
 * changes the result for a given generator state.
 */
#include "Runtime/ParticleSystem/Modules/Shape/ShapeMeshSampling.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/VertexTransformKernels.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeSpawnMath.h"
#include "Runtime/ParticleSystem/Modules/Shape/ShapeTextureSampler.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

namespace
{
// MeshVertexChannels keeps plain pointers to these constants after FromMesh has returned, so they
// need static storage; locals would leave the pointers dangling.
const float kConstantNormal[3] = {0.0f, 0.0f, 1.0f};
const float kConstantUV[2] = {0.0f, 0.0f};
const float kWhiteFloats[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const uint8_t kWhiteBytes[4] = {255, 255, 255, 255};

const float* FloatsAt(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    // The stride is in bytes. Widening it first keeps the product from wrapping at 32 bits: 64 *
    // 70,000,000 is already past that range.
    return reinterpret_cast<const float*>(base + size_t(stride) * vertex);
}

// The vertex attributes of one slot per lane, skinned and blended when the source is a skinned
// renderer's mesh.
struct FetchedVertices : MeshSamples
{
    // Texture coordinates live here and not in MeshSamples because they are needed only until the
    // texture is sampled.
    float u[4], v[4];
};

// The skin matrix of one vertex: the weighted sum of its bones' matrices. An influence naming a
// bone the snapshot does not have contributes nothing.
void SkinMatrix(const ParticleSkinningSnapshot& skin, uint32_t vertex, float m[16])
{
    // The bones are accumulated into m, so it has to start at zero.
    std::memset(m, 0, sizeof(float) * 16);
    const auto add = [&](int32_t bone, float weight) {
        // The other weights are not raised to make up for a skipped bone: with weights 0.7 and 0.3
        // and the second bone missing, the matrix is 0.7 of the first.
        if (bone < 0 || bone >= skin.boneCount)
            return;
        const float* b = skin.boneMatrices[size_t(bone)].m_Data;
        for (int k = 0; k < 16; ++k)
            m[k] += weight * b[k];
    };
    // With one bone per vertex the influences are bare indices without weights, so the bone counts
    // in full. Any count other than 1 or 2 is read as the four-bone layout, which is why the
    // caller must rule out 0.
    if (skin.bonesPerVertex == 1)
        add(int32_t(static_cast<const uint32_t*>(skin.influences)[vertex]), 1.0f);
    else if (skin.bonesPerVertex == 2)
    {
        const BoneWeights2& w = static_cast<const BoneWeights2*>(skin.influences)[vertex];
        add(w.boneIndex[0], w.weight[0]);
        add(w.boneIndex[1], w.weight[1]);
    }
    else
    {
        const BoneWeights4& w = static_cast<const BoneWeights4*>(skin.influences)[vertex];
        for (int k = 0; k < 4; ++k)
            add(w.boneIndex[k], w.weight[k]);
    }
}

// Reads one vertex per lane, then applies the blend shapes and after them the bones. That order
// matters, since the blend deltas belong to the unskinned mesh and have to be carried along by the
// bones.
template<bool FloatColors>
void FetchMeshVertexAttributes(const ShapeModule& shape, const MeshVertexChannels& c, const uint32_t elements[4], const uint32_t slots[4], bool wantUV,
    FetchedVertices& out)
{
    uint32_t vertices[4];
    for (int l = 0; l < 4; ++l)
    {
        // Neither index is checked here. The element table must not be empty, because the choosers
        // fall back to element 0, and a slot must name one of the element's three stored indices.
        const uint32_t vertex = shape.m_SpawnElements[elements[l]].indices[slots[l]];
        vertices[l] = vertex;
        const float* p = FloatsAt(c.positions, c.positionStride, vertex);
        const float* n = FloatsAt(c.normals, c.normalStride, vertex);
        out.px[l] = p[0];
        out.py[l] = p[1];
        out.pz[l] = p[2];
        out.nx[l] = n[0];
        out.ny[l] = n[1];
        out.nz[l] = n[2];
        // Both formats end up as byte colours. The branch is settled at compile time, so the
        // template argument must match the channel's real format.
        if constexpr (FloatColors)
        {
            const float* f = FloatsAt(c.colors, c.colorStride, vertex);
            out.color[l] = ConvertToColorRGBA(ColorRGBAf(f[0], f[1], f[2], f[3]));
        }
        else
        {
            const uint8_t* b = c.colors + size_t(c.colorStride) * vertex;
            out.color[l] = ColorRGBA32(b[0], b[1], b[2], b[3]);
        }
        if (wantUV)
        {
            const float* t = FloatsAt(c.uvs, c.uvStride, vertex);
            out.u[l] = t[0];
            out.v[l] = t[1];
        }
        else
            out.u[l] = out.v[l] = 0.0f;
    }
    const ParticleSkinningSnapshot* skin = shape.m_SkinningSnapshot;
    if (skin == nullptr)
        return;
    if (!skin->blendShapeWeights.empty() && skin->blendShapes != nullptr)
    {
        // The deltas are grouped by component: four x values, then four y, then four z. Lane 2
        // therefore finds its y at index 6.
        float dp[12] = {}, dn[12] = {};
        GetBlendShapeDeltasForVertices(skin->blendShapeWeights.data(), int(skin->blendShapeWeights.size()), *skin->blendShapes, true, vertices, dp, dn);
        for (int l = 0; l < 4; ++l)
        {
            out.px[l] += dp[l];
            out.py[l] += dp[4 + l];
            out.pz[l] += dp[8 + l];
            out.nx[l] += dn[l];
            out.ny[l] += dn[4 + l];
            out.nz[l] += dn[8 + l];
        }
    }
    // Without bones SkinMatrix would yield a zero matrix and pull every point to the origin, so
    // the blended vertex is kept as it is.
    if (skin->boneCount == 0 || skin->bonesPerVertex == 0 || skin->influences == nullptr)
        return;
    for (int l = 0; l < 4; ++l)
    {
        float m[16];
        SkinMatrix(*skin, vertices[l], m);
        // The old coordinates are copied first because each of the three results needs all of
        // them.
        const float x = out.px[l], y = out.py[l], z = out.pz[l];
        out.px[l] = m[0] * x + m[4] * y + m[8] * z + m[12];
        out.py[l] = m[1] * x + m[5] * y + m[9] * z + m[13];
        out.pz[l] = m[2] * x + m[6] * y + m[10] * z + m[14];
        const float a = out.nx[l], b = out.ny[l], d = out.nz[l];
        // The translation in m[12] to m[14] is left out, since a normal is a direction and must
        // not shift with the bone.
        out.nx[l] = m[0] * a + m[4] * b + m[8] * d;
        out.ny[l] = m[1] * a + m[5] * b + m[9] * d;
        out.nz[l] = m[2] * a + m[6] * b + m[10] * d;
    }
}

// An integer draw below n per lane (0 for n of 0).
void DrawBelow(Random4& random, uint32_t n, uint32_t out[4])
{
    // The draw happens even when n is 0, so the generator advances by the same amount either way.
    // The test below then avoids a modulo by zero.
    random.Get(out);
    for (int l = 0; l < 4; ++l)
        out[l] = n > 0 ? out[l] % n : 0u;
}

// The element whose share of the total area holds r, from the nearest lookup entry.
uint32_t ChooseElementByArea(const ShapeModule& shape, float r)
{
    // Expects r between 0 and 1. The lookup gives a starting element together with the summed area
    // of all elements before it, and a walk forwards or backwards from there finds the element
    // whose span contains the target.
    const float target = r * shape.m_TotalSpawnArea;
    const size_t count = shape.m_SpawnElements.size();
    const size_t entries = shape.m_SpawnLookup.size();
    size_t i = 0;
    float g = 0.0f;
    if (entries > 0)
    {
        // Rounding to the nearest entry can start past the target, hence the backward walk. An r
        // of 1 would round to one past the last entry, so k is capped.
        size_t k = size_t(std::nearbyint(r * float(entries)));
        k = k < entries - 1 ? k : entries - 1;
        i = shape.m_SpawnLookup[k].element;
        g = shape.m_SpawnLookup[k].cumulativeArea;
    }
    // Before the step for element i, g is the area of the elements in front of it. With areas 5, 2
    // and 1 and an r of 0.6 the target is 4.8. The lookup starts at element 1 with g at 5, so the
    // walk goes back and returns element 0.
    if (g <= target)
    {
        for (; i < count; ++i)
        {
            g += shape.m_SpawnElements[i].area;
            if (target <= g)
                return uint32_t(i);
        }
    }
    else
        while (i > 0)
        {
            g -= shape.m_SpawnElements[i - 1].area;
            --i;
            if (target > g)
                return uint32_t(i);
        }
    // Reached when the table is empty or when rounding leaves the target just outside the running
    // sum. The table is sorted by falling area, so this is its largest element.
    return 0;
}

// The weight must lie between 0 and 1 to fit a byte. The conversion cuts off the fraction, so
// weights of 0.5, 0.25 and 0.25 become 127, 63 and 63, together 253. A tiny negative weight left
// by rounding becomes 0.
ColorRGBA32 ScaleColor(ColorRGBA32 c, float weight)
{
    const uint8_t w = uint8_t(weight * 255.0f);
    return ColorRGBA32(MultiplyBytes(c.r, w), MultiplyBytes(c.g, w), MultiplyBytes(c.b, w), MultiplyBytes(c.a, w));
}

// Adding in 32 bits keeps the carry: 200 + 100 gives 300 and is held at 255, where a byte would
// wrap to 44.
uint8_t AddSaturated(uint8_t a, uint8_t b)
{
    const uint32_t sum = uint32_t(a) + uint32_t(b);
    return uint8_t(sum > 255u ? 255u : sum);
}

ColorRGBA32 AddColors(ColorRGBA32 a, ColorRGBA32 b)
{
    return ColorRGBA32(AddSaturated(a.r, b.r), AddSaturated(a.g, b.g), AddSaturated(a.b, b.b), AddSaturated(a.a, b.a));
}

// The stored number counts from the first included sub-mesh, not from the mesh's first, and so
// matches the colour table directly. An element beyond the table is white.
ColorRGBA32 SubMeshColor(const ShapeModule& shape, uint32_t element)
{
    const uint32_t ordinal = shape.m_SpawnElements[element].subMesh;
    return ordinal < shape.m_SubMeshColors.size() ? shape.m_SubMeshColors[ordinal] : ColorRGBA32(255, 255, 255, 255);
}

// The common end of every placement: the push along the normal and the texture's tint.
void FinishSamples(const ShapeModule& shape, const ShapeTextureSampler* sampler, const float u[4], const float v[4], MeshSamples& out)
{
    const float offset = shape.m_MeshNormalOffset;
    for (int l = 0; l < 4; ++l)
    {
        out.px[l] += out.nx[l] * offset;
        out.py[l] += out.ny[l] * offset;
        out.pz[l] += out.nz[l] * offset;
    }
    // Without a texture the colours are final, and the texture coordinates were not fetched at
    // all.
    if (sampler == nullptr)
        return;
    float wu[4], wv[4];
    for (int l = 0; l < 4; ++l)
    {
        // The slight shrink keeps a coordinate of exactly 1 at 0.9999; otherwise the wrap would
        // send it to 0, the opposite border. Subtracting the floor also wraps negative values
        // upwards: -0.25 becomes about 0.75.
        const float su = u[l] * 0.9999f, sv = v[l] * 0.9999f;
        wu[l] = su - std::floor(su);
        wv[l] = sv - std::floor(sv);
    }
    ColorRGBA32 texels[4];
    sampler->Sample4(wu, wv, texels);
    for (int l = 0; l < 4; ++l)
    {
        out.color[l] = MultiplyColors(out.color[l], texels[l]);
    }
}

// Picks an element evenly, whatever its area, and then one of its corners. A vertex shared by six
// triangles is therefore about six times as likely as one used by a single triangle.
template<bool FloatColors>
void SampleVertices(const ShapeModule& shape, Random4& random, const MeshVertexChannels& c, const ShapeTextureSampler* sampler, MeshSamples& out)
{
    uint32_t elements[4], slots[4];
    DrawBelow(random, uint32_t(shape.m_SpawnElements.size()), elements);
    // Line elements repeat their second index in the third slot. Limiting the draw to two slots
    // keeps both ends equally likely.
    DrawBelow(random, uint32_t(shape.m_VerticesPerElement > 0 ? shape.m_VerticesPerElement : 0), slots);
    FetchedVertices f;
    FetchMeshVertexAttributes<FloatColors>(shape, c, elements, slots, sampler != nullptr, f);
    // The assignment copies only the MeshSamples part, so the texture coordinates are passed on
    // separately from f.
    out = f;
    // A stride of 0 means there are no vertex colours to use, and the constant white just fetched
    // gives way to the sub-mesh's colour.
    if (c.colorStride == 0)
        for (int l = 0; l < 4; ++l)
            out.color[l] = SubMeshColor(shape, elements[l]);
    FinishSamples(shape, sampler, f.u, f.v, out);
}

// Edge and triangle placement: an element by area per lane, its three corners, and the weights
// the placement gives them.
template<bool FloatColors, class Weights>
void SampleWeighted(const ShapeModule& shape, Random4& random, const MeshVertexChannels& c, const ShapeTextureSampler* sampler, MeshSamples& out,
    Weights weights)
{
    float r[4];
    ShapeDraw(random, r);
    uint32_t elements[4];
    for (int l = 0; l < 4; ++l)
        elements[l] = ChooseElementByArea(shape, r[l]);
    // Each corner is blended and skinned by itself before the mix, because every vertex has its
    // own bones and deltas.
    FetchedVertices corner[3];
    for (uint32_t k = 0; k < 3; ++k)
    {
        const uint32_t slots[4] = {k, k, k, k};
        FetchMeshVertexAttributes<FloatColors>(shape, c, elements, slots, sampler != nullptr, corner[k]);
    }
    float w[3][4];
    // The callback makes its own draws, and it does so after the element draw above.
    weights(w);
    float u[4], v[4];
    for (int l = 0; l < 4; ++l)
    {
        out.px[l] = out.py[l] = out.pz[l] = out.nx[l] = out.ny[l] = out.nz[l] = u[l] = v[l] = 0.0f;
        // The three weighted colours are added up, so alpha has to start at 0 as well.
        ColorRGBA32 color(0, 0, 0, 0);
        for (int k = 0; k < 3; ++k)
        {
            const float wk = w[k][l];
            out.px[l] += corner[k].px[l] * wk;
            out.py[l] += corner[k].py[l] * wk;
            out.pz[l] += corner[k].pz[l] * wk;
            out.nx[l] += corner[k].nx[l] * wk;
            out.ny[l] += corner[k].ny[l] * wk;
            out.nz[l] += corner[k].nz[l] * wk;
            u[l] += corner[k].u[l] * wk;
            v[l] += corner[k].v[l] * wk;
            color = AddColors(color, ScaleColor(corner[k].color[l], wk));
        }
        out.color[l] = c.colorStride == 0 ? SubMeshColor(shape, elements[l]) : color;
    }
    FinishSamples(shape, sampler, u, v, out);
}

template<bool FloatColors>
void SampleEdges(const ShapeModule& shape, Random4& random, const MeshVertexChannels& c, const ShapeTextureSampler* sampler, MeshSamples& out)
{
    SampleWeighted<FloatColors>(shape, random, c, sampler, out, [&](float w[3][4]) {
        float s[4];
        ShapeDraw(random, s);
        for (int l = 0; l < 4; ++l)
        {
            // Each side takes a third of the draws, whatever its length.
            const float t = 3.0f * s[l];
            if (t < 1.0f)
            {
                w[0][l] = 1.0f - t;
                w[1][l] = t;
                w[2][l] = 0.0f;
            }
            else if (t < 2.0f)
            {
                w[0][l] = 0.0f;
                w[1][l] = 2.0f - t;
                w[2][l] = t - 1.0f;
            }
            else
            {
                w[0][l] = t - 2.0f;
                w[1][l] = 0.0f;
                w[2][l] = 3.0f - t;
            }
        }
    });
}

// Two draws span a parallelogram, and its outer half is mirrored back so that the points stay
// evenly spread. Draws of 0.7 and 0.6 add up to 1.3 and become 0.3 and 0.4, which leaves 0.3 for
// the third corner; unfolded, that weight would be -0.3.
template<bool FloatColors>
void SampleTriangles(const ShapeModule& shape, Random4& random, const MeshVertexChannels& c, const ShapeTextureSampler* sampler, MeshSamples& out)
{
    SampleWeighted<FloatColors>(shape, random, c, sampler, out, [&](float w[3][4]) {
        float r1[4], r2[4];
        ShapeDraw(random, r1);
        ShapeDraw(random, r2);
        for (int l = 0; l < 4; ++l)
        {
            float a = r1[l], b = r2[l];
            // Folded back into the triangle.
            if (a + b > 1.0f)
            {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            w[0][l] = a;
            w[1][l] = b;
            w[2][l] = 1.0f - a - b;
        }
    });
}
} // namespace

// The result only borrows data's memory, so data must stay alive and unchanged for as long as the
// channels are in use.
MeshVertexChannels MeshVertexChannels::FromMesh(const SharedMeshData& data, int uvSet, bool useColors)
{
    const VertexData& vertices = data.m_VertexData;
    MeshVertexChannels c;
    const auto view = [&](int channel, const uint8_t*& pointer, uint32_t& stride, const void* constant) {
        if (vertices.HasChannel(channel) && vertices.GetData() != nullptr)
        {
            pointer = vertices.GetChannelPointer(channel, 0);
            stride = vertices.GetChannelStride(channel);
        }
        else
        {
            pointer = static_cast<const uint8_t*>(constant);
            stride = 0;
        }
    };
    view(kShaderChannelVertex, c.positions, c.positionStride, kConstantNormal);
    view(kShaderChannelNormal, c.normals, c.normalStride, kConstantNormal);
    view(kShaderChannelTexCoord0 + uvSet, c.uvs, c.uvStride, kConstantUV);
    // The format is taken from the mesh even when useColors is off. It selects the sampler
    // template, so the white constant below has to be of the same format.
    c.floatColors = vertices.HasChannel(kShaderChannelColor) && vertices.GetChannel(kShaderChannelColor).format == kVertexFormatFloat;
    // The two constants have different pointer types, and the cast gives the conditional a common
    // one.
    if (useColors)
        view(kShaderChannelColor, c.colors, c.colorStride, c.floatColors ? static_cast<const void*>(kWhiteFloats) : kWhiteBytes);
    else
    {
        c.colors = c.floatColors ? reinterpret_cast<const uint8_t*>(kWhiteFloats) : kWhiteBytes;
        // Besides repeating the constant, the zero stride tells the samplers to use the sub-mesh
        // colours.
        c.colorStride = 0;
    }
    return c;
}

// The colour format is tested once per batch and not per vertex. The indices in the spawn tables
// are used unchecked from here on, so channels must describe the mesh data they were built from.
void SampleMeshVertices(const ShapeModule& shape, Random4& random, const MeshVertexChannels& channels, const ShapeTextureSampler* sampler, MeshSamples& out)
{
    if (channels.floatColors)
        SampleVertices<true>(shape, random, channels, sampler, out);
    else
        SampleVertices<false>(shape, random, channels, sampler, out);
}

void SampleMeshEdges(const ShapeModule& shape, Random4& random, const MeshVertexChannels& channels, const ShapeTextureSampler* sampler, MeshSamples& out)
{
    if (channels.floatColors)
        SampleEdges<true>(shape, random, channels, sampler, out);
    else
        SampleEdges<false>(shape, random, channels, sampler, out);
}

void SampleMeshTriangles(const ShapeModule& shape, Random4& random, const MeshVertexChannels& channels, const ShapeTextureSampler* sampler, MeshSamples& out)
{
    if (channels.floatColors)
        SampleTriangles<true>(shape, random, channels, sampler, out);
    else
        SampleTriangles<false>(shape, random, channels, sampler, out);
}
