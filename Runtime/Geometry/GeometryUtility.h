#pragma once
// Geometry operations of light culling: how far a point lies outside a set of planes, the corners
// of a spot light's cone, and the screen-space bounds of convex polygons after clipping them to
// the view. Pure functions on plain values: any thread.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct Plane;
class Matrix4x4f;

// The distance of the point outside the planes: among the planes it lies behind (negative signed
// distance) the magnitude of the one closest to 0; 0 when it lies in front of every plane.
float CalculateDistanceOutsidePlanes(const Plane* planes, int planeCount, const Vector3f& point);

// The spot cone's apex (corner 0: the light's position) and the four corners of its far quad at
// local z = range with half size range / cotangent, all through the light's local-to-world matrix.
constexpr int kSpotLightCornerCount = 5;
void CalculateSpotLightCorners(const Matrix4x4f& localToWorld, float range, float spotCotangent, Vector3f outCorners[kSpotLightCornerCount]);

// Convex polygons given as consecutive vertex runs: polygon i has vertexCounts[i] vertices.
struct ConvexPolygonList
{
    const Vector3f* vertices = nullptr;
    const int* vertexCounts = nullptr;
    int polygonCount = 0;
};

// The 2D clip-space box of what remains of the polygons after clipping each against the view
// volume of the view-projection matrix (-w <= x, y, z <= w). False, with the box untouched, when
// nothing remains. At most kMaxClippedPolygonVertices vertices per polygon are taken.
constexpr int kMaxClippedPolygonVertices = 16;
bool CalculateClippedPolygonBounds2D(const ConvexPolygonList& polygons, const Matrix4x4f& viewProjection, Vector2f& outMin, Vector2f& outMax);
