#pragma once
// Planes rearranged for four-at-once tests: groups of four planes as four x, four y, four z and
// four d, the last plane repeated to fill the last group. A plain value: any thread.
#include "Runtime/Geometry/Plane.h"

struct PlaneGroupSoA
{
    float x[4];
    float y[4];
    float z[4];
    float d[4];
};

// Fills (count + 3) / 4 groups from count planes (count above 0) and returns how many.
inline int PreparePlanesSoA(const Plane* planes, int count, PlaneGroupSoA* groups)
{
    const int groupCount = (count + 3) / 4;
    for (int g = 0; g < groupCount; ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            const int source = g * 4 + lane < count ? g * 4 + lane : count - 1;
            groups[g].x[lane] = planes[source].normal.x;
            groups[g].y[lane] = planes[source].normal.y;
            groups[g].z[lane] = planes[source].normal.z;
            groups[g].d[lane] = planes[source].distance;
        }
    return groupCount;
}
