// The builder's light-probe sources: what it refuses, and the tetrahedralization it bakes, checked
// through the player's own walk. Inside the hull every probe and a thousand random points are found
// with weights that sum to 1 and give the point back; a point that moves a little ends in its cell
// or next to it; outside the hull a point ends in an outer cell whose hull triangle, swept along
// its rays by the parameter this test finds itself, holds the point at the walk's weights.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Tests/ProbeCellSearch.h"
#include "Tools/DataBuilder/LightProbesSource.h"

namespace
{
// Parse failure gets a fixed text of its own that no refusal case expects, so a slip in a test's
// JSON shows up as a failure and can't pass for the refusal under test.
bool MakeFromText(const std::string& text, LightProbeData& data, dynamic_array<SphericalHarmonicsL2>& values, core::string& error)
{
    JSONDocument description;
    ParseJSON(description, text.c_str());
    if (description.HasParseError())
    {
        error = "not JSON";
        return false;
    }
    return MakeLightProbes(description, data, values, error);
}

// A 3 x 4 x 2 grid of unequal spacing, one ambient colour a probe.
std::string SkewedGridSource()
{
    // Probe i gets the colour [i, 0.5, 24 - i], so a value stored at the wrong probe or in the
    // wrong channel can be told apart: probe 7 has 7, 0.5 and 17.
    std::string ambient;
    for (int i = 0; i < 24; ++i)
        ambient += (i == 0 ? "[" : ", [") + std::to_string(i) + ", 0.5, " + std::to_string(24 - i) + "]";
    // The spacing is 3 / 2 = 1.5 in x, 3.5 / 3 = 1.1667 in y and 2.5 / 1 = 2.5 in z, so swapping
    // two axes changes the positions.
    return R"({"grid": {"min": [-1, 0, -2], "max": [2, 3.5, 0.5], "counts": [3, 4, 2]}, "ambient": [)" + ambient + "]}";
}

struct BlendedPoint
{
    double x = 0, y = 0, z = 0, sum = 0;
};

// Sums the probe positions by weight in double, so that the comparison with the point measures the
// walk's float weights and adds little rounding of its own.
BlendedPoint Blend(const LightProbeData& data, const Tetrahedron& cell, const float weights[4])
{
    BlendedPoint out;
    // A negative fourth index marks an outer cell and names no probe; cast to size_t it would read
    // far past the positions, so the loop stops at three.
    for (int k = 0; k < (cell.indices[3] < 0 ? 3 : 4); ++k)
    {
        const Vector3f& p = data.m_Positions[size_t(cell.indices[k])];
        out.x += double(weights[k]) * p.x;
        out.y += double(weights[k]) * p.y;
        out.z += double(weights[k]) * p.z;
        out.sum += weights[k];
    }
    return out;
}

}

TEST(LightProbeSource, MalformedSourcesAreRefusedWithTheirReason)
{
    // Eight entries fit a 2 x 2 x 2 grid, so in the cases that use this text the grid or a member
    // name is what is wrong, not the number of colours.
    const std::string ambient8 = R"("ambient": [[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]])";
    // Each reason is a fragment looked for inside the error, so it may stop mid-sentence, as "(8"
    // does. The first case has 1 x 2 x 2 = 4 colours, leaving the count of 1 as its one mistake.
    // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it must be
    // refused as not finite. Three counts of 100000 multiply to 1e15, more than 32 bits hold, and
    // must still be reported as too many probes.
    const struct
    {
        std::string text;
        const char* reason;
    } cases[] = {
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [1, 2, 2]}, "ambient": [[0,0,0],[0,0,0],[0,0,0],[0,0,0]]})",
         "\"counts\" must be an array of 3 integers of at least 2"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2.5]}, )" + ambient8 + "}", "\"counts\" must be an array"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2]}, )" + ambient8 + "}", "\"counts\" must be an array"},
        {R"({"grid": {"min": [0, 0, 1e39], "max": [1, 1, 1], "counts": [2, 2, 2]}, )" + ambient8 + "}", "\"min\" must be an array of 3 finite"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, "a", 1], "counts": [2, 2, 2]}, )" + ambient8 + "}", "\"max\" must be an array of 3 finite"},
        {R"({"grid": {"min": [0, 1, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, )" + ambient8 + "}", "\"max\" must lie above \"min\" on every axis (axis 1)"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, "ambient": [[0,0,0]]})",
         "\"ambient\" must be an array of one entry per probe (8"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, "ambient": [[0,0,0],[0,0,0],[0,0,0],[0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]})",
         "\"ambient\": entry 3 must be an array of 3 finite numbers"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, "coefficients": [[0,0,0]]})",
         "\"coefficients\" must be an array of one entry per probe (8"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}})", "either \"ambient\" or \"coefficients\""},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, "coefficients": [], )" + ambient8 + "}",
         "either \"ambient\" or \"coefficients\""},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [100000, 100000, 100000]}, "ambient": []})", "at most 65536 probes"},
        {R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2], "step": 1}, )" + ambient8 + "}", "unknown member \"step\""},
        {R"({"grids": {}, )" + ambient8 + "}", "unknown member \"grids\""},
        {R"({"ambient": []})", "\"grid\" must be an object"},
        {R"([1, 2])", "a light-probe source is an object"},
    };
    for (const auto& c : cases)
    {
        // Outputs are new for each case, so an error text left by the case before can't satisfy
        // this one.
        LightProbeData data;
        dynamic_array<SphericalHarmonicsL2> values(kMemTempAlloc);
        core::string error;
        EXPECT_FALSE(MakeFromText(c.text, data, values, error)) << c.text;
        EXPECT_NE(std::string(error.c_str()).find(c.reason), std::string::npos) << c.text << "\n" << error.c_str();
    }
}

// A probe's index is x + 3 * (y + 4 * z) on this grid. Index 7 = 1 + 3 * 2 lies at x = -1 + 1.5 =
// 0.5 and y = 2 * 3.5 / 3 = 2.3333, and index 23 = 2 + 3 * (3 + 4) is the far corner, which must
// land on "max".
TEST(LightProbeSource, ValuesFollowTheProbesXFastestAsAmbientOrAsGiven)
{
    LightProbeData data;
    dynamic_array<SphericalHarmonicsL2> values(kMemTempAlloc);
    core::string error;
    ASSERT_TRUE(MakeFromText(SkewedGridSource(), data, values, error)) << error.c_str();
    ASSERT_EQ(data.GetNumProbes(), 24);
    ASSERT_EQ(values.size(), 24u);
    // Probe 7 is x 1, y 2, z 0.
    EXPECT_EQ(data.m_Positions[7], Vector3f(0.5f, 2.3333333f, -2.0f));
    EXPECT_EQ(data.m_Positions[23], Vector3f(2.0f, 3.5f, 0.5f));
    // The 27 floats are three channels of nine. An ambient colour fills just the first, constant
    // coefficient of each channel, at 0, 9 and 18; a nonzero value elsewhere would make the light
    // depend on direction.
    for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
        EXPECT_EQ(values[7].sh[k], k == 0 ? 7.0f : k == 9 ? 0.5f : k == 18 ? 17.0f : 0.0f) << k;

    // The value p * 100 + k names its probe and its slot: probe 5's last coefficient is 526. A
    // transposed or shifted copy would therefore show.
    std::string given;
    for (int p = 0; p < 8; ++p)
    {
        given += p == 0 ? "[" : ", [";
        for (int k = 0; k < 27; ++k)
            given += (k == 0 ? "" : ", ") + std::to_string(p * 100 + k);
        given += "]";
    }
    // The outputs of the first bake are passed in again on purpose of the size check below: 24 old
    // values must give way to 8, not be added to.
    ASSERT_TRUE(MakeFromText(R"({"grid": {"min": [0, 0, 0], "max": [1, 1, 1], "counts": [2, 2, 2]}, "coefficients": [)" + given + "]}", data,
                             values, error))
        << error.c_str();
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values[5].sh[0], 500.0f);
    EXPECT_EQ(values[5].sh[26], 526.0f);
}

TEST(LightProbeSource, TheCellsAreWholeAndEveryInnerPointIsFoundWithWeightsThatGiveItBack)
{
    LightProbeData data;
    dynamic_array<SphericalHarmonicsL2> values(kMemTempAlloc);
    core::string error;
    ASSERT_TRUE(MakeFromText(SkewedGridSource(), data, values, error)) << error.c_str();
    // Inner cells come first, 0 to 35, and outer cells follow. The 22 face squares are 2 * (2 * 3
    // + 2 * 1 + 3 * 1), which gives the 44 outer cells.
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    // Six tetrahedra in each of the 2 x 3 x 1 cells, two hull triangles on each of the box's 22
    // face squares.
    ASSERT_EQ(cells.size(), size_t(36 + 44));
    int cubic = 0, quadratic = 0;
    for (int32_t c = 0; c < int32_t(cells.size()); ++c)
    {
        const Tetrahedron& cell = cells[size_t(c)];
        // Being outer is judged here by position in the array and compared with the sign of the
        // fourth index, so a cell out of order fails.
        const bool outer = c >= 36;
        EXPECT_EQ(cell.indices[3] < 0, outer) << c;
        cubic += cell.indices[3] == -1;
        quadratic += cell.indices[3] == -2;
        for (int k = 0; k < 4; ++k)
        {
            if (k < 3 || !outer)
            {
                // These stop the test when they fail, because the indices are used to read
                // positions further down. An outer cell's fourth index is left out, as it holds a
                // negative marker.
                ASSERT_TRUE(cell.indices[k] >= 0 && cell.indices[k] < 24) << c;
            }
            const int32_t n = cell.neighbors[k];
            ASSERT_TRUE(n >= 0 && n < int32_t(cells.size())) << c;
            // Neighbours name each other; an inner cell's hull face leads to an outer cell, whose
            // fourth neighbour leads back.
            const Tetrahedron& other = cells[size_t(n)];
            // The link back may sit in any of the four slots; only its existence is required.
            EXPECT_TRUE(other.neighbors[0] == c || other.neighbors[1] == c || other.neighbors[2] == c || other.neighbors[3] == c) << c << " " << k;
            if (outer)
            {
                // An outer cell's first three neighbours are outer and its fourth is inner, so the
                // outer cells form a closed layer round the hull and a step sideways never runs
                // into a missing neighbour.
                EXPECT_EQ(cells[size_t(n)].indices[3] < 0, k < 3) << c << " " << k;
            }
        }
        if (outer)
        {
            // Its triangle's (h2 - h0) x (h1 - h0) points away from the inner cell behind it.
            const Vector3f h0 = data.m_Positions[size_t(cell.indices[0])];
            // The order of the two edges matters: swapping them negates the cross product and
            // turns the normal inwards.
            const Vector3f out = Cross(data.m_Positions[size_t(cell.indices[2])] - h0, data.m_Positions[size_t(cell.indices[1])] - h0);
            const Tetrahedron& inner = cells[size_t(cell.neighbors[3])];
            // The average of the four corners lies strictly inside the tetrahedron, so the vector
            // from it to a point of the hull triangle has a positive part along an outward normal.
            Vector3f centre(0, 0, 0);
            for (int k = 0; k < 4; ++k)
                centre += data.m_Positions[size_t(inner.indices[k])] * 0.25f;
            EXPECT_GT(Dot(out, h0 - centre), 0.0f) << c;
        }
    }
    // The box corners' triangles sweep along three different rays; the middle of a face along one.
    EXPECT_GT(cubic, 0);
    EXPECT_GT(quadratic, 0);
    // Rays are indexed by probe. With two layers in z every probe lies on the hull and needs one.
    // Probe 0 is on three low faces, probe 3 (x 0, y 1, z 0) on the low x and z faces, and probe 4
    // (x 1, y 1, z 0) on the low z face alone, which gives the directions below.
    EXPECT_EQ(data.m_Tetrahedralization.m_HullRays.size(), 24u);
    EXPECT_EQ(data.m_Tetrahedralization.m_HullRays[0], Vector3f(-1, -1, -1) * float(1.0 / std::sqrt(3.0)));
    EXPECT_EQ(data.m_Tetrahedralization.m_HullRays[3], Vector3f(-1, 0, -1) * float(1.0 / std::sqrt(2.0)));
    EXPECT_EQ(data.m_Tetrahedralization.m_HullRays[4], Vector3f(0, 0, -1));

    // The cell goes in as the walk's start and comes out as the cell found, so callers choose how
    // far the walk has to go. A failed ASSERT leaves just this lambda; the calling loop carries on
    // with its next point.
    auto expectFound = [&](const Vector3f& p, int32_t& cell) {
        float w[4];
        ASSERT_TRUE(LightProbes::GetTetrahedronWeights(data, p, cell, w)) << p.x << " " << p.y << " " << p.z;
        ASSERT_GE(cell, 0);
        // A point on the hull itself also counts as inside and must not end in an outer cell.
        ASSERT_LT(cell, 36) << p.x << " " << p.y << " " << p.z;
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(w[k], 0.0f);
        const BlendedPoint back = Blend(data, cells[size_t(cell)], w);
        EXPECT_NEAR(back.sum, 1.0, 1e-5);
        EXPECT_NEAR(back.x, p.x, 1e-4);
        EXPECT_NEAR(back.y, p.y, 1e-4);
        EXPECT_NEAR(back.z, p.z, 1e-4);
    };
    for (int32_t probe = 0; probe < 24; ++probe)
    {
        // Starts run from cell 35 down to 12, valid inner cells that differ from probe to probe,
        // so the result must not depend on one lucky start.
        int32_t cell = 35 - probe;
        expectFound(data.m_Positions[size_t(probe)], cell);
    }
    std::mt19937 random(178);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The cell is carried from one random point to the next, so these walks start from unrelated
    // places across the grid.
    int32_t cell = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3f p(-1.0f + 3.0f * unit(random), 3.5f * unit(random), -2.0f + 2.5f * unit(random));
        expectFound(p, cell);
    }
    // Moving a little, a point starts in its cell or next to it.
    int32_t previous = -1;
    // The first walk starts from cell 0 and may cross many cells; with previous at -1 it is not
    // held to the neighbour rule.
    cell = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The path stays within the hull and moves at most about 0.017 along an axis per step, far
        // less than the smallest spacing of 1.1667. The three axes follow different curves, so it
        // cuts through cells instead of running along one diagonal.
        const float s = float(i) / 400.0f;
        const Vector3f p(-0.9f + 2.8f * s, 0.1f + 3.3f * s * s, -1.9f + 2.3f * (0.5f - 0.5f * std::cos(3.1415927f * s)));
        expectFound(p, cell);
        if (previous >= 0 && cell != previous)
        {
            const Tetrahedron& before = cells[size_t(previous)];
            EXPECT_TRUE(before.neighbors[0] == cell || before.neighbors[1] == cell || before.neighbors[2] == cell || before.neighbors[3] == cell)
                << i;
        }
        previous = cell;
    }
}

TEST(LightProbeSource, OutsidePointsEndInTheOuterCellWhoseSweptTriangleHoldsThem)
{
    LightProbeData data;
    dynamic_array<SphericalHarmonicsL2> values(kMemTempAlloc);
    core::string error;
    ASSERT_TRUE(MakeFromText(SkewedGridSource(), data, values, error)) << error.c_str();
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    std::mt19937 random(193);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Collects the markers of the outer cells reached, so the end of the test can require that
    // both kinds, -1 and -2, were really exercised.
    std::set<int32_t> kinds;
    int32_t cell = 0;
    for (int i = 0; i < 500; ++i)
    {
        // Points in a box 1.5 wider on every side, those inside the hull skipped.
        const Vector3f p(-2.5f + 6.0f * unit(random), -1.5f + 6.5f * unit(random), -3.5f + 5.5f * unit(random));
        // Points exactly on the hull are skipped too, since the walk may place them in an inner
        // cell.
        if (p.x >= -1.0f && p.x <= 2.0f && p.y >= 0.0f && p.y <= 3.5f && p.z >= -2.0f && p.z <= 0.5f)
            continue;
        float w[4];
        ASSERT_TRUE(LightProbes::GetTetrahedronWeights(data, p, cell, w)) << p.x << " " << p.y << " " << p.z;
        const Tetrahedron& outer = cells[size_t(cell)];
        ASSERT_LT(outer.indices[3], 0) << p.x << " " << p.y << " " << p.z;
        kinds.insert(outer.indices[3]);
        // The fourth slot has no probe behind it here, so its weight must be exactly zero, not
        // merely small.
        EXPECT_EQ(w[3], 0.0f);
        // The test's own search finds the same probes at the same weights.
        ProbeCellWeights expected;
        ASSERT_TRUE(SearchProbeCell(data, p, expected, 1e-5)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(expected.cell, cell) << i;
        // A negative parameter would mean the triangle was swept inwards, through the hull, to
        // reach the point.
        EXPECT_GE(expected.sweep, 0.0);
        double swept[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            // Unlike the inner cells, a weight may fall slightly below zero here, as for a point
            // close to the border between two swept triangles.
            EXPECT_GE(w[k], -1e-4f) << i;
            EXPECT_NEAR(double(w[k]), expected.weights[k], 2e-3) << i;
            const Vector3f& at = data.m_Positions[size_t(outer.indices[k])];
            const Vector3f& ray = data.m_Tetrahedralization.m_HullRays[size_t(outer.indices[k])];
            // Each corner is moved along its own probe's ray before blending. Probe 4 at z = -2
            // with the ray (0, 0, -1) and a sweep of 1 stands at z = -3.
            for (int a = 0; a < 3; ++a)
                swept[a] += double(w[k]) * (double(at[a]) + expected.sweep * double(ray[a]));
        }
        // The triangle swept by that t, at the walk's weights, is the point.
        EXPECT_NEAR(double(w[0]) + w[1] + w[2], 1.0, 1e-5);
        EXPECT_NEAR(swept[0], p.x, 2e-3) << i;
        EXPECT_NEAR(swept[1], p.y, 2e-3) << i;
        EXPECT_NEAR(swept[2], p.z, 2e-3) << i;
    }
    EXPECT_EQ(kinds, (std::set<int32_t>{-2, -1}));
}
