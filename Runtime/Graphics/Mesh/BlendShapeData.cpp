/*
 * Turns channel weights into vertex offsets, either for a whole vertex buffer or for four chosen
 * vertices. Both entry points go through ForEachWeightedFrame, which picks the frames and their
 * raw shares, and FrameWeight, which caps each share or discards it. They differ in lookup:
 * ApplyBlendShapes walks every record of a frame, while GetBlendShapeDeltasForVertices searches
 * for the ones it needs. Ranges are checked against the arrays before use, and a channel or frame
 * that fails is skipped without affecting the others.
 */
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include <algorithm>
#include <cstring>

namespace
{
// At or below this a weight changes nothing.
constexpr float kMinimumWeight = 0.0001f;

// Calls apply(frame, weight) for each frame the channel weights select: below the first frame's
// full weight, or with one frame, frame 0 takes weight / its full weight; otherwise the pair of
// frames around the weight share it. A weight past the last frame's full weight stays on the last
// pair (so the last frame applies fully once capped), and a pair of equal full weights gives all
// of it to the second.
template<class Apply>
void ForEachWeightedFrame(const BlendShapeData& shapes, const float* weights, int weightCount, Apply apply)
{
    const int channelCount = std::min(weightCount, int(shapes.channels.size()));
    for (int i = 0; i < channelCount; ++i)
    {
        const float weight = weights[i];
        // Written as a negated comparison so that a NaN weight is skipped too.
        if (!(weight > kMinimumWeight))
            continue;
        const MeshBlendShapeChannel& channel = shapes.channels[size_t(i)];
        const int first = channel.frameIndex, count = channel.frameCount;
        // The sign is tested before the casts to size_t, where a negative index would turn into a
        // huge one. Both arrays are checked because a frame index addresses shapes and fullWeights
        // in parallel.
        if (first < 0 || count <= 0 || size_t(first) + size_t(count) > shapes.shapes.size() ||
            size_t(first) + size_t(count) > shapes.fullWeights.size())
            continue;
        const float* full = shapes.fullWeights.data() + first;
        if (weight < full[0] || count == 1)
        {
            // With a full weight of 100, a weight of 50 gives 0.5. A lone frame at weight 150
            // gives 1.5, which FrameWeight later cuts to 1.
            apply(size_t(first), weight / full[0]);
            continue;
        }
        int j = 0;
        // Stopping at count - 2 keeps j + 1 inside the channel. For full weights 50, 100, 200 and
        // weight 150, j ends at 1 and t is (150 - 100) / 100 = 0.5, so the last two frames get
        // half each.
        while (j < count - 2 && full[j + 1] < weight)
            ++j;
        const float span = full[j + 1] - full[j];
        float t = span != 0.0f ? (weight - full[j]) / span : 1.0f;
        // At weight 250 in that example t would be 1.5; capping it leaves the earlier frame a
        // share of 0 rather than -0.5.
        t = t < 1.0f ? t : 1.0f;
        apply(size_t(first + j), 1.0f - t);
        apply(size_t(first + j + 1), t);
    }
}

// The frame's share, capped at 1; 0 when it changes nothing.
inline float FrameWeight(float weight)
{
    if (!(weight > kMinimumWeight))
        return 0.0f;
    return weight < 1.0f ? weight : 1.0f;
}

// Goes through memcpy because the address is a byte offset into an interleaved vertex, with no
// float object or alignment assumed. Exactly three floats change, so a tangent's fourth component
// survives.
inline void AddScaled(uint8_t* at, const Vector3f& delta, float weight)
{
    float value[3];
    memcpy(value, at, sizeof(value));
    value[0] += delta.x * weight;
    value[1] += delta.y * weight;
    value[2] += delta.z * weight;
    memcpy(at, value, sizeof(value));
}
}

int BlendShapeData::GetChannelIndex(uint32_t nameHash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == nameHash)
            return int(i);
    return -1;
}

const char* BlendShapeData::GetChannelName(int index) const
{
    // The lower bound is tested first, so a negative index never reaches the cast.
    return index >= 0 && size_t(index) < channels.size() ? channels[size_t(index)].name.c_str() : "";
}

void ApplyBlendShapes(const void* source, void* destination, uint32_t vertexCount, uint32_t stride, bool outputHasNormals,
                      bool outputHasTangents, const float* weights, int weightCount, const BlendShapeData& shapes)
{
    // The base vertices must be in place first, since the offsets accumulate on top of them. The
    // two buffers must not overlap.
    memcpy(destination, source, size_t(vertexCount) * stride);
    uint8_t* out = static_cast<uint8_t*>(destination);
    ForEachWeightedFrame(shapes, weights, weightCount, [&](size_t frameIndex, float share) {
        const float weight = FrameWeight(share);
        const MeshBlendShape& frame = shapes.shapes[frameIndex];
        // The sum is taken in 64 bits; in 32 it could wrap and let an out-of-range frame pass.
        if (weight == 0.0f || uint64_t(frame.firstVertex) + frame.vertexCount > shapes.vertices.size())
            return;
        // Tangents need normals in the output as well, because byte 24 is the tangent's place only
        // when a normal fills bytes 12 to 23.
        const bool normalsAndTangents = outputHasNormals && outputHasTangents && frame.hasNormals && frame.hasTangents;
        const bool normals = outputHasNormals && frame.hasNormals;
        for (uint32_t r = frame.firstVertex; r < frame.firstVertex + frame.vertexCount; ++r)
        {
            const BlendShapeVertex& record = shapes.vertices[r];
            if (record.index >= vertexCount)
                continue;
            uint8_t* vertex = out + size_t(record.index) * stride;
            AddScaled(vertex, record.vertex, weight);
            if (normals)
                AddScaled(vertex + 12, record.normal, weight);
            if (normalsAndTangents)
                AddScaled(vertex + 24, record.tangent, weight);
        }
    });
}

// Only adds, so the caller sets the accumulators to their starting values first. An index repeated
// among the four is looked up each time and receives the same offsets in each slot.
void GetBlendShapeDeltasForVertices(const float* weights, int weightCount, const BlendShapeData& shapes, bool normalsWanted,
                                    const uint32_t vertices[4], float positions[12], float normals[12])
{
    ForEachWeightedFrame(shapes, weights, weightCount, [&](size_t frameIndex, float share) {
        const float weight = FrameWeight(share);
        const MeshBlendShape& frame = shapes.shapes[frameIndex];
        if (weight == 0.0f || uint64_t(frame.firstVertex) + frame.vertexCount > shapes.vertices.size())
            return;
        const BlendShapeVertex* begin = shapes.vertices.data() + frame.firstVertex;
        const BlendShapeVertex* end = begin + frame.vertexCount;
        for (int k = 0; k < 4; ++k)
        {
            // Relies on the records of a frame ascending by index.
            const BlendShapeVertex* found =
                std::lower_bound(begin, end, vertices[k], [](const BlendShapeVertex& record, uint32_t index) { return record.index < index; });
            // The search returns the first record not below the index, so a different index means
            // the frame does not move this vertex.
            if (found == end || found->index != vertices[k])
                continue;
            // For k = 2 the x, y and z land in elements 2, 6 and 10.
            positions[k] += found->vertex.x * weight;
            positions[4 + k] += found->vertex.y * weight;
            positions[8 + k] += found->vertex.z * weight;
            if (normalsWanted && frame.hasNormals)
            {
                normals[k] += found->normal.x * weight;
                normals[4 + k] += found->normal.y * weight;
                normals[8 + k] += found->normal.z * weight;
            }
        }
    });
}
