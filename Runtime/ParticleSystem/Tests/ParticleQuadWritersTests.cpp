/*
 * Checks the path from particle arrays to quad vertices: laying out the custom stream record,
 * computing flipbook corner coordinates, selecting a writer and writing four vertices per
 * particle. The record and flipbook tests call their function directly on small hand-made inputs.
 * The writer tests build a QuadJob, change its particles, settings or job data, call Write and
 * read floats back by vertex index. Expected values are worked out by hand, drawn from
 * Random01FromSeed, or taken from a full writer that a reduced one has to match.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadAssembly.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleQuadWriters.h"

namespace
{
// The stream count, used as an id, ends a list early; a list without it is read up to 45 entries.
constexpr uint8_t kQuadListEnd = kParticleVertexStreamCount;

// Rounds up to a whole group of four: 5 gives 8, 13 gives 16 and 8 stays 8. Colours, frames and
// the vertex buffer use this count, so a last, partly filled group still has memory behind each of
// its lanes.
size_t Padded(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// Hand-filled particles and render data for one job: particles at the origin, size 1, age 50,
// seeds 1, 2, ..., a camera at the origin looking down +z with world axes, no limits.
struct QuadJob
{
    ParticleSystemParticles particles{kMemParticles};
    UVModule uv{kMemParticles};
    ParticleGeometryJobData data;
    ParticleRenderSettings settings;
    std::vector<uint32_t> colors;
    std::vector<float> frames;
    std::vector<uint64_t> sortPairs;
    ParticleRenderScratch scratch;

    explicit QuadJob(size_t n)
    {
        // Capacity is n rounded up to a block of 32 plus one more block, so 13 particles reserve
        // 64 slots. Reserving first lets Resize work within that storage and leaves slots behind
        // the last particle.
        particles.Reserve(32 * ((n + 31) / 32 + 1));
        particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Only the x size is set, which is enough while the particles have one size for all
            // axes. A test that calls SetUses3DSize must fill the y size itself.
            particles.startSize[0][i] = 1.0f;
            particles.agePercent[i] = 50.0f;
            particles.randomSeed[i] = uint32_t(i + 1);
            particles.invStartLifetime[i] = 0.5f;
        }
        // Neighbouring colours differ by 1, so a vertex that picks up another particle's colour
        // fails the comparison.
        for (size_t i = 0; i < Padded(n); ++i)
            colors.push_back(0x80402010u + uint32_t(i));
        frames.assign(Padded(n), 0.0f);
    }
    // Switches custom streams on as well as storing the ids. The terminator matters when a shorter
    // list replaces a longer one, as the old ids behind it would otherwise still count.
    void SetStreams(std::initializer_list<uint8_t> list)
    {
        settings.m_UseCustomVertexStreams = true;
        size_t i = 0;
        for (uint8_t id : list)
            settings.activeVertexStreams[i++] = id;
        if (i < sizeof(settings.activeVertexStreams))
            settings.activeVertexStreams[i] = kQuadListEnd;
    }
    // The vertex size of the settings' layout: the fixed part and the record.
    size_t VertexSize() const
    {
        // Position 12, normal 12, colour 4 and UV0 8 bytes.
        if (!settings.m_UseCustomVertexStreams)
            return 36;
        // Position is the fixed 12 bytes and is counted whether or not id 0 is listed, so id 0
        // adds nothing. The list {0, 3, 11, 22, 4} gives 12 + 4 + 4 + 4 + 8 = 32.
        size_t size = 12;
        for (int i = 0; i < 45 && settings.activeVertexStreams[i] != kQuadListEnd; ++i)
        {
            const int id = settings.activeVertexStreams[i];
            size += id == 0 ? 0 : id == 3 ? 4 : size_t(GetParticleVertexStreamByteCount(id));
        }
        return size;
    }
    // The job's vertices as floats, written by one member (the selected one for -1).
    std::vector<float> Write(int member = -1)
    {
        // The pointers are taken anew on every call because a test may have reassigned the vectors
        // since the last one. Frames are passed only while the flipbook flag is set, so filling
        // them alone has no effect.
        scratch.colors = colors.data();
        scratch.frames = (data.sheetFlags & kParticleSheetFlipbookActive) != 0 ? frames.data() : nullptr;
        scratch.sortPairs = sortPairs.empty() ? nullptr : sortPairs.data();
        // The fill value shows which floats were never written. Five particles at 36 bytes get 8 ×
        // 4 × 9 = 288 floats.
        std::vector<float> out(Padded(particles.array_size()) * 4 * VertexSize() / 4, -12345.0f);
        // A negative member goes through the normal selection. An index calls that writer
        // directly, which lets a test run one that the selection would not pick for these
        // settings.
        if (member < 0)
            WriteParticleQuads(reinterpret_cast<uint8_t*>(out.data()), data, settings, uv, particles, scratch);
        else
            GetParticleQuadWriter(member)(reinterpret_cast<uint8_t*>(out.data()), data, settings, uv, particles, scratch);
        return out;
    }
    // Corner j of particle k (vertex 4k + j) as a vector.
    Vector3f Corner(const std::vector<float>& vertices, size_t k, int j) const
    {
        // The vertex size is divided by 4 to step in floats: corner 2 of particle 1 at 36 bytes
        // starts at (4 + 2) × 9 = 54.
        const float* v = vertices.data() + (4 * k + size_t(j)) * VertexSize() / 4;
        return Vector3f(v[0], v[1], v[2]);
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 2e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 2e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 2e-4f) << what;
}

// Copies the bytes because the record is a plain byte buffer; reading it through a float pointer
// would break the aliasing rules.
float RecordFloat(const uint8_t* record, size_t offset)
{
    float value;
    std::memcpy(&value, record + offset, 4);
    return value;
}
}

TEST(ParticleVertexStreams, ListsLayOutTheRecordAndFillTheFillerStreams)
{
    QuadJob job(3);
    ParticleSystemParticles& p = job.particles;
    for (size_t i = 0; i < 3; ++i)
    {
        p.startSize[0][i] = 1.5f + float(i);
        p.rotation[2][i] = 0.25f * float(i + 1);
    }
    // Three-axis rotation on the particles: a one-angle writer still writes (0, 0, z).
    p.SetUses3DRotation();
    // This x angle tells two kinds of caller apart. With 0 as the fourth argument of the filler
    // the rotation stream shows x as 0; with 1 it shows 7.
    p.rotation[0][1] = 7.0f;
    job.data.cellCount = 8.0f;

    struct Case
    {
        const char* name;
        std::vector<uint8_t> list;
        // Expected place of each writer-owned id in the record, -1 for none; the record stride.
        std::vector<std::pair<int, int>> places;
        size_t stride;
        int errors;
    };
    // Positions, normals and colours take no room in the record, so id 0 points to its start even
    // when listed behind id 12. In the third case id 10 takes 12 bytes and id 12 takes 4: the
    // second id 10 lands at 16 and the record ends at 28. In the last case 45 of the 46 four-byte
    // entries are read, which makes 180.
    const std::vector<Case> cases = {
        {"default", {0, 1, 3, 4, kQuadListEnd}, {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {2, -1}, {5, -1}}, 8, 0},
        {"size and lifetime behind position", {12, 0, 22, kQuadListEnd}, {{0, 0}, {12, -1}, {22, -1}}, 8, 0},
        {"an id twice keeps the later place", {10, 12, 10, kQuadListEnd}, {{10, 16}}, 28, 0},
        {"an unknown id takes no room", {50, 11, 19, 20, kQuadListEnd}, {{11, 0}, {19, 4}, {20, 16}}, 20, 1},
        {"no terminator stops after 45", std::vector<uint8_t>(46, 12), {}, 180, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> record(c.stride * 4 + 16, 0xCD);
        ParticleVertexStreamPointers pointers;
        // Garbage that is not null makes the null checks below meaningful: they pass only if the
        // filler clears the pointers of ids it does not place.
        std::memset(&pointers, 0xAB, sizeof(pointers));
        LogCapture log;
        FillParticleVertexStreams(c.list.data(), record.data(), c.stride, 0, job.data, p, job.scratch, pointers, 0);
        EXPECT_EQ(int(log.Entries().size()), c.errors);
        if (c.errors != 0)
        {
            EXPECT_EQ(log.Entries()[0].message, "Unexpected Particle System vertex stream (50)");
            EXPECT_EQ(log.Entries()[0].mode & 1, 1);
        }
        int listed = 0;
        for (const auto& place : c.places)
        {
            if (place.second < 0)
                EXPECT_EQ(pointers.stream[place.first], nullptr) << place.first;
            else
            {
                EXPECT_EQ(pointers.stream[place.first], record.data() + place.second) << place.first;
                ++listed;
            }
        }
        // Filler-written ids keep no pointer.
        EXPECT_EQ(pointers.stream[12], nullptr);
        EXPECT_EQ(pointers.stream[22], nullptr);
        (void)listed;
    }

    // The filler's values, particle by particle at the record stride.
    const std::vector<uint8_t> list = {14, 16, 8, 9, 21, 22, 23, 24, 28, 33, 40, 18, kQuadListEnd};
    // The sizes stand in list order, so each offset read below is a running sum: id 16 starts at
    // 12, id 8 at 24, id 21 at 32 and id 28 at 52. The whole record is 92 bytes.
    const size_t stride = 12 + 12 + 4 + 4 + 4 + 4 + 4 + 8 + 8 + 12 + 8 + 12;
    std::vector<uint8_t> record(stride * 4, 0);
    ParticleVertexStreamPointers pointers;
    FillParticleVertexStreams(list.data(), record.data(), stride, 0, job.data, p, job.scratch, pointers, 0);
    for (size_t i = 0; i < 3; ++i)
    {
        const uint8_t* r = record.data() + i * stride;
        // Size3 without per-axis sizes: (x, x, x).
        EXPECT_EQ(RecordFloat(r, 0), p.startSize[0][i]);
        EXPECT_EQ(RecordFloat(r, 4), p.startSize[0][i]);
        EXPECT_EQ(RecordFloat(r, 8), p.startSize[0][i]);
        // Rotation3 from a one-angle caller: (0, 0, z).
        EXPECT_EQ(RecordFloat(r, 12), 0.0f);
        EXPECT_EQ(RecordFloat(r, 20), p.rotation[2][i]);
        // No frames: blend and index 0.
        EXPECT_EQ(RecordFloat(r, 24), 0.0f);
        EXPECT_EQ(RecordFloat(r, 28), 0.0f);
        EXPECT_EQ(RecordFloat(r, 32), 50.0f * 0.01f);
        EXPECT_EQ(RecordFloat(r, 36), 0.5f);
        EXPECT_EQ(RecordFloat(r, 40), Random01FromSeed(p.randomSeed[i], 1068538453u));
        // Id 24's first value uses the same seed and salt as id 23, so the two are equal; its
        // second value uses the next salt.
        EXPECT_EQ(RecordFloat(r, 44), Random01FromSeed(p.randomSeed[i], 1068538453u));
        EXPECT_EQ(RecordFloat(r, 48), Random01FromSeed(p.randomSeed[i], 1068538454u));
        // The age random adds the age in steps of 1/100000 to the seed: 50 × 100000 = 5000000. The
        // salt is that of the constant random, so only the seed sum separates them.
        EXPECT_EQ(RecordFloat(r, 52), Random01FromSeed(p.randomSeed[i] + 5000000u, 1068538453u));
        // Absent custom data, noise and angular velocity: zeros.
        for (size_t offset = 60; offset < stride; offset += 4)
            EXPECT_EQ(RecordFloat(r, offset), 0.0f) << offset;
    }

    // Across frames: the constant randoms stay, the age randoms follow the age's integer steps;
    // frames give index and blend; a NaN or huge age is a defined step.
    std::vector<uint8_t> before(record);
    // A rise of 0.00002 is about two age steps, enough for a new random value. NaN counts as step
    // 0 and 1e30 as INT32_MAX, which the seed sums below confirm.
    p.agePercent[0] = 50.00002f;
    p.agePercent[1] = std::numeric_limits<float>::quiet_NaN();
    p.agePercent[2] = 1e30f;
    job.frames = {0.3f, 0.0f, 0.99f, 0.0f};
    job.scratch.frames = job.frames.data();
    FillParticleVertexStreams(list.data(), record.data(), stride, 1, job.data, p, job.scratch, pointers, 0);
    EXPECT_EQ(RecordFloat(record.data(), 40), RecordFloat(before.data(), 40));
    EXPECT_NE(RecordFloat(record.data(), 52), RecordFloat(before.data(), 52));
    EXPECT_EQ(RecordFloat(record.data() + stride, 52), Random01FromSeed(p.randomSeed[1], 1068538453u));
    EXPECT_EQ(RecordFloat(record.data() + 2 * stride, 52), Random01FromSeed(p.randomSeed[2] + uint32_t(INT32_MAX), 1068538453u));
    // Frame 0.3 of 8 cells is index 2.4, and the fraction 0.4 is the blend.
    EXPECT_NEAR(RecordFloat(record.data(), 28), 2.4f, 1e-6f);
    EXPECT_NEAR(RecordFloat(record.data(), 24), 0.4f, 1e-6f);
    // A three-angle caller gets the x angle where the particles keep one.
    EXPECT_EQ(RecordFloat(record.data() + stride, 12), 7.0f);

    // Zero particles: nothing written, the pointers still set.
    ParticleSystemParticles none(kMemParticles);
    // Id 10 is the first to take room and id 0 takes none, so both point to the start of the
    // record.
    const uint8_t centre[] = {10, 0, kQuadListEnd};
    std::vector<uint8_t> untouched(16, 0xEE);
    FillParticleVertexStreams(centre, untouched.data(), 12, 0, job.data, none, job.scratch, pointers, 0);
    EXPECT_EQ(pointers.stream[10], untouched.data());
    EXPECT_EQ(pointers.stream[0], untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0xEE));
}

TEST(ParticleQuadAssembly, FlipbookCoordinatesFollowTheSheetAndTheSprites)
{
    UVModule uv(kMemParticles);
    ParticleGeometryJobData data;
    // The low bits hold 4 tiles across and the shifted field 2 tiles down. The cell count and both
    // inverses have to agree with them.
    data.sheetFlags = 4u | (2u << kParticleSheetTilesYShift);
    data.cellCount = 8.0f;
    data.invTilesX = 0.25f;
    data.invTilesY = 0.5f;
    // Lane 0: cell 5.5; lane 1: the last cell, whose successor lies below the sheet.
    const float cells[4] = {5.5f, 7.5f, 0.0f, 0.0f};
    ParticleQuadCornerTables tables;
    ComputeFlipbookTexCoords(data, cells, 3u, uv, true, tables);
    // Tables are indexed by corner, component and lane; corners run top left, top right, bottom
    // right, bottom left. In four columns cell 5 is column 1 of row 1, so u runs from 0.25 to 0.5.
    // Rows count down from v = 1, so v runs from 0.5 to 0. Its successor, cell 6, lies one column
    // to the right.
    const float t0[4][2] = {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {0.25f, 0.0f}};
    const float t1[4][2] = {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.0f}, {0.5f, 0.0f}};
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(tables.t0[corner][0][0], t0[corner][0]) << corner;
        EXPECT_FLOAT_EQ(tables.t0[corner][1][0], t0[corner][1]) << corner;
        EXPECT_FLOAT_EQ(tables.t1[corner][0][0], t1[corner][0]) << corner;
        EXPECT_FLOAT_EQ(tables.t1[corner][1][0], t1[corner][1]) << corner;
        // The last two components carry the blend to the next cell and the unrounded cell value.
        EXPECT_FLOAT_EQ(tables.t1[corner][2][0], 0.5f);
        EXPECT_FLOAT_EQ(tables.t1[corner][3][0], 5.5f);
    }
    // On a grid the successor of cell 7 is taken as cell 8 without wrapping: column 0 of row 2,
    // with v from 0 down to -0.5.
    EXPECT_FLOAT_EQ(tables.t1[0][1][1], 0.0f);
    EXPECT_FLOAT_EQ(tables.t1[2][1][1], -0.5f);
    EXPECT_FLOAT_EQ(tables.t1[0][0][1], 0.0f);

    // Without custom streams or without channel bit 1, t1 is not computed; without bit 0, t0
    // keeps the whole texture.
    ParticleQuadCornerTables untouched;
    ComputeFlipbookTexCoords(data, cells, 2u, uv, false, untouched);
    ComputeFlipbookTexCoords(data, cells, 0u, uv, true, untouched);
    const ParticleQuadCornerTables initial;
    // Comparing all bytes with a freshly built table shows that neither call changed any entry.
    EXPECT_EQ(std::memcmp(&untouched, &initial, sizeof(untouched)), 0);

    // Sprite mode, three sprites: cell 2's successor wraps to sprite 0; a cell past the table (a
    // frame of 1 or more) shows the last sprite; an empty table changes nothing.
    uv.mode = 1;
    // Sprite i covers u from 0.1 × i to 0.1 × i + 0.05 and v from 0.2 to 0.3, so the u values tell
    // which sprite a lane has picked. Sprite 2 starts at 0.2 and ends at 0.25.
    for (int i = 0; i < 3; ++i)
        uv.runtimeSprites.push_back(UVModuleSpriteRecord{0.1f * float(i), 0.2f, 0.1f * float(i) + 0.05f, 0.3f, 0.0f, 0.0f, 1.0f, 1.0f});
    data.cellCount = 3.0f;
    const float spriteCells[4] = {2.5f, 3.0f, 40.0f, 0.0f};
    ParticleQuadCornerTables sprites;
    ComputeFlipbookTexCoords(data, spriteCells, 3u, uv, true, sprites);
    EXPECT_FLOAT_EQ(sprites.t0[0][0][0], 0.2f);
    EXPECT_FLOAT_EQ(sprites.t0[0][1][0], 0.3f);
    EXPECT_FLOAT_EQ(sprites.t0[2][1][0], 0.2f);
    EXPECT_FLOAT_EQ(sprites.t1[0][0][0], 0.0f);
    EXPECT_FLOAT_EQ(sprites.t1[1][0][0], 0.05f);
    EXPECT_FLOAT_EQ(sprites.t0[1][0][1], 0.25f);
    EXPECT_FLOAT_EQ(sprites.t0[1][0][2], 0.25f);
    uv.runtimeSprites.clear();
    ParticleQuadCornerTables empty;
    ComputeFlipbookTexCoords(data, spriteCells, 1u, uv, true, empty);
    EXPECT_EQ(std::memcmp(&empty, &initial, sizeof(empty)), 0);
}

TEST(ParticleQuadAssembly, VerticesCarryFlipsChannelsAndTheStreamRecord)
{
    // Streams off: 36-byte vertices (position, normal, colour, UV0) whatever the list says.
    QuadJob job(5);
    job.settings.activeVertexStreams[0] = 11;
    job.settings.activeVertexStreams[1] = kQuadListEnd;
    job.data.flatNormal = Vector3f(0.0f, 0.0f, -1.0f);
    std::vector<float> v = job.Write();
    ASSERT_EQ(v.size(), 8u * 4u * 9u);
    for (size_t k = 0; k < 5; ++k)
    {
        // In the 36-byte vertex, floats 3 to 5 are the normal, float 6 holds the colour's bits and
        // floats 7 and 8 are UV0. The colour is copied out as bytes, since its value as a float
        // means nothing.
        uint32_t color;
        std::memcpy(&color, &v[(4 * k) * 9 + 6], 4);
        EXPECT_EQ(color, job.colors[k]);
        EXPECT_EQ(v[(4 * k) * 9 + 5], -1.0f);
        const float whole[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(v[(4 * k + j) * 9 + 7], whole[j][0]);
            EXPECT_EQ(v[(4 * k + j) * 9 + 8], whole[j][1]);
        }
    }

    // flipU 1: every corner 0 shows corner 1's coordinates; the channel mask without bit 0 keeps
    // UV0 on the whole texture while the flipbook runs.
    job.uv.flipU = 1.0f;
    job.data.sheetFlags = kParticleSheetRandomFlipsActive | (1u << kParticleSheetChannelShift);
    v = job.Write();
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(v[(4 * k) * 9 + 7], 1.0f);
        EXPECT_EQ(v[(4 * k) * 9 + 8], 1.0f);
    }
    job.uv.flipU = 0.0f;
    job.uv.flipV = 0.5f;
    job.data.sheetFlags = 4u | (2u << kParticleSheetTilesYShift) | kParticleSheetFlipbookActive | (2u << kParticleSheetChannelShift);
    job.data.cellCount = 8.0f;
    job.data.invTilesX = 0.25f;
    job.data.invTilesY = 0.5f;
    // Frame 0.7 of 8 cells is 5.6, and corner 0 of cell 5 would be (0.25, 0.5). Reading (0, 1)
    // instead shows that a channel mask of 2 leaves UV0 alone. The flip flag is off here, so flipV
    // has no effect either.
    job.frames.assign(8, 0.7f);
    v = job.Write();
    EXPECT_EQ(v[7], 0.0f);
    EXPECT_EQ(v[8], 1.0f);

    // Flips follow the seed alone; with CornerIndex every particle's vertices count 0 to 3 and the
    // record's other values ride along.
    job.data.sheetFlags = kParticleSheetRandomFlipsActive | (3u << kParticleSheetChannelShift);
    job.uv.flipU = 0.5f;
    job.uv.flipV = 0.5f;
    // As floats the vertex is position 0 to 2, colour 3, corner index 4, inverse start lifetime 5
    // and UV 6 to 7.
    job.SetStreams({0, 3, 11, 22, 4});
    ASSERT_EQ(job.VertexSize(), 32u);
    v = job.Write();
    int flipped = 0;
    for (size_t k = 0; k < 5; ++k)
    {
        // Each axis has its own salt, so a seed can flip u without flipping v.
        const bool u = Random01FromSeed(job.particles.randomSeed[k], 693089735u) < 0.5f;
        const bool vFlip = Random01FromSeed(job.particles.randomSeed[k], 13945730u) < 0.5f;
        flipped += (u || vFlip) ? 1 : 0;
        for (int j = 0; j < 4; ++j)
        {
            const float* vertex = &v[(4 * k + j) * 8];
            EXPECT_EQ(vertex[4], float(j));
            EXPECT_EQ(vertex[5], 0.5f);
            // XOR with 1 swaps corners 0 and 1 and corners 2 and 3, mirroring u. XOR with 3 swaps
            // 0 with 3 and 1 with 2, mirroring v. Both together are XOR with 2, so corner 0 shows
            // corner 2.
            const int src = (u ? 1 : 0) ^ (vFlip ? 3 : 0) ^ j;
            const float whole[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            EXPECT_EQ(vertex[6], whole[src][0]) << k << " " << j;
        }
    }
    // Without at least one flipped particle the loop above would only have tested the plain case.
    EXPECT_GT(flipped, 0);
}

TEST(ParticleQuadWriters, CornersFollowModeAlignmentAndRotation)
{
    const float halfPi = 1.5707964f;
    const Vector3f c(1.0f, 2.0f, 3.0f);
    struct Case
    {
        const char* name;
        int mode, alignment;
        float rotation;
        Vector3f scale, pivot;
        Vector3f corners[4];
    };
    // The size is 2, so an unscaled corner lies 1 from the centre along each axis. A rotation of
    // pi/2 takes corner 0 from (-1, 1) to (1, 1), clockwise with x right and y up. A pivot x of
    // 0.5 moves the quad by 0.5 × 2 = 1.
    const std::vector<Case> cases = {
        {"view, rotation 0", 0, 0, 0.0f, {1, 1, 1}, {0, 0, 0}, {c + Vector3f(-1, 1, 0), c + Vector3f(1, 1, 0), c + Vector3f(1, -1, 0), c + Vector3f(-1, -1, 0)}},
        {"view, rotation pi/2", 0, 0, halfPi, {1, 1, 1}, {0, 0, 0}, {c + Vector3f(1, 1, 0), c + Vector3f(1, -1, 0), c + Vector3f(-1, -1, 0), c + Vector3f(-1, 1, 0)}},
        // World alignment with emitter scale (1, 2, 3): r = (1, 0, 0), u = (0, 3, 0), n = (0, 0, 2)
        // (the pivot's z of 1 moves the quad by size x along n).
        {"world, scaled", 0, 1, 0.0f, {1, 2, 3}, {0, 0, 1}, {c + Vector3f(-1, 3, 4), c + Vector3f(1, 3, 4), c + Vector3f(1, -3, 4), c + Vector3f(-1, -3, 4)}},
        {"pivot x in size units", 0, 0, 0.0f, {1, 1, 1}, {0.5f, 0, 0}, {c + Vector3f(0, 1, 0), c + Vector3f(2, 1, 0), c + Vector3f(2, -1, 0), c + Vector3f(0, -1, 0)}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        QuadJob job(1);
        job.particles.position[0][0] = c.x;
        job.particles.position[1][0] = c.y;
        job.particles.position[2][0] = c.z;
        job.particles.startSize[0][0] = 2.0f;
        job.particles.rotation[2][0] = test.rotation;
        job.settings.m_RenderMode = uint16_t(test.mode);
        job.settings.m_RenderAlignment = test.alignment;
        job.settings.m_Pivot = test.pivot;
        job.data.emitterScale = test.scale;
        const std::vector<float> v = job.Write();
        for (int j = 0; j < 4; ++j)
            ExpectNear(job.Corner(v, 0, j), test.corners[j], "corner");
    }

    // Facing with emitter scale (1, 2, 3): the up vector scaled by 2, the normal by 3.
    QuadJob facing(1);
    facing.particles.position[2][0] = 5.0f;
    facing.particles.startSize[0][0] = 2.0f;
    facing.settings.m_RenderAlignment = 3;
    facing.settings.m_Pivot = Vector3f(0.0f, 0.0f, 0.5f);
    facing.data.emitterScale = Vector3f(1.0f, 2.0f, 3.0f);
    std::vector<float> facingVertices = facing.Write();
    // The pivot moves the quad by 0.5 × size 2 × normal scale 3 = 3, from z 5 to 8, and the half
    // height of 1 becomes 2.
    ExpectNear(facing.Corner(facingVertices, 0, 0), Vector3f(-1, 2, 8), "facing");

    // Velocity alignment: along (1, 0, 0) the quad's right is world y, its up world z.
    QuadJob velocity(1);
    velocity.particles.velocity[0][0] = 3.0f;
    velocity.particles.startSize[0][0] = 2.0f;
    velocity.settings.m_RenderAlignment = 4;
    std::vector<float> v = velocity.Write();
    // Corner 0 is minus right plus up: -(0, 1, 0) + (0, 0, 1).
    ExpectNear(velocity.Corner(v, 0, 0), Vector3f(0, -1, 1), "velocity");

    // Three angles: x = -pi/2 turns the up vector into -n, and x = 0 equals the one-angle frame.
    QuadJob three(1);
    three.particles.SetUses3DRotation();
    three.particles.startSize[0][0] = 2.0f;
    // An x angle of pi/2 takes the up vector (0, 1, 0) to (0, 0, -1), so corner 0 becomes (-1, 0,
    // -1).
    three.particles.rotation[0][0] = halfPi;
    ASSERT_EQ(SelectParticleQuadWriter(three.settings, three.uv, three.particles), kParticleQuadReducedOffset + kParticleQuadAxes3D);
    v = three.Write();
    ExpectNear(three.Corner(v, 0, 0), Vector3f(-1, 0, -1), "three angles");
    three.particles.rotation[0][0] = 0.0f;
    three.particles.rotation[2][0] = halfPi;
    v = three.Write();
    ExpectNear(three.Corner(v, 0, 0), Vector3f(1, 1, 0), "three angles, z only");

    // Horizontal: every corner at distance 1 from the centre, on the diagonals of the axes.
    QuadJob horizontal(1);
    horizontal.particles.position[2][0] = 4.0f;
    horizontal.particles.startSize[0][0] = 2.0f;
    horizontal.settings.m_RenderMode = 2;
    v = horizontal.Write();
    // The quad lies flat in the xz plane. Half the size, 1, is the distance from centre to corner,
    // so each axis gets 0.70711 of it.
    ExpectNear(horizontal.Corner(v, 0, 0), Vector3f(-0.70711f, 0, 4.70711f), "horizontal");
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(Magnitude(horizontal.Corner(v, 0, j) - Vector3f(0, 0, 4)), 1.0f, 1e-4f);

    // Stretched: camera-space velocity (0, 0, 10), velocity scale 0.5, length scale 2: 7 long, 1
    // wide; at rest the quad is a point.
    QuadJob stretched(2);
    for (size_t i = 0; i < 2; ++i)
    {
        // An x of 1 keeps the particle off the camera's axis; on it, a velocity along z would be
        // seen end on.
        stretched.particles.position[0][i] = 1.0f;
        stretched.particles.position[2][i] = 5.0f;
    }
    stretched.particles.velocity[2][0] = 10.0f;
    stretched.settings.m_RenderMode = 1;
    stretched.settings.m_VelocityScale = 0.5f;
    stretched.settings.m_LengthScale = 2.0f;
    v = stretched.Write();
    // The length is speed 10 × 0.5 plus size 1 × 2, and the width is the size itself. Corners 0
    // and 1 lie along the length.
    EXPECT_NEAR(Magnitude(stretched.Corner(v, 0, 0) - stretched.Corner(v, 0, 1)), 7.0f, 1e-2f);
    EXPECT_NEAR(Magnitude(stretched.Corner(v, 0, 0) - stretched.Corner(v, 0, 3)), 1.0f, 2e-3f);
    for (int j = 0; j < 4; ++j)
        ExpectNear(stretched.Corner(v, 1, j), Vector3f(1, 0, 5), "at rest");

    // Size limits: a perspective minimum grows the quad keeping its aspect, a maximum shrinks it,
    // a particle behind the camera and a dead one collapse.
    QuadJob limits(4);
    limits.particles.SetUses3DSize();
    const float depths[4] = {10.0f, 10.0f, -10.0f, 10.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        limits.particles.position[2][i] = depths[i];
        limits.particles.startSize[1][i] = 2.0f;
    }
    limits.particles.agePercent[3] = 100.0f;
    // Depth here is simply z, so the minimum at depth 10 is 0.5 × 10 = 5. The larger side grows
    // from 2 to 5 and the other by the same factor of 2.5, giving half extents of 1.25 and 2.5.
    limits.data.depthRow[2] = 1.0f;
    limits.data.minSlope = 0.5f;
    v = limits.Write();
    ExpectNear(limits.Corner(v, 0, 0), Vector3f(-1.25f, 2.5f, 10.0f), "minimum");
    ExpectNear(limits.Corner(v, 2, 0), Vector3f(0, 0, -10.0f), "behind");
    ExpectNear(limits.Corner(v, 3, 1), Vector3f(0, 0, 10.0f), "dead");
    // The minimum has to go first, as it would ask for 5 while the maximum allows 0.01 × 10 = 0.1.
    // The larger side shrinks from 2 to 0.1 and the other from 1 to 0.05.
    limits.data.minSlope = 0.0f;
    limits.data.maxBase = 0.0f;
    limits.data.maxSlope = 0.01f;
    v = limits.Write();
    ExpectNear(limits.Corner(v, 0, 0), Vector3f(-0.025f, 0.05f, 10.0f), "maximum");
}

TEST(ParticleQuadWriters, ReducedMembersMatchTheirFullTwins)
{
    // A fixed seed gives the same particles on every run, so a failure can be repeated.
    Rand random(1234);
    for (int threeAngles = 0; threeAngles < 2; ++threeAngles)
        for (int custom = 0; custom < 2; ++custom)
        {
            // Thirteen particles make three full groups of four and one group with a single
            // particle, so the partly filled end is compared too.
            QuadJob job(13);
            if (threeAngles)
                job.particles.SetUses3DRotation();
            for (size_t i = 0; i < 13; ++i)
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    job.particles.position[axis][i] = random.Range(-5.0f, 5.0f);
                    job.particles.velocity[axis][i] = random.Range(-3.0f, 3.0f);
                    if (threeAngles || axis == 2)
                        job.particles.rotation[axis][i] = random.Range(-7.0f, 7.0f);
                }
                // Moves z from the range -5 to 5 into 7 to 17, in front of the camera.
                job.particles.position[2][i] += 12.0f;
                job.particles.startSize[0][i] = random.Range(0.1f, 3.0f);
            }
            job.data.cameraToWorld.SetTranslate(Vector3f(0.5f, -1.0f, 0.0f));
            job.data.depthRow[3] = 1.0f;
            job.data.minSlope = 0.02f;
            job.data.maxSlope = 0.3f;
            job.data.emitterScale = Vector3f(1.0f, 1.5f, 0.75f);
            job.data.normalBend = 0.5f;
            job.data.flatNormal = Vector3f(0.0f, 0.0f, -0.5f);
            job.settings.m_VelocityScale = 0.3f;
            job.settings.m_LengthScale = 1.5f;
            if (custom)
                job.SetStreams({0, 1, 2, 3, 4, 10, 19, 20, 16});
            for (int mode = 0; mode < 4; ++mode)
                for (int alignment = 0; alignment < 5; ++alignment)
                {
                    // Alignment is varied for mode 0 only, which leaves 5 + 3 = 8 pairs of writers
                    // for each particle setup.
                    if (mode != 0 && alignment != 0)
                        continue;
                    job.settings.m_RenderMode = uint16_t(mode);
                    job.settings.m_RenderAlignment = alignment;
                    const int reduced = SelectParticleQuadWriter(job.settings, job.uv, job.particles);
                    ASSERT_GE(reduced, int(kParticleQuadReducedOffset));
                    const std::vector<float> a = job.Write(reduced);
                    // A full writer's index is its reduced twin's minus the offset, so both run on
                    // identical inputs.
                    const std::vector<float> b = job.Write(reduced - kParticleQuadReducedOffset);
                    // Only the 13 real particles are compared, not the three padding slots behind
                    // them.
                    const size_t used = 13 * 4 * job.VertexSize() / 4;
                    for (size_t i = 0; i < used; ++i)
                        ASSERT_NEAR(a[i], b[i], 1e-4f * (1.0f + std::fabs(b[i]))) << "mode " << mode << " alignment " << alignment << " at " << i;
                }
        }
}

TEST(ParticleQuadWriters, SelectionReachesEveryMember)
{
    ParticleSystemParticles flat(kMemParticles), rotated(kMemParticles), sized(kMemParticles);
    rotated.SetUses3DRotation();
    sized.SetUses3DSize();
    UVModule uv(kMemParticles);
    UVModule sprites(kMemParticles);
    sprites.enabled = true;
    sprites.mode = 1;
    std::vector<bool> reached(kParticleQuadWriterCount, false);
    for (int mode = 0; mode < 6; ++mode)
        for (int alignment = 0; alignment < 6; ++alignment)
            for (int feature = 0; feature < 4; ++feature)
                for (const ParticleSystemParticles* particles : {&flat, &rotated, &sized})
                {
                    // Fresh settings for each combination keep a pivot set in one pass from
                    // reaching the next.
                    ParticleRenderSettings settings;
                    settings.m_RenderMode = uint16_t(mode);
                    settings.m_RenderAlignment = alignment;
                    if (feature == 1)
                        settings.m_Pivot = Vector3f(0.0f, 0.01f, 0.0f);
                    const UVModule& module = feature == 2 ? sprites : uv;
                    const int member = SelectParticleQuadWriter(settings, module, *particles);
                    if (mode > 3)
                    {
                        EXPECT_EQ(member, -1);
                        continue;
                    }
                    ASSERT_GE(member, 0);
                    ASSERT_LT(member, int(kParticleQuadWriterCount));
                    // A pivot, sprite mode or per-axis sizes each require a full writer.
                    // Three-angle rotation alone does not, so those particles still get a reduced
                    // one.
                    const bool full = feature == 1 || feature == 2 || particles == &sized;
                    EXPECT_EQ(member < kParticleQuadReducedOffset, full);
                    reached[size_t(member)] = true;
                }
    // Every writer must have been selected at least once; an entry that no combination reaches
    // fails here with its index.
    for (int member = 0; member < kParticleQuadWriterCount; ++member)
        EXPECT_TRUE(reached[size_t(member)]) << member;
    EXPECT_EQ(GetParticleQuadWriter(kParticleQuadWriterCount), nullptr);

    // A render mode above 3 writes nothing.
    QuadJob none(2);
    // The selection gives -1 for this mode, so Write must leave its fill value in every float.
    none.settings.m_RenderMode = 5;
    const std::vector<float> v = none.Write();
    for (float value : v)
        EXPECT_EQ(value, -12345.0f);
}
