#pragma once
#include <cstddef>
#include <cstdint>

// The per-vertex values a particle renderer can ask for, one byte each in a stream list. A list
// holds at most kParticleVertexStreamCount ids and, when shorter, ends with that value. Ids 0-3
// live in the vertex's fixed part (position, normal, tangent, colour in that order wherever they
// stand in the list); every other id takes its bytes in the stream record, in list order. The
// layout is the contract with the particle shaders: the numbers never change.
enum ParticleSystemVertexStream : uint8_t
{
    kParticleVertexStreamPosition = 0,
    kParticleVertexStreamNormal = 1,
    kParticleVertexStreamTangent = 2,
    kParticleVertexStreamColor = 3,
    kParticleVertexStreamTexCoord0 = 4,
    kParticleVertexStreamTexCoord1 = 5,
    kParticleVertexStreamTexCoord2 = 6,
    kParticleVertexStreamTexCoord3 = 7,
    kParticleVertexStreamFrameBlend = 8,
    kParticleVertexStreamFrameIndex = 9,
    kParticleVertexStreamCenter = 10,
    kParticleVertexStreamCornerIndex = 11,
    kParticleVertexStreamSize1 = 12,
    kParticleVertexStreamSize2 = 13,
    kParticleVertexStreamSize3 = 14,
    kParticleVertexStreamRotation1 = 15,
    kParticleVertexStreamRotation3 = 16,
    kParticleVertexStreamAngularVelocity1 = 17,
    kParticleVertexStreamAngularVelocity3 = 18,
    kParticleVertexStreamVelocity = 19,
    kParticleVertexStreamSpeed = 20,
    kParticleVertexStreamNormalizedAge = 21,
    kParticleVertexStreamInverseStartLifetime = 22,
    kParticleVertexStreamConstantRandom1 = 23,
    kParticleVertexStreamConstantRandom4 = 26,
    kParticleVertexStreamAgeRandom1 = 27,
    kParticleVertexStreamAgeRandom4 = 30,
    kParticleVertexStreamCustomA1 = 31,
    kParticleVertexStreamCustomA4 = 34,
    kParticleVertexStreamCustomB1 = 35,
    kParticleVertexStreamCustomB4 = 38,
    kParticleVertexStreamNoiseTotal1 = 39,
    kParticleVertexStreamNoiseTotal3 = 41,
    kParticleVertexStreamNoiseCurrent1 = 42,
    kParticleVertexStreamNoiseCurrent3 = 44,
    // Also the terminator of a shorter list.
    kParticleVertexStreamCount = 45
};

// The floats (colour: one 4-byte word) an id takes in a vertex; 0 for an id outside 0-44.
int GetParticleVertexStreamFloatCount(int id);
// Its bytes: 4 per float.
inline int GetParticleVertexStreamByteCount(int id)
{
    return 4 * GetParticleVertexStreamFloatCount(id);
}
// The bytes of a list's stream record: every listed id above the colour, up to the terminator or
// 45 ids; unknown ids take none.
size_t GetParticleStreamRecordStride(const uint8_t* list);
// The logged error for an id above the terminator.
void LogUnexpectedParticleVertexStream(int id);
