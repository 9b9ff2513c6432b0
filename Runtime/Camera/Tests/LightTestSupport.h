#pragma once
// Light records for the lighting tests: a SharedLightData of a type at a place, facing a
// direction, with its derived values, held by one reference that the holder releases.
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Math/Vector3.h"

class TestLightRecord
{
public:
    TestLightRecord(int32_t type, const Vector3f& position, const Vector3f& forward = Vector3f(0.0f, 0.0f, 1.0f), float range = 10.0f,
                    float intensity = 1.0f);
    ~TestLightRecord();
    TestLightRecord(const TestLightRecord&) = delete;
    TestLightRecord& operator=(const TestLightRecord&) = delete;

    SharedLightData* operator->() const { return m_Data; }
    SharedLightData& operator*() const { return *m_Data; }
    SharedLightData* Get() const { return m_Data; }
    // Moves and turns the light, then refreshes its derived values.
    void Place(const Vector3f& position, const Vector3f& forward);
    // The derived values again, after a test changed stored ones.
    void Refresh();

private:
    SharedLightData* m_Data;
};

struct Tetrahedron;

// An inner cell of probes i0..i3 of positions with the matrix that maps (p - position of i3) to
// the weights of i0, i1 and i2 (computed in double precision); neighbours 0.
Tetrahedron MakeInnerLightProbeCell(const Vector3f* positions, int32_t i0, int32_t i1, int32_t i2, int32_t i3);
