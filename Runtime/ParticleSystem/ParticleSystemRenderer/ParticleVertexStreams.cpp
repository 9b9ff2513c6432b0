/*
 * Packs the per-particle values a shader asks for into interleaved records, one record per
 * particle. FillParticleVertexStreams walks the stream list with a running byte offset and, for an
 * id, either writes the value for all particles or stores a pointer for another writer to use. The
 * offset steps and GetParticleStreamRecordStride both follow the float counts of
 * GetParticleVertexStreamFloatCount, so a changed width there moves all later streams in the
 * record.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleVertexStreams.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderData.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The salt of the per-particle random streams.
constexpr uint32_t kStreamRandomSalt = 1068538453u;

// One value per particle of a filler stream: n floats from value(i, k).
template<class Value>
void WriteRows(uint8_t* at, size_t stride, size_t count, int n, Value value)
{
    // Writes one particle's n floats at a time and steps by the record stride, leaving
    // neighbouring streams alone. The local row limits n to 4, and memcpy puts no alignment demand
    // on the record.
    for (size_t i = 0; i < count; ++i)
    {
        float row[4];
        for (int k = 0; k < n; ++k)
            row[k] = value(i, k);
        std::memcpy(at + i * stride, row, sizeof(float) * size_t(n));
    }
}
}

int GetParticleVertexStreamFloatCount(int id)
{
    // Position, normal, tangent, colour word, four UV sets, blend, frame, centre, corner, sizes,
    // rotations, angular velocities, velocity, speed, age, inverse lifetime.
    static constexpr uint8_t kFixed[23] = {3, 3, 4, 1, 2, 2, 2, 2, 1, 1, 3, 1, 1, 2, 3, 1, 3, 1, 3, 3, 1, 1, 1};
    if (id < 0 || id >= kParticleVertexStreamCount)
        return 0;
    // The table covers ids 0 to 22; wider groups start at 23 and are computed below.
    if (id < 23)
        return kFixed[id];
    // Two groups of four (randoms, custom data) and two of three (noise), widths 1 .. n.
    if (id < kParticleVertexStreamNoiseTotal1)
        return (id - kParticleVertexStreamConstantRandom1) % 4 + 1;
    return (id - kParticleVertexStreamNoiseTotal1) % 3 + 1;
}

size_t GetParticleStreamRecordStride(const uint8_t* list)
{
    size_t stride = 0;
    // The position is tested before the list is read, so a full list of 45 ids needs no
    // terminator. The list 0, 3, 4, 21, 45 gives 8 + 4 = 12 bytes, since ids 0 and 3 take no room
    // here.
    for (int position = 0; position < kParticleVertexStreamCount && list[position] != kParticleVertexStreamCount; ++position)
        if (list[position] > kParticleVertexStreamColor)
            stride += size_t(GetParticleVertexStreamByteCount(list[position]));
    return stride;
}

void LogUnexpectedParticleVertexStream(int id)
{
    ErrorString(Format("Unexpected Particle System vertex stream (%d)", id).c_str());
}

const float* GetParticleRenderSizes(const ParticleSystemParticles& particles, int axis)
{
    const ParticleFloatArray* sizes = particles.usesSize ? particles.size : particles.startSize;
    // An axis whose storage was never made stands in with x.
    const bool perAxis = particles.uses3DSize && sizes[axis].size() >= sizes[0].size();
    return sizes[perAxis ? axis : 0].data();
}

void FillParticleVertexStreams(const uint8_t* streamList, uint8_t* recordBase, size_t recordStride, uint8_t rotation3D,
                               const ParticleGeometryJobData& renderData, const ParticleSystemParticles& particles,
                               const ParticleRenderScratch& renderTimeData, ParticleVertexStreamPointers& pointers,
                               uint8_t texCoordsOutsideRecord)
{
    // Clears leftovers from earlier use, so a non-null pointer means that this list asked for the
    // stream.
    std::memset(&pointers, 0, sizeof(pointers));
    const size_t count = particles.array_size();
    const float* sizes[3] = {GetParticleRenderSizes(particles, 0), GetParticleRenderSizes(particles, 1), GetParticleRenderSizes(particles, 2)};
    // Three-axis values only where their storage exists.
    const bool threeAxis = (rotation3D & 1) != 0 && particles.rotation[0].size() >= count && particles.rotation[1].size() >= count;
    const bool threeAxisSpeed = (rotation3D & 1) != 0 && particles.rotationalSpeed[0].size() >= count && particles.rotationalSpeed[1].size() >= count;
    const float* frames = renderTimeData.frames;
    const float cells = renderData.cellCount;
    size_t offset = 0;
    for (int position = 0; position < kParticleVertexStreamCount; ++position)
    {
        const int id = streamList[position];
        if (id == kParticleVertexStreamCount)
            break;
        if (id > kParticleVertexStreamCount)
        {
            // The offset stays put, which agrees with the stride calculation, where such an id
            // counts as 0 bytes.
            LogUnexpectedParticleVertexStream(id);
            continue;
        }
        uint8_t* at = recordBase + offset;
        const int n = GetParticleVertexStreamFloatCount(id);
        if (id <= kParticleVertexStreamColor)
        {
            pointers.stream[id] = recordBase;
            continue;
        }
        if (id <= kParticleVertexStreamTexCoord3)
        {
            // With the coordinates kept elsewhere the pointer merely shows that the set was
            // requested, and the offset does not move.
            if (texCoordsOutsideRecord != 0)
            {
                pointers.stream[id] = recordBase;
                continue;
            }
            // The quad writers leave the mesh-only sets zero.
            pointers.stream[id] = at;
            // Sets 0 and 1 are left for the writer that receives the pointer; sets 2 and 3 are
            // cleared so that no stale memory reaches the shader.
            if (id >= kParticleVertexStreamTexCoord2)
                WriteRows(at, recordStride, count, 2, [](size_t, int) { return 0.0f; });
            // Two floats, the width the table gives for these ids; this branch skips the common
            // step at the end of the loop.
            offset += 8;
            continue;
        }
        switch (id)
        {
        case kParticleVertexStreamFrameBlend:
            WriteRows(at, recordStride, count, 1, [&](size_t i, int) {
                // Without a frame array both frame streams read 0.
                if (frames == nullptr)
                    return 0.0f;
                const float g = frames[i] * cells;
                // The part between two frames: a frame value of 0.3 over 16 cells gives 4.8, so
                // the blend is 0.8. The index stream below keeps the full 4.8.
                return g - float(SaturatingFloatToInt32(g));
            });
            break;
        case kParticleVertexStreamFrameIndex:
            WriteRows(at, recordStride, count, 1, [&](size_t i, int) { return frames == nullptr ? 0.0f : frames[i] * cells; });
            break;
        case kParticleVertexStreamCenter:
        case kParticleVertexStreamCornerIndex:
        case kParticleVertexStreamVelocity:
        case kParticleVertexStreamSpeed:
            // Nothing is written here, but the break still reaches the offset step, which reserves
            // the bytes for the writer that uses the pointer.
            pointers.stream[id] = at;
            break;
        case kParticleVertexStreamSize1:
        case kParticleVertexStreamSize2:
        case kParticleVertexStreamSize3:
            // The id's width decides how many axes are written; without per-axis storage the y and
            // z pointers already refer to x.
            WriteRows(at, recordStride, count, n, [&](size_t i, int k) { return sizes[k][i]; });
            break;
        case kParticleVertexStreamRotation1:
            WriteRows(at, recordStride, count, 1, [&](size_t i, int) { return particles.rotation[2][i]; });
            break;
        case kParticleVertexStreamRotation3:
            // Without three-axis rotation the value goes into z and x and y are 0, so the stream
            // keeps its width of three floats.
            WriteRows(at, recordStride, count, 3, [&](size_t i, int k) { return threeAxis || k == 2 ? particles.rotation[k][i] : 0.0f; });
            break;
        case kParticleVertexStreamAngularVelocity1:
            WriteRows(at, recordStride, count, 1, [&](size_t i, int) { return particles.usesRotationalSpeed ? particles.rotationalSpeed[2][i] : 0.0f; });
            break;
        case kParticleVertexStreamAngularVelocity3:
            WriteRows(at, recordStride, count, 3, [&](size_t i, int k) {
                return particles.usesRotationalSpeed && (threeAxisSpeed || k == 2) ? particles.rotationalSpeed[k][i] : 0.0f;
            });
            break;
        case kParticleVertexStreamNormalizedAge:
            // From percent to a 0-1 value: 25 becomes 0.25.
            WriteRows(at, recordStride, count, 1, [&](size_t i, int) { return particles.agePercent[i] * 0.01f; });
            break;
        case kParticleVertexStreamInverseStartLifetime:
            WriteRows(at, recordStride, count, 1, [&](size_t i, int) { return particles.invStartLifetime[i]; });
            break;
        default:
            // The remaining ids, 23 to 44, are split by ascending bounds, so the order of these
            // tests matters. Component k uses the same salt at any width, so the one-float random
            // equals the first component of the four-float one.
            if (id < kParticleVertexStreamAgeRandom1)
                WriteRows(at, recordStride, count, n, [&](size_t i, int k) { return Random01FromSeed(particles.randomSeed[i], kStreamRandomSalt + uint32_t(k)); });
            else if (id < kParticleVertexStreamCustomA1)
                WriteRows(at, recordStride, count, n, [&](size_t i, int k) {
                    // Saturated: a NaN or huge age is no undefined conversion.
                    const uint32_t ageStep = uint32_t(SaturatingFloatToInt32(particles.agePercent[i] * 100000.0f));
                    // Adding the age step to the seed gives a new value as the particle ages; the
                    // unsigned sum may wrap. At age 0 the result equals the constant random of the
                    // same component.
                    return Random01FromSeed(particles.randomSeed[i] + ageStep, kStreamRandomSalt + uint32_t(k));
                });
            else if (id < kParticleVertexStreamNoiseTotal1)
            {
                const int slot = id < kParticleVertexStreamCustomB1 ? 0 : 1;
                // Custom data or noise that the particles do not store is written as zeros, so the
                // layout the shader expects stays intact.
                const bool kept = particles.usesCustomData[slot];
                WriteRows(at, recordStride, count, n, [&](size_t i, int k) { return kept ? particles.customData[slot][k][i] : 0.0f; });
            }
            else
            {
                const bool total = id < kParticleVertexStreamNoiseCurrent1;
                const ParticleFloatArray* noise = total ? particles.noiseSum : particles.noiseImpulse;
                const bool kept = total ? particles.usesNoiseSum : particles.usesNoiseImpulse;
                WriteRows(at, recordStride, count, n, [&](size_t i, int k) { return kept ? noise[k][i] : 0.0f; });
            }
            break;
        }
        // Shared by all cases of the switch, including those that only hand out a pointer.
        offset += size_t(4 * n);
    }
}
