#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class LineParameters;

// The arrays of one prepared strip of n points, the caller's: build-space points, the length of
// each segment up to a point (0 for the first), the preparation's own per-point floats, each
// point's unit side direction, and the mitred offsets of the inner points (n - 2, in half widths).
struct LineStrip
{
    Vector3f* points;
    float* lengths;
    float* widths;
    Vector2f* directions;
    Vector2f* mitres;
};

// Turns an ordered point list into one triangle strip (two vertices per point, optional rounded
// corners and caps), widened in a build space the caller chooses: with a camera's view matrix the
// ribbon faces the camera, with a transform's axes it lies across that transform's Z axis. Keeps
// no state between calls and writes exactly GetVertexCount vertices, so builds run on job workers
// in parallel as long as each has its own output range; the parameters are only read.
struct LineBuilder
{
    static constexpr size_t kPlainVertexSize = 24;
    static constexpr size_t kLitVertexSize = 52;

    // 2N + 2c(N − 2) + (k > 0 ? 4k + 8 : 0) for c corner and k cap vertices.
    static size_t GetVertexCount(int32_t cornerVertices, int32_t capVertices, size_t pointCount);
    static size_t GetVertexCount(const LineParameters& parameters, size_t pointCount);
    static size_t GetVertexSize(const LineParameters& parameters);

    // buildToWorld must be worldToBuild's inverse; widthScales is null or holds pointCount factors;
    // pointCount >= 2. cursor advances past the vertices written.
    static void Build(uint8_t*& cursor, const LineParameters& parameters, const Matrix4x4f& worldToBuild, const Matrix4x4f& buildToWorld,
                      const Vector3f* points, const float* widthScales, size_t pointCount);

    // The strip preparation alone, for callers that write their own vertices per point (the
    // particle trails): fills strip for n >= 2 points seen through worldToBuild (the ribbon
    // faces the view) at the reference width; returns the total length (at least 1e-6).
    static float PrepareStrip(LineStrip& strip, const Matrix4x4f& worldToBuild, const Vector3f* points, size_t n, float width);

    // One 24-byte vertex: matrix × position, colour, (u, v).
    static void WriteVertex(uint8_t*& cursor, const Matrix4x4f& matrix, const Vector3f& position, ColorRGBA32 color, float u, float v);
    // One 52-byte vertex: position, normal (build-to-world's Z axis), tangent from the 2D direction
    // g, colour, (u, v).
    static void WriteLitVertex(uint8_t*& cursor, const Matrix4x4f& buildToWorld, const Vector3f& position, ColorRGBA32 color, float u,
                               const Vector2f& g, float v);
};
