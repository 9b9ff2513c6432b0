#pragma once
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

// Frustum, sphere and pyramid constructions over plain points. Frustum corners come near face
// first, then far face, each in the clip-cube order (−x,−y), (+x,−y), (+x,+y), (−x,+y).
// Pyramid points: apex, then the base corners (−,−), (+,−), (+,+), (−,+). Pure functions.

// Corners of the clip cube mapped by a clip-to-world matrix; a corner whose w is within 1e-7 of
// 0 comes out as (0, 0, 0).
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// The sub-frustum between the fractions nearFraction and farFraction of the way from the near to
// the far face.
void InterpolateFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float nearFraction, float farFraction);
void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The sphere through four points; coplanar points, which have no such sphere, get the sphere
// around the centre of their bounds that reaches the farthest of them.
void CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
void CalculatePyramidPoints(const Matrix4x4f& m, Vector3f outPoints[5], float distance, float divisor);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
