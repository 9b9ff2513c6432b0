#pragma once
// The tests' own answer to which probes light a point, at which weights, that trusts none of the
// asset's matrices: every inner cell is tried by solving for the point's barycentric weights from
// its four probe positions (Cramer's rule in double); a point in none of them is tried against
// every outer cell, whose hull triangle is swept along its probes' rays to the smallest t >= 0 at
// which the triangle's plane passes through the point (a scan for a sign change, then bisection),
// and the point's weights in that swept triangle. Reads positions, rays and indices only.
#include <cmath>
#include <cstdint>
#include "Runtime/Camera/LightProbes.h"

struct ProbeCellWeights
{
    int32_t cell = -1;
    int32_t probes[4] = {0, 0, 0, 0};
    // A fourth weight of 0 for an outer cell.
    double weights[4] = {0, 0, 0, 0};
    // The sweep of an outer cell, 0 for an inner one.
    double sweep = 0;
};

namespace probe_cell_search
{
struct Point
{
    double v[3];
};
inline Point At(const Vector3f& p)
{
    return Point{{p.x, p.y, p.z}};
}
inline Point Sub(const Point& a, const Point& b)
{
    return Point{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}
inline double Det(const Point& a, const Point& b, const Point& c)
{
    return a.v[0] * (b.v[1] * c.v[2] - b.v[2] * c.v[1]) - a.v[1] * (b.v[0] * c.v[2] - b.v[2] * c.v[0]) +
           a.v[2] * (b.v[0] * c.v[1] - b.v[1] * c.v[0]);
}
inline Point Swept(const LightProbeData& data, int32_t probe, double t)
{
    const Vector3f& p = data.m_Positions[size_t(probe)];
    const Vector3f& r = data.m_Tetrahedralization.m_HullRays[size_t(probe)];
    return Point{{p.x + t * r.x, p.y + t * r.y, p.z + t * r.z}};
}
inline double SweptPlane(const LightProbeData& data, const Tetrahedron& cell, const Point& p, double t)
{
    const Point h0 = Swept(data, cell.indices[0], t);
    return Det(Sub(Swept(data, cell.indices[1], t), h0), Sub(Swept(data, cell.indices[2], t), h0), Sub(p, h0));
}
// The smallest t in [0, 100) at which the swept plane passes through p, -1 when there is none.
inline double FindSweep(const LightProbeData& data, const Tetrahedron& cell, const Point& p)
{
    double low = 0.0, f0 = SweptPlane(data, cell, p, 0.0);
    if (f0 == 0.0)
        return 0.0;
    for (double high = 0.01; high < 100.0; high += 0.01)
    {
        const double f1 = SweptPlane(data, cell, p, high);
        if ((f0 < 0.0) != (f1 < 0.0) || f1 == 0.0)
        {
            for (int i = 0; i < 80; ++i)
            {
                const double mid = 0.5 * (low + high);
                if ((SweptPlane(data, cell, p, mid) < 0.0) == (f0 < 0.0))
                    low = mid;
                else
                    high = mid;
            }
            return 0.5 * (low + high);
        }
        low = high;
        f0 = f1;
    }
    return -1.0;
}
}

// False when no cell holds p (within tolerance of its faces).
inline bool SearchProbeCell(const LightProbeData& data, const Vector3f& point, ProbeCellWeights& out, double tolerance = 1e-6)
{
    using namespace probe_cell_search;
    const Point p = At(point);
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t c = 0; c < int32_t(cells.size()); ++c)
        {
            const Tetrahedron& cell = cells[size_t(c)];
            const bool outer = cell.indices[3] < 0;
            if (outer != (pass == 1))
                continue;
            double w[4] = {0, 0, 0, 0};
            double t = 0.0;
            if (!outer)
            {
                // p - p3 = w0 (p0 - p3) + w1 (p1 - p3) + w2 (p2 - p3).
                const Point p3 = At(data.m_Positions[size_t(cell.indices[3])]);
                const Point e0 = Sub(At(data.m_Positions[size_t(cell.indices[0])]), p3);
                const Point e1 = Sub(At(data.m_Positions[size_t(cell.indices[1])]), p3);
                const Point e2 = Sub(At(data.m_Positions[size_t(cell.indices[2])]), p3);
                const Point d = Sub(p, p3);
                const double det = Det(e0, e1, e2);
                w[0] = Det(d, e1, e2) / det;
                w[1] = Det(e0, d, e2) / det;
                w[2] = Det(e0, e1, d) / det;
                w[3] = 1.0 - w[0] - w[1] - w[2];
            }
            else
            {
                // Only beyond the hull triangle, whose (h2 - h0) x (h1 - h0) points out.
                const Point h0 = At(data.m_Positions[size_t(cell.indices[0])]);
                const Point h1 = At(data.m_Positions[size_t(cell.indices[1])]);
                const Point h2 = At(data.m_Positions[size_t(cell.indices[2])]);
                if (Det(Sub(h2, h0), Sub(h1, h0), Sub(p, h0)) < 0.0)
                    continue;
                t = FindSweep(data, cell, p);
                if (t < 0.0)
                    continue;
                const Point s0 = Swept(data, cell.indices[0], t);
                const Point a = Sub(Swept(data, cell.indices[1], t), s0), b = Sub(Swept(data, cell.indices[2], t), s0), d = Sub(p, s0);
                // Least squares in the swept triangle's plane.
                double aa = 0, ab = 0, bb = 0, ad = 0, bd = 0;
                for (int k = 0; k < 3; ++k)
                {
                    aa += a.v[k] * a.v[k];
                    ab += a.v[k] * b.v[k];
                    bb += b.v[k] * b.v[k];
                    ad += a.v[k] * d.v[k];
                    bd += b.v[k] * d.v[k];
                }
                const double det = aa * bb - ab * ab;
                w[1] = (ad * bb - bd * ab) / det;
                w[2] = (bd * aa - ad * ab) / det;
                w[0] = 1.0 - w[1] - w[2];
            }
            if (w[0] < -tolerance || w[1] < -tolerance || w[2] < -tolerance || w[3] < -tolerance)
                continue;
            out.cell = c;
            out.sweep = t;
            for (int k = 0; k < 4; ++k)
            {
                out.probes[k] = k < 3 || !outer ? cell.indices[k] : 0;
                out.weights[k] = w[k];
            }
            return true;
        }
    return false;
}
