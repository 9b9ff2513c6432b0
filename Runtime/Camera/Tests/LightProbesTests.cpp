// The light probes asset: its stored form (round trip, type tree, occlusion records of other
// counts), the listeners it notifies, the realtime attach, the probe-set index; and the walk
// through its cells (start cells, faces, vertices, ties, back and forth, the step limit, outer
// cells by cubic and quadratic, data that break the invariants), and a renderer's probe fill
// walking from the cell it remembers; the lightmap settings' probe queries, the render state they
// fill, the checked lightmap lookups and the decode values.
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/ActiveLightmapSettings.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"

#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Plain global because the callback list takes a bare function pointer with nowhere to carry
// state. Every NotificationCounter shares it, so two counters alive at once would reset each
// other's count.
int s_Notifications = 0;
void CountNotification()
{
    ++s_Notifications;
}

// Counts lightProbesChanged for the length of a test.
struct NotificationCounter
{
    // The count is zeroed before registering, so nothing left over from an earlier test can show
    // up in the first Take.
    NotificationCounter()
    {
        s_Notifications = 0;
        GetGlobalCallbacks().lightProbesChanged.Register(&CountNotification);
    }
    // Must name the same function that was registered. Without it the callback would stay in the
    // global list after the test and go on counting other tests' notifications.
    ~NotificationCounter() { GetGlobalCallbacks().lightProbesChanged.Unregister(&CountNotification); }
    // Reads and resets in one step, so each expectation covers just the notifications since the
    // previous Take. A test that notifies without caring about it still has to call Take before
    // its next exact check.
    int Take()
    {
        const int count = s_Notifications;
        s_Notifications = 0;
        return count;
    }
};

// The indices refer to positions, and the cell's matrix is derived from those corners. Links to
// other cells are not set here; callers that walk across a face fill in neighbors afterwards.
Tetrahedron InnerCell(const std::vector<Vector3f>& positions, int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    return MakeInnerLightProbeCell(positions.data(), i0, i1, i2, i3);
}

// An outer cell whose polynomial coefficients do not depend on the point: (a, b, c) as given.
Tetrahedron ConstantOuterCell(int32_t kind, float a, float b, float c)
{
    Tetrahedron cell;
    cell.indices[0] = 0;
    cell.indices[1] = 1;
    cell.indices[2] = 2;
    cell.indices[3] = kind;
    cell.matrix.Get(0, 3) = a;
    cell.matrix.Get(1, 3) = b;
    cell.matrix.Get(2, 3) = c;
    return cell;
}

// A cell whose weights are the point's coordinates (identity matrix, vertex 3 at the origin probe).
Tetrahedron IdentityCell(int32_t n0, int32_t n1, int32_t n2, int32_t n3)
{
    Tetrahedron cell;
    cell.indices[0] = 0;
    cell.indices[1] = 0;
    cell.indices[2] = 0;
    cell.indices[3] = 0;
    cell.neighbors[0] = n0;
    cell.neighbors[1] = n1;
    cell.neighbors[2] = n2;
    cell.neighbors[3] = n3;
    for (int i = 0; i < 3; ++i)
        cell.matrix.Get(i, i) = 1.0f;
    return cell;
}

// A cell that holds every point (weights 0, 0, 0, 1).
Tetrahedron HoldingCell()
{
    Tetrahedron cell;
    return cell;
}

// Shared content for the round trip, the lightmap settings and the proxy volume tests: five
// probes, two cells, five hull rays, and per-probe arrays of matching length. Several tests check
// these counts and values literally, so a change here has to be carried over to them.
void Fill(LightProbes& probes)
{
    LightProbeData& data = probes.GetData();
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 1)};
    for (const Vector3f& p : positions)
        data.m_Positions.push_back(p);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(InnerCell(positions, 0, 1, 2, 3));
    // The kind -2 and the middle coefficient -1.25 are read back by the round-trip test, the
    // latter as matrix element (1, 3).
    Tetrahedron outer = ConstantOuterCell(-2, 0.5f, -1.25f, 3.0f);
    outer.neighbors[3] = 0;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
    data.m_Tetrahedralization.m_HullRays = {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0.5f, 0.5f, 0.5f),
                                            Vector3f(0, 0, 0)};
    ProbeSetIndex set;
    set.m_Hash = Hash128(0x0102030405060708ull, 0x1112131415161718ull);
    set.m_Offset = 1;
    set.m_Size = 3;
    data.m_ProbeSets.push_back(set);
    // The larger key is inserted first, so reading the first entry back as 7 tells stored order
    // apart from sorted order.
    data.m_NonTetrahedralizedProbeSetIndexMap.emplace(Hash128(9, 8), 7);
    data.m_NonTetrahedralizedProbeSetIndexMap.emplace(Hash128(1, 2), -3);
    probes.GetBakedCoefficients().resize_initialized(5, SphericalHarmonicsL2());
    // Each probe gets its own range, p to just under p + 1, so a swapped probe or coefficient
    // changes the value. Multiples of 1/32 are exact in a float, which allows the tests to compare
    // with EXPECT_EQ. Probe 4's coefficient 26, for example, is 4.8125.
    for (int p = 0; p < 5; ++p)
        for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
            probes.GetBakedCoefficients()[size_t(p)].sh[k] = float(p) + float(k) / 32.0f;
    // One slot of one record differs from the defaults, in all three of its arrays, so the round
    // trip shows that the position within the record is kept as well as the value.
    probes.GetBakedLightOcclusion().resize_initialized(5, LightProbeOcclusion());
    probes.GetBakedLightOcclusion()[3].m_ProbeOcclusionLightIndex[1] = 4;
    probes.GetBakedLightOcclusion()[3].m_Occlusion[1] = 0.25f;
    probes.GetBakedLightOcclusion()[3].m_OcclusionMaskChannel[1] = 2;
}

// Flattens a type tree to text, one line per node: two spaces per level, the name, the type, and
// the word aligned when the node asks for padding after it. Children are appended depth first in
// stored order, so a multi-line substring of the result pins nesting, order and alignment
// together.
void Describe(const TypeTreeCursor& node, int depth, std::string& out)
{
    out += std::string(size_t(depth) * 2, ' ') + node.Name() + " " + node.Type();
    if (node.GetNode().m_MetaFlag & kMetaAlignBytes)
        out += " aligned";
    out += "\n";
    for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
        Describe(child, depth + 1, out);
}
}

TEST(LightProbes, EveryFieldRoundTripsByteForByteAndEveryTransferNotifiesOnce)
{
    // Created before the object, so that every notification from the storing below is counted.
    NotificationCounter counter;
    LightProbes* source = CreateObject<LightProbes>();
    EXPECT_EQ(source->GetData().GetNumProbes(), 0);
    Fill(*source);
    const StoredData stored = StoreObject(*source);
    EXPECT_EQ(counter.Take(), 2) << "the type tree and the write notify once each";
    // Both readers get the same bytes and have to give the same object. The tolerant one matches
    // fields through the stored type tree, while the other relies on the byte layout alone.
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "version-tolerant reader" : "binary reader");
        LightProbes* loaded = CreateObject<LightProbes>();
        // Declared before the read, so a complaint from either reader about the data is caught by
        // the emptiness check below.
        LogCapture log;
        if (tolerant)
        {
            ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        }
        else
            ReadObjectBytes(*loaded, stored.bytes);
        EXPECT_EQ(counter.Take(), 1);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        const LightProbeData& data = loaded->GetData();
        ASSERT_EQ(data.GetNumProbes(), 5);
        ASSERT_EQ(data.m_Tetrahedralization.m_Tetrahedra.size(), 2u);
        EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[1].indices[3], -2);
        EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[1].matrix.Get(1, 3), -1.25f);
        ASSERT_EQ(data.m_NonTetrahedralizedProbeSetIndexMap.size(), 2u);
        EXPECT_EQ(data.m_NonTetrahedralizedProbeSetIndexMap.begin()->second, 7) << "stored order is kept";
        EXPECT_EQ(loaded->GetBakedLightOcclusion()[3].m_Occlusion[1], 0.25f);
        EXPECT_EQ(loaded->GetBakedLightOcclusion()[3].m_OcclusionMaskChannel[1], 2);
        EXPECT_EQ(loaded->GetBakedCoefficients()[4].sh[26], 4.0f + 26.0f / 32.0f);
        // Writing the loaded object again compares every field at once, including those not
        // checked one by one above.
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes);
        // The rewrite just above was a transfer and notified too. Its count is thrown away here;
        // otherwise the next reader's check for exactly one notification would see two.
        counter.Take();
        DestroyObjectImmediately(loaded);
    }
    // The matrix is written row by row; one tetrahedron is 80 bytes.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    const size_t tetrahedra = 4 + 4;  // an empty name and the cell count
    ASSERT_EQ(PeekInt32(bytes, tetrahedra - 4), 2);
    float e01 = 0.0f;
    // Skips four indices and four neighbours, 32 bytes, then one float. The two storage orders can
    // be told apart here: in the unit tetrahedron vertex 0's weight falls by 1 along y, so element
    // (0, 1) is -1, while vertex 1's weight rises by 1 along x, so element (1, 0) is 1.
    std::memcpy(&e01, bytes.data() + tetrahedra + 32 + 4, 4);
    EXPECT_EQ(e01, source->GetData().m_Tetrahedralization.m_Tetrahedra[0].matrix.Get(0, 1));
    // One cell is 16 bytes of indices, 16 of neighbours and 48 of matrix, so the second starts 80
    // bytes on. Its fourth index, the cell kind, is 12 bytes further.
    EXPECT_EQ(PeekInt32(bytes, tetrahedra + 80 + 12), -2);
    DestroyObjectImmediately(source);
}

TEST(LightProbes, TheTypeTreeListsTheStoredFieldsWithTheirAlignment)
{
    // An empty object is enough, because the tree describes the element type of each array even
    // when the array has no elements.
    LightProbes* probes = CreateObject<LightProbes>();
    const StoredData stored = StoreObject(*probes);
    std::string text;
    Describe(stored.tree.Root(), 0, text);
    // Plain substring search: the leading spaces in each expected text are part of the match, so a
    // field at the wrong depth is not found.
    const auto has = [&text](const char* line) { return text.find(line) != std::string::npos; };
    EXPECT_TRUE(has("Base LightProbes\n  m_Name string aligned\n    Array Array aligned\n      size int\n      data char\n"
                    "  m_Data LightProbeData\n    m_Tetrahedralization ProbeSetTetrahedralization\n"
                    "      m_Tetrahedra vector aligned\n        Array Array\n          size int\n          data Tetrahedron\n"
                    "            indices[0] int\n"))
        << text;
    EXPECT_TRUE(has("            matrix Matrix3x4f\n              e00 float\n              e01 float\n")) << text;
    EXPECT_TRUE(has("      m_HullRays vector aligned\n        Array Array\n          size int\n          data Vector3f\n")) << text;
    EXPECT_TRUE(has("    m_ProbeSets vector aligned\n      Array Array\n        size int\n        data ProbeSetIndex\n          m_Hash Hash128\n"
                    "            bytes[0] UInt8\n"))
        << text;
    EXPECT_TRUE(has("    m_Positions vector aligned\n")) << text;
    // The map line ends straight after its type, so this also checks that the map has no alignment
    // flag, unlike the vectors around it.
    EXPECT_TRUE(has("    m_NonTetrahedralizedProbeSetIndexMap map\n      Array Array\n        size int\n        data pair\n          first Hash128\n"))
        << text;
    EXPECT_TRUE(has("          second int\n  m_BakedCoefficients vector aligned\n    Array Array\n      size int\n"
                    "      data SphericalHarmonicsL2\n        sh[ 0] float\n"))
        << text;
    EXPECT_TRUE(has("  m_BakedLightOcclusion vector aligned\n    Array Array\n      size int\n      data LightProbeOcclusion\n"
                    "        m_ProbeOcclusionLightIndex staticvector\n          Array Array\n            size int\n            data int\n"
                    "        m_Occlusion staticvector\n"))
        << text;
    // The one-byte channels carry no alignment mark, so consecutive records are packed without
    // padding. The hand-written bytes in the next test depend on that.
    EXPECT_TRUE(has("        m_OcclusionMaskChannel staticvector\n          Array Array\n            size int\n            data SInt8\n")) << text;
    DestroyObjectImmediately(probes);
}

TEST(LightProbes, OcclusionRecordsOfOtherCountsKeepTheDefaultsAndStayInStep)
{
    // Two records stored with counts n, n, n; the second's first light index is 42.
    for (int32_t count : {2, 6})
    {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes;
        const auto put = [&bytes](const void* value, size_t size) {
            const uint8_t* b = static_cast<const uint8_t*>(value);
            bytes.insert(bytes.end(), b, b + size);
        };
        const auto putInt = [&put](int32_t v) { put(&v, 4); };
        // The stream is built in the order of the type tree: name, the data block's arrays, the
        // coefficients, then the occlusion records. An empty string or array is just a count of 0.
        putInt(0);  // name
        for (int i = 0; i < 5; ++i)
            putInt(0);  // cells, rays, sets, positions, map
        putInt(0);      // coefficients
        // The number of occlusion records. Together with the seven counts before it, 32 bytes
        // precede the first record.
        putInt(2);
        for (int record = 0; record < 2; ++record)
        {
            putInt(count);
            for (int32_t i = 0; i < count; ++i)
                putInt(record == 1 && i == 0 ? 42 : 3);
            putInt(count);
            for (int32_t i = 0; i < count; ++i)
            {
                const float f = 0.5f;
                put(&f, 4);
            }
            putInt(count);
            for (int32_t i = 0; i < count; ++i)
                bytes.push_back(1);
            // Padding belongs to the vector as a whole, so it can follow only the last record.
            // With count 2 a record takes 12 + 12 + 6 = 30 bytes: the first ends at byte 62, where
            // the second begins unaligned, and the second ends at 92, already a multiple of 4.
            while (bytes.size() % 4 != 0 && record == 1)
                bytes.push_back(0);
        }
        LightProbes* probes = CreateObject<LightProbes>();
        ReadObjectBytes(*probes, bytes);
        const dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusion();
        ASSERT_EQ(occlusion.size(), 2u);
        // If surplus values were left unread, or missing ones read anyway, the second record would
        // start at the wrong byte and this would not be 42.
        EXPECT_EQ(occlusion[1].m_ProbeOcclusionLightIndex[0], 42) << "the next record is read from its place";
        // Count 2 fills slots 0 and 1 and leaves -1, 1.0 and -1 in slots 2 and 3. Count 6 fills
        // all four slots, and its fifth and sixth values are read past and dropped.
        for (int slot = 0; slot < 4; ++slot)
        {
            const bool stored = slot < count;
            EXPECT_EQ(occlusion[0].m_ProbeOcclusionLightIndex[slot], stored ? 3 : -1) << slot;
            EXPECT_EQ(occlusion[0].m_Occlusion[slot], stored ? 0.5f : 1.0f) << slot;
            EXPECT_EQ(occlusion[0].m_OcclusionMaskChannel[slot], stored ? 1 : -1) << slot;
        }
        DestroyObjectImmediately(probes);
    }
}

TEST(LightProbes, RealtimeCoefficientsAttachOnlyWithOneValuePerProbe)
{
    NotificationCounter counter;
    LightProbes* probes = CreateObject<LightProbes>();
    dynamic_array<SphericalHarmonicsL2> empty;
    // The object holds the pointer it is given, not a copy, as the address comparison below shows.
    // The array therefore has to outlive the attachment, and passing null detaches it.
    probes->SetRealtimeCoefficients(&empty);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &empty) << "no probes: an empty array fits";
    EXPECT_EQ(counter.Take(), 1);
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(counter.Take(), 1);

    // The probe count is the number of positions, so resizing this one array is enough to make 100
    // probes.
    probes->GetData().m_Positions.resize_initialized(100, Vector3f(0, 0, 0));
    dynamic_array<SphericalHarmonicsL2> short_(99, SphericalHarmonicsL2());
    dynamic_array<SphericalHarmonicsL2> fitting(100, SphericalHarmonicsL2());
    probes->SetRealtimeCoefficients(&fitting);
    EXPECT_EQ(counter.Take(), 1);
    // 99 values for 100 probes are refused. Nothing is replaced, and listeners hear nothing
    // because nothing changed.
    probes->SetRealtimeCoefficients(&short_);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &fitting) << "the previous array stays";
    EXPECT_EQ(counter.Take(), 0);
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(counter.Take(), 1);
    DestroyObjectImmediately(probes);
}

TEST(LightProbes, TheProbeSetIndexSortsByHashAndLeavesOutSetsBeyondTheProbes)
{
    LightProbeData data;
    data.m_Positions.resize_initialized(10, Vector3f(0, 0, 0));
    // Adds a set covering the probes from offset up to, but not including, offset + size.
    const auto add = [&data](Hash128 hash, int32_t offset, int32_t size) {
        ProbeSetIndex set;
        set.m_Hash = hash;
        set.m_Offset = offset;
        set.m_Size = size;
        data.m_ProbeSets.push_back(set);
    };
    // The four keys separate number order from byte order. Each half compares as a little-endian
    // number, so 255 in byte 0 is 255 while 1 in byte 7 is 2^56. Comparing byte by byte from the
    // front would put them the other way round, and likewise the two keys that differ in bytes 8
    // and 15.
    Hash128 byte7;
    byte7.bytes[7] = 1;
    Hash128 byte0;
    byte0.bytes[0] = 255;
    Hash128 second1;
    second1.bytes[8] = 1;
    Hash128 second2;
    second2.bytes[15] = 1;
    add(byte7, 0, 2);
    add(second2, 2, 2);
    add(byte0, 4, 2);
    // Ends at 6 + 4 = 10, exactly the probe count, and is kept. The next set ends at 8 + 3 = 11
    // and is left out.
    add(second1, 6, 4);
    add(Hash128(77, 0), 8, 3);   // past the probes
    add(Hash128(78, 0), -1, 1);  // before them
    ProbeSetIndexMap map;
    EXPECT_EQ(FindProbeSetOffset(map, byte7), -1) << "an empty map";
    // A leftover entry, to show that building replaces the map's old content. If it were kept, the
    // size check below would find five entries instead of four.
    map.push_back(ProbeSetIndexMapEntry{Hash128(5, 5), ProbeSetIndex()});
    LogCapture log;
    BuildProbeSetIndexMap(data, map);
    // One log entry for each of the two sets left out.
    EXPECT_EQ(log.Entries().size(), 2u) << log.Text();
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0].key, second1) << "bytes 8-15 order equal first halves";
    EXPECT_EQ(map[1].key, second2);
    EXPECT_EQ(map[2].key, byte0);
    EXPECT_EQ(map[3].key, byte7) << "byte 7 is the first half's most significant byte";
    EXPECT_EQ(FindProbeSetOffset(map, byte0), 4);
    EXPECT_EQ(FindProbeSetOffset(map, second1), 6);
    EXPECT_EQ(FindProbeSetOffset(map, Hash128(77, 0)), -1) << "a set left out";
    EXPECT_EQ(FindProbeSetOffset(map, Hash128(3, 3)), -1);
}

namespace
{
// Probes at the corners of the unit tetrahedron and at (1, 1, 1); cell 0 is 0-1-2-3, cell 1 is
// 1-2-3-4 across cell 0's face opposite vertex 0.
LightProbeData TwoCells()
{
    LightProbeData data;
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 1)};
    for (const Vector3f& p : positions)
        data.m_Positions.push_back(p);
    Tetrahedron a = InnerCell(positions, 0, 1, 2, 3);
    a.neighbors[0] = 1;
    Tetrahedron b = InnerCell(positions, 1, 2, 3, 4);
    b.neighbors[3] = 0;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(a);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(b);
    data.m_Tetrahedralization.m_HullRays.resize_initialized(5, Vector3f(0, 0, 0));
    return data;
}

// A render state that walks the data's cells (no coefficients).
AmbientAndLightmapState WalkStateOf(const LightProbeData& data)
{
    AmbientAndLightmapState state;
    state.tetrahedra = data.m_Tetrahedralization.m_Tetrahedra.data();
    state.tetrahedronCount = int32_t(data.m_Tetrahedralization.m_Tetrahedra.size());
    state.probePositions = data.m_Positions.data();
    state.probeCount = data.GetNumProbes();
    state.flags = AmbientAndLightmapState::kHasProbes | AmbientAndLightmapState::kHasProbesAndTetrahedra;
    return state;
}

// One hull triangle (0,0,0), (1,0,0), (0,1,0) facing -z, its rays spreading from the centroid by
// spread and going down by spread: the swept triangle at t is the triangle grown about its
// centroid by 1 + spread t, at z = -spread t.
struct HullTriangle
{
    Vector3f hull[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    Vector3f rays[3];
    // With spread 1, vertex 0 gets the ray (-1/3, -1/3, -1), so at t = 0.5 it has moved to (-1/6,
    // -1/6, -0.5). The spread's sign matters: a negative one turns the rays round, and then
    // negative t values lie on the outer side.
    explicit HullTriangle(float spread)
    {
        const Vector3f centroid(1.0f / 3.0f, 1.0f / 3.0f, 0.0f);
        for (int i = 0; i < 3; ++i)
            rays[i] = (hull[i] - centroid) * spread + Vector3f(0, 0, -spread);
    }
    Vector3f Swept(int vertex, float t) const { return hull[vertex] + rays[vertex] * t; }
};
}

TEST(LightProbeWalk, InnerCellsStartCellsFacesVerticesTiesAndStops)
{
    const LightProbeData two = TwoCells();
    struct Case
    {
        const char* what;
        Vector3f p;
        int32_t start;
        int32_t endCell;
        float weights[4];
    };
    // A weight of exactly 0 counts as inside, so a point on the shared face stays in whichever
    // cell is tested first. For (0.6, 0.6, 0.6), cell 0 gives vertex 0 the weight 1 - 1.8 = -0.8
    // and the walk crosses to cell 1. For (0.1, 0.2, 0.3), cell 1 gives its fourth vertex -0.2 and
    // the walk crosses back.
    const Case cases[] = {
        {"a start of -5 becomes 0", Vector3f(0.25f, 0.25f, 0.25f), -5, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"a start of N becomes 0", Vector3f(0.25f, 0.25f, 0.25f), 2, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"on the shared face: the first cell tested", Vector3f(0.5f, 0.5f, 0.0f), 0, 0, {0.0f, 0.5f, 0.5f, 0.0f}},
        {"on the shared face from the other cell", Vector3f(0.5f, 0.5f, 0.0f), 1, 1, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"vertex 3 of the tested cell", Vector3f(0, 0, 1), 0, 0, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"across the face to the next cell", Vector3f(0.6f, 0.6f, 0.6f), 0, 1, {0.2f, 0.2f, 0.2f, 0.4f}},
        {"and back", Vector3f(0.1f, 0.2f, 0.3f), 1, 0, {0.4f, 0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t cell = c.start;
        // Starting from -9 makes a weight that was never written show up as a mismatch.
        float w[4] = {-9, -9, -9, -9};
        EXPECT_TRUE(LightProbes::GetTetrahedronWeights(two, c.p, cell, w));
        EXPECT_EQ(cell, c.endCell);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(w[k], c.weights[k], 1e-5f) << k;
    }

    // Weights (-0.1, -0.1, 0.6, 0.6): the later of the two smallest, across the face opposite 1.
    LightProbeData ties;
    ties.m_Positions.push_back(Vector3f(0, 0, 0));
    // Only face 1 leads to cell 1 and the others lead to cell 2. Both of those cells hold any
    // point, so the cell where the walk ends reveals which face was chosen.
    ties.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(2, 1, 2, 2));
    ties.m_Tetrahedralization.m_Tetrahedra.push_back(HoldingCell());
    ties.m_Tetrahedralization.m_Tetrahedra.push_back(HoldingCell());
    int32_t cell = 0;
    float w[4];
    EXPECT_TRUE(LightProbes::GetTetrahedronWeights(ties, Vector3f(-0.1f, -0.1f, 0.6f), cell, w));
    EXPECT_EQ(cell, 1);

    // Two cells that send the walk to each other: it stops on the third test where it stands.
    LightProbeData pingPong;
    pingPong.m_Positions.push_back(Vector3f(0, 0, 0));
    // The point below has the weights (-0.5, 0.1, 0.1, 1.3) in both linked cells, so each sends it
    // through face 0 to the other.
    pingPong.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(1, 2, 2, 2));
    pingPong.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(0, 2, 2, 2));
    // Never entered, since only weight 0 is negative. It is there to raise the number of cells,
    // and with it the step limit, so that the back-and-forth stop is reached before the limit.
    pingPong.m_Tetrahedralization.m_Tetrahedra.push_back(HoldingCell());
    cell = 0;
    // The result is true although a weight is negative: it says that weights were produced, not
    // that the point lies inside the cell.
    EXPECT_TRUE(LightProbes::GetTetrahedronWeights(pingPong, Vector3f(-0.5f, 0.1f, 0.1f), cell, w));
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(w[0], -0.5f);
    EXPECT_FLOAT_EQ(w[3], 1.3f);

    // With only those two cells the step limit ends the walk first, moved on by its last test.
    pingPong.m_Tetrahedralization.m_Tetrahedra.resize_uninitialized(2);
    cell = 0;
    EXPECT_TRUE(LightProbes::GetTetrahedronWeights(pingPong, Vector3f(-0.5f, 0.1f, 0.1f), cell, w));
    EXPECT_EQ(cell, 0);
    EXPECT_FLOAT_EQ(w[0], -0.5f);

    // No cells: nothing is written and the start becomes 0.
    LightProbeData none;
    cell = 4;
    // A marker value: with no cells the weights are left untouched, unlike the failures in the
    // next test, which set them to zero.
    w[0] = 7.0f;
    EXPECT_FALSE(LightProbes::GetTetrahedronWeights(none, Vector3f(0, 0, 0), cell, w));
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(w[0], 7.0f);
}

TEST(LightProbeWalk, DataThatBreakTheInvariantsEndTheWalkWithNoResult)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(LightProbeData&);
    };
    // The walk starts in cell 0, where the point used below gives vertex 0 the weight 1 - 4.5 =
    // -3.5. A damaged neighbors[0] is therefore the first link taken, and damaged vertex indices
    // are met in the very first cell tested. Index 5 is the smallest invalid one for five probes.
    const Case cases[] = {
        {"a neighbour past the cells", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = 9; }},
        {"a negative neighbour", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = -3; }},
        {"vertex 3 past the probes", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].indices[3] = 5; }},
        {"an outer cell's probe past the probes",
         [](LightProbeData& d) {
             Tetrahedron& cell = d.m_Tetrahedralization.m_Tetrahedra[0];
             cell.indices[3] = -1;
             cell.indices[1] = 17;
         }},
        {"an outer cell's probe past the rays",
         [](LightProbeData& d) {
             d.m_Tetrahedralization.m_Tetrahedra[0].indices[3] = -1;
             // The cell's probes 0, 1 and 2 still have positions, but only probe 0 still has a
             // ray. The vertex indices thus have to be checked against both arrays.
             d.m_Tetrahedralization.m_HullRays.resize_uninitialized(1);
         }},
        {"a degenerate swept triangle",
         [](LightProbeData& d) {
             Tetrahedron& cell = d.m_Tetrahedralization.m_Tetrahedra[0];
             // All three corners are the same probe, so the swept triangle has no area and no
             // barycentric weights can be computed for it.
             cell.indices[0] = 3;
             cell.indices[1] = 3;
             cell.indices[2] = 3;
             cell.indices[3] = -2;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fresh data for each case, so one case's damage does not carry over to the next.
        LightProbeData data = TwoCells();
        c.damage(data);
        int32_t cell = 0;
        float w[4] = {-9, -9, -9, -9};
        EXPECT_FALSE(LightProbes::GetTetrahedronWeights(data, Vector3f(1.5f, 1.5f, 1.5f), cell, w));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(w[k], 0.0f) << k;
    }
}

TEST(LightProbeWalk, OuterCellsSweepTheirHullTriangleToThePoint)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        float a, b, c;
        float spread;
        float t;  // the parameter the cell must find: the point is the swept vertex 0
    };
    // The coefficients follow from the roots. For -2, 0.5 and 3 the sum is 1.5, the pairwise
    // products add up to -5.5 and the product is -3, which gives a = -1.5, b = -5.5, c = 3. The
    // case with t = -1 needs a spread of -1, since only then does its point lie at z = -1, on the
    // outer side; otherwise the inner-side answer would be given instead.
    const Case cases[] = {
        {"cubic, roots -2, 0.5, 3: the smallest non-negative", -1, -1.5f, -5.5f, 3.0f, 1.0f, 0.5f},
        {"cubic, roots -3, -2, -1: the largest", -1, 6.0f, 11.0f, 6.0f, -1.0f, -1.0f},
        {"cubic, one real root 2", -1, -2.0f, 1.0f, -2.0f, 1.0f, 2.0f},
        {"quadratic, roots 1 and 2: the larger", -2, 1.0f, -3.0f, 2.0f, 1.0f, 2.0f},
        {"quadratic, a about 0: the linear root", -2, 1e-6f, 2.0f, -1.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const HullTriangle triangle(c.spread);
        const Tetrahedron cell = ConstantOuterCell(c.kind, c.a, c.b, c.c);
        float w[4];
        // The point is vertex 0 of the triangle swept by the expected t, so the weights are (1, 0,
        // 0) only if the cell picks that same root. Another root gives a triangle of another size
        // and other weights.
        ASSERT_TRUE(LightProbes::GetOuterCellWeights(triangle.hull, triangle.rays, triangle.Swept(0, c.t), cell, w));
        EXPECT_NEAR(w[0], 1.0f, 1e-5f);
        EXPECT_NEAR(w[1], 0.0f, 1e-5f);
        EXPECT_NEAR(w[2], 0.0f, 1e-5f);
        EXPECT_EQ(w[3], 0.0f);
    }

    // t = 0: the weights of the unswept triangle (|a| and |b| about 0, or a negative discriminant).
    const HullTriangle spreading(1.0f);
    // The first cell has no usable equation, and the second is t^2 + 1 = 0 with discriminant -4.
    // The point's x and y of 0.25 are then the weights of vertices 1 and 2 in the original
    // triangle, leaving 0.5 for vertex 0.
    for (const Tetrahedron& cell : {ConstantOuterCell(-2, 1e-6f, 1e-6f, 5.0f), ConstantOuterCell(-2, 1.0f, 0.0f, 1.0f)})
    {
        float w[4];
        ASSERT_TRUE(LightProbes::GetOuterCellWeights(spreading.hull, spreading.rays, Vector3f(0.25f, 0.25f, -1.0f), cell, w));
        EXPECT_NEAR(w[0], 0.5f, 1e-6f);
        EXPECT_NEAR(w[1], 0.25f, 1e-6f);
        EXPECT_NEAR(w[2], 0.25f, 1e-6f);
    }

    // The inner side of the triangle: back to the inner tetrahedron.
    float w[4];
    // The triangle faces -z and the point is at z = 0.5, so no sweep is tried. The -1 in the
    // fourth weight makes face 3 the one the walk leaves through, which is why an outer cell keeps
    // its inner tetrahedron in neighbors[3].
    ASSERT_TRUE(LightProbes::GetOuterCellWeights(spreading.hull, spreading.rays, Vector3f(0.2f, 0.2f, 0.5f), ConstantOuterCell(-1, 0, 0, 0), w));
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(w[3], -1.0f);
}

TEST(LightProbeWalk, APointJustOutsideTheHullMovesIntoTheOuterCellBehindTheFace)
{
    // The unit tetrahedron 0-1-2-3 and the outer cell of its face 0-1-2 (facing -z) with parallel
    // rays straight down: t is the depth below the face, a quadratic (index -2) with a = 0, b = 1,
    // c = z, so t = -z.
    LightProbeData data;
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (const Vector3f& p : positions)
        data.m_Positions.push_back(p);
    Tetrahedron inner = InnerCell(positions, 0, 1, 2, 3);
    inner.neighbors[3] = 1;
    Tetrahedron outer;
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    outer.indices[3] = -2;
    outer.neighbors[3] = 0;
    // Row 1 gives b and row 2 gives c: the constant 1, and z through column 2. Row 0 stays zero,
    // so the equation is t + z = 0.
    outer.matrix.Get(1, 3) = 1.0f;
    outer.matrix.Get(2, 2) = 1.0f;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
    data.m_Tetrahedralization.m_HullRays.resize_initialized(4, Vector3f(0, 0, -1));

    int32_t cell = 0;
    float w[4];
    // The inner cell gives vertex 3 the weight z = -0.01 and passes the walk through face 3 to the
    // outer cell. There t = 0.01, and since parallel rays do not change the triangle's shape, x
    // and y are the weights of vertices 1 and 2.
    ASSERT_TRUE(LightProbes::GetTetrahedronWeights(data, Vector3f(0.2f, 0.3f, -0.01f), cell, w));
    EXPECT_EQ(cell, 1);
    EXPECT_NEAR(w[0], 0.5f, 1e-5f);
    EXPECT_NEAR(w[1], 0.2f, 1e-5f);
    EXPECT_NEAR(w[2], 0.3f, 1e-5f);
    EXPECT_EQ(w[3], 0.0f);

    // Back inside, from the outer cell: the inner side sends the walk to the tetrahedron.
    ASSERT_TRUE(LightProbes::GetTetrahedronWeights(data, Vector3f(0.2f, 0.3f, 0.1f), cell, w));
    EXPECT_EQ(cell, 0);
    EXPECT_NEAR(w[3], 0.1f, 1e-5f);
}

TEST(LightProbeWalk, ARendererWalksFromItsRememberedCellAtItsBoundsCentre)
{
    const LightProbeData two = TwoCells();
    AmbientAndLightmapState state = WalkStateOf(two);
    RenderNodeProbeContext context;
    context.hasLightProbes = true;
    // The context holds a pointer, so the change to state.flags at the end of this test reaches
    // the later fill without rebuilding the context.
    context.lightProbes = &state;

    PreparedTestRenderer renderer;
    renderer.SetLightProbeUsage(1);
    // Past the two cells, so the first walk has to start from cell 0 instead. From then on each
    // fill both reads the hint and writes it.
    int32_t hint = 7;
    const struct
    {
        Vector3f centre;
        int32_t cell;
        float weight3;
    } path[] = {
        {Vector3f(0.6f, 0.6f, 0.6f), 1, 0.4f},
        {Vector3f(0.55f, 0.6f, 0.6f), 1, 0.375f},  // moved a little: still there
        {Vector3f(0.1f, 0.2f, 0.3f), 0, 0.3f},     // across the face
    };
    for (const auto& step : path)
    {
        // The first argument is the centre and the second the extents. Only the centre decides the
        // cell, so the box may reach into the neighbouring one.
        renderer.SetTransformForTest(AABB(step.centre, Vector3f(0.1f, 0.1f, 0.1f)));
        RenderNode node;
        renderer.FillRenderNodeBasics(node, 0.0f);
        renderer.FillRenderNodeProbes(node, 0, hint, -1, context);
        EXPECT_EQ(node.lightProbeCell, step.cell);
        EXPECT_EQ(hint, step.cell) << "the cell is remembered";
        EXPECT_EQ(node.lightProbeSampleValid, 1);
        EXPECT_EQ(node.usesLightProbes, 1);
        EXPECT_NEAR(node.lightProbeWeights[3], step.weight3, 1e-5f);
    }

    // Without tetrahedra there is no result and the cell is -1.
    state.flags = AmbientAndLightmapState::kHasProbes;
    RenderNode node;
    renderer.FillRenderNodeBasics(node, 0.0f);
    renderer.FillRenderNodeProbes(node, 0, hint, -1, context);
    EXPECT_EQ(node.lightProbeCell, -1);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(node.lightProbeSampleValid, 0);
}

// The frame's preparation hands its probe state to every fill, on the workers and on the main
// thread: each renderer's node gets its cell and weights and the renderer remembers the cell; a
// preparation without the state (the shadow casters') keeps what the renderers remember.
TEST(LightProbeWalk, ThePreparationsRenderersSampleTheFramesProbes)
{
    const LightProbeData two = TwoCells();
    AmbientAndLightmapState state = WalkStateOf(two);
    // Paired with UnregisterCallbacks at the end of the test, after the last preparation has
    // finished.
    PreparedTestRenderer::RegisterCallbacks();
    SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
    // The same checks run with no workers and with three, so the results must not depend on which
    // thread fills a node.
    for (int workers : {0, 3})
    {
        JobWorkersScope scope(workers);
        // 300 renderers (three job blocks), every fifth one's material not ready for a job.
        std::vector<std::unique_ptr<PreparedTestRenderer>> renderers;
        CullingTestList list;
        std::vector<int32_t> visible;
        for (int i = 0; i < 300; ++i)
        {
            renderers.push_back(std::make_unique<PreparedTestRenderer>());
            PreparedTestRenderer& renderer = *renderers.back();
            // The second value says whether the material is ready for a job. It is false for every
            // fifth renderer, 60 of the 300, which leaves those to the main thread.
            renderer.slots = {{material, i % 5 != 0, -1}};
            renderer.SetLightProbeUsage(1);
            // Even renderers lie in cell 1 and odd ones in cell 0, so neighbouring entries of one
            // job block need different answers.
            renderer.SetTransformForTest(AABB(i % 2 == 0 ? Vector3f(0.6f, 0.6f, 0.6f) : Vector3f(0.1f, 0.2f, 0.3f), Vector3f(0.1f, 0.1f, 0.1f)));
            list.Add(&renderer, AABB());
            visible.push_back(i);
        }
        IndexList lists[kVisibleListCount];
        // The visible indices and the source nodes must use the same list slot, here 2, because an
        // index in the list picks its node from the nodes of that slot.
        lists[2] = IndexList(visible.data(), int32_t(visible.size()), int32_t(visible.size()));
        RenderNodeSourceNodes sources;
        sources.nodes[2] = list.nodes.data();
        // The order matters: the first pass makes every renderer remember its cell, and the
        // second, run without probe state, must leave that memory alone while its own nodes report
        // -1.
        for (bool withProbes : {true, false})
        {
            RenderNodeQueue queue;
            // Finishing right after scheduling completes the jobs before the queue is read below.
            FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, sources, lists, nullptr, kPrepareRenderNodesFillProbes, nullptr,
                                                                      withProbes ? &state : nullptr));
            ASSERT_EQ(queue.GetSize(), 300);
            for (int32_t n = 0; n < queue.GetSize(); ++n)
            {
                const RenderNode& node = queue.GetNode(n);
                const PreparedTestRenderer& renderer = *static_cast<const PreparedTestRenderer*>(node.renderer);
                // The expected cell comes from the node's own renderer, so the check does not
                // depend on the order in which the nodes were queued.
                const int32_t cell = renderer.GetCachedWorldAABB().m_Center.x > 0.5f ? 1 : 0;
                EXPECT_EQ(renderer.lightProbeHint, cell) << "the cell stays remembered";
                EXPECT_EQ(node.lightProbeCell, withProbes ? cell : -1);
                EXPECT_EQ(node.lightProbeSampleValid, withProbes ? 1 : 0);
                EXPECT_EQ(node.usesLightProbes, withProbes ? 1 : 0);
                if (withProbes)
                {
                    EXPECT_NEAR(node.lightProbeWeights[3], cell == 1 ? 0.4f : 0.3f, 1e-5f);
                }
            }
            queue.Clear(false);
        }
    }
    PreparedTestRenderer::UnregisterCallbacks();
    // Every reference taken while preparing the queues must be gone by now, leaving just the one
    // held here, which Release then gives up.
    EXPECT_EQ(material->GetRefCount(), 1);
    material->Release();
}

TEST(LightmapSettings, TheProbeQueriesAndTheRenderStateFollowTheReferencedProbes)
{
    ActiveLightmapSettings active;
    EXPECT_EQ(GetLightProbes(), nullptr);
    EXPECT_FALSE(active.settings->HasLightProbes());
    LightProbes* probes = CreateObject<LightProbes>();
    active.settings->SetLightProbes(PPtr<LightProbes>(probes->GetInstanceID()));
    EXPECT_EQ(GetLightProbes(), probes);
    EXPECT_FALSE(active.settings->HasLightProbes()) << "no probes yet";
    // The same state is filled again and again below, so each copy must also clear what no longer
    // applies.
    AmbientAndLightmapState state;
    CopyAmbientAndLightmapState(nullptr, state);
    EXPECT_EQ(state.flags, 0u);

    Fill(*probes);
    EXPECT_TRUE(active.settings->HasLightProbes());
    EXPECT_TRUE(active.settings->HasLightProbeTetrahedra());
    // Five values for five probes, the length the attach requires.
    dynamic_array<SphericalHarmonicsL2> realtime(5, SphericalHarmonicsL2());
    probes->SetRealtimeCoefficients(&realtime);
    CopyAmbientAndLightmapState(nullptr, state);
    EXPECT_EQ(state.flags, uint32_t(AmbientAndLightmapState::kHasProbes | AmbientAndLightmapState::kHasProbesAndTetrahedra));
    EXPECT_EQ(state.probeCount, 5);
    EXPECT_EQ(state.tetrahedronCount, 2);
    // The state points into the asset's own arrays instead of copying them. It goes stale once
    // they are resized or destroyed, so it is copied again after the changes below.
    EXPECT_EQ(state.tetrahedra, probes->GetData().m_Tetrahedralization.m_Tetrahedra.data());
    EXPECT_EQ(state.hullRayCount, 5);
    EXPECT_EQ(state.bakedCoefficients, probes->GetBakedCoefficients().data());
    EXPECT_EQ(state.bakedLightOcclusion, probes->GetBakedLightOcclusion().data());
    EXPECT_EQ(state.realtimeCoefficients, realtime.data());
    EXPECT_EQ(state.realtimeProbeCount, 5);

    // Probes without cells; per-probe arrays shorter than the probes are left out.
    probes->SetRealtimeCoefficients(nullptr);
    probes->GetData().m_Tetrahedralization.m_Tetrahedra.clear();
    // Four coefficient records for five probes: reading by probe index would run past the end, so
    // the whole array is withheld and the pointer becomes null.
    probes->GetBakedCoefficients().resize_uninitialized(4);
    EXPECT_FALSE(active.settings->HasLightProbeTetrahedra());
    CopyAmbientAndLightmapState(nullptr, state);
    EXPECT_EQ(state.flags, uint32_t(AmbientAndLightmapState::kHasProbes));
    EXPECT_EQ(state.bakedCoefficients, nullptr);
    EXPECT_EQ(state.realtimeCoefficients, nullptr);
    DestroyObjectImmediately(probes);
    EXPECT_EQ(GetLightProbes(), nullptr) << "a reference that no longer resolves";
}

TEST(LightmapSettings, LightmapIndicesBeyondTheTablesAnswerBlackAndTheDecodeValuesFollowTheColourSpace)
{
    ActiveLightmapSettings active;
    // Three different numbers per entry, so 22 can come only from the second entry's directional
    // map.
    const LightmapTextureIDs entries[2] = {{11, 12, 13}, {21, 22, 23}};
    active.settings->SetRealtimeLightmapTextures(entries, 2);
    const SharedLightmapSettingsData& shared = *active.settings->GetOrCreateSharedData();
    const int32_t black = int32_t(BuiltinTextures::BlackTextureID());
    EXPECT_EQ(shared.GetRealtimeLightmapIDs(1).directionalLightmap, 22);
    // Index 2 is the first past the two entries. The negative and the large indices must get the
    // same black answer rather than be used to address the table.
    for (int32_t index : {2, -1, 0xFFFE, 0xFFFF})
    {
        EXPECT_EQ(shared.GetRealtimeLightmapIDs(index).lightmap, black) << index;
        EXPECT_EQ(shared.GetBakedLightmapIDs(index).shadowMask, black) << index;
    }
    EXPECT_EQ(shared.GetBakedLightmapIDs(0).lightmap, black) << "no baked lightmaps";
    EXPECT_EQ(GetTextureIDOrBlack(nullptr), black);

    EXPECT_EQ(active.settings->GetLightmapDecodeValues(), TextureDecodeVector(0, 0)) << "no lightmaps";
    {
        ColorSpaceScope gamma(kGammaColorSpace);
        EXPECT_EQ(LightmapSettings::GetRealtimeLightmapDecodeValues(kTexFormatRGB9e5Float), Vector4f(1.0f, 0.45454547f, 0, 0));
        EXPECT_EQ(LightmapSettings::GetRealtimeLightmapDecodeValues(kTexFormatRGBAHalf), Vector4f(5.0f, 0.45454547f, 0, 0));
    }
    ColorSpaceScope linear(kLinearColorSpace);
    EXPECT_EQ(LightmapSettings::GetRealtimeLightmapDecodeValues(kTexFormatRGB9e5Float), Vector4f(1.0f, 1.0f, 0, 0));
}

// The proxy volumes' grid per axis: the automatic one from size and density (nearest power of two,
// huge, NaN and negative sizes safe), the custom one capped and at least 1.
TEST(LightProbeProxyVolumes, TheResolutionFollowsTheModeAndStaysWithinOneTo32)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each axis is size times density plus 0.5, truncated, then rounded to a power of two and held
    // within 1 to 32, with the density first clamped to 0.01 to 1. For size 10 and density 0 that
    // is 0.1 + 0.5, truncated to 0, and the lower limit makes it 1.
    const struct
    {
        float size;
        float density;
        uint32_t cells;
    } automatic[] = {
        {10.0f, 0.25f, 4}, // 2.5 + 0.5 truncated is 3, nearest power of two 4
        {1.0f, 0.25f, 1},
        {6.0f, 1.0f, 8},   // 6.5 truncated is 6: 8 is as near as 4, the larger wins
        {5.0f, 1.0f, 4},
        {100.0f, 1.0f, 32},
        {1e30f, 1.0f, 32}, // no integer overflow on the way
        {inf, 1.0f, 32},
        {nan, 1.0f, 1},
        {-40.0f, 1.0f, 1},
        {10.0f, 0.0f, 1},  // density clamped to 0.01
        {10.0f, 7.0f, 8},  // density clamped to 1: 10.5 truncated is 10, nearer 8 than 16
        {10.0f, nan, 1},
    };
    LightProbeProxyVolume volume;
    for (const auto& c : automatic)
    {
        // The mode is left as constructed here, which is the automatic one, so density and size
        // alone decide the result.
        volume.density = c.density;
        uint32_t out[3];
        LightProbeProxyVolumeManager::ComputeResolution(volume, Vector3f(c.size, c.size, c.size), out);
        EXPECT_EQ(out[0], c.cells) << "size " << c.size << ", density " << c.density;
        EXPECT_EQ(out[2], c.cells);
    }
    volume.resolutionMode = LightProbeProxyVolume::kResolutionCustom;
    // Custom counts are limited but not rounded to a power of two: 64 becomes 32, 0 and -5 become
    // 1, and 7 stays 7.
    const int32_t custom[][3] = {{64, 0, -5}, {1, 32, 7}};
    const uint32_t expected[][3] = {{32, 1, 1}, {1, 32, 7}};
    for (int i = 0; i < 2; ++i)
    {
        std::memcpy(volume.customResolution, custom[i], sizeof(custom[i]));
        uint32_t out[3];
        LightProbeProxyVolumeManager::ComputeResolution(volume, Vector3f(1, 1, 1), out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + 3), std::vector<uint32_t>(expected[i], expected[i] + 3));
    }
}

// A volume inside the first tetrahedron of probes whose harmonics are all alike: its textures are
// (4 x res x, res y, res z) with each cell's red, green and blue texel and occlusion texel where
// the row layout puts them; a grid of 64 cells is one sampling job, 128 two; a renderer in the
// proxy-volume mode on the volume's object finds it.
TEST(LightProbeProxyVolumes, TheTexturesHoldEachCellsHarmonicsInTheirRowBlocks)
{
    ActiveLightmapSettings active;
    LightProbes* probes = CreateObject<LightProbes>();
    Fill(*probes);
    // With every probe alike, any blend of them gives the same harmonics. The expected texels
    // therefore do not depend on where in the box a cell is sampled.
    for (SphericalHarmonicsL2& sh : probes->GetBakedCoefficients())
        for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
            sh.sh[k] = 1.0f + float(k) / 32.0f;
    // Fill gave this record a 0.25. Back at the defaults, all probes have 1.0 in every slot, which
    // is what the occlusion texel is compared with.
    probes->GetBakedLightOcclusion()[3] = LightProbeOcclusion();
    active.settings->SetLightProbes(PPtr<LightProbes>(probes->GetInstanceID()));
    LightProbeProxyVolumeManager* manager = LightProbeProxyVolumeManager::Get();
    ASSERT_NE(manager, nullptr);

    GameObject* owner = CreateGameObjectWithComponents("Volume", "Transform", "MeshRenderer", nullptr);
    GameObject* other = CreateGameObjectWithComponents("Other", "Transform", "MeshRenderer", nullptr);
    MeshRenderer* renderer = owner->QueryComponent<MeshRenderer>();
    MeshRenderer* elsewhere = other->QueryComponent<MeshRenderer>();
    // The arguments are the shift, the two-bit mask and the value. Usage 2 is the proxy-volume
    // mode, and usage 1, set near the end, is interpolated probes.
    renderer->SetFlagBits(BaseRenderer::kLightProbeUsageShift, 3, 2);
    elsewhere->SetFlagBits(BaseRenderer::kLightProbeUsageShift, 3, 2);

    LightProbeProxyVolume volume;
    volume.owner = owner;
    volume.boundingBoxMode = LightProbeProxyVolume::kBoundsCustom;
    // The origin is the box's centre, so the box spans 0.1 to 0.3 on each axis. Its far corner has
    // the coordinate sum 0.9, below 1, and thus stays inside the unit tetrahedron.
    volume.boxOrigin = Vector3f(0.2f, 0.2f, 0.2f);
    volume.boxSize = Vector3f(0.2f, 0.2f, 0.2f);
    volume.resolutionMode = LightProbeProxyVolume::kResolutionCustom;
    // The manager works on this very object: later changes to its fields are picked up by Update,
    // and the textures are written back into it. It must be removed before the local goes out of
    // scope.
    manager->AddVolume(volume);
    // Decides the order of the four lanes in a harmonics texel, so the test has to ask the same
    // question before it can tell which lane holds what.
    const bool preferred = GraphicsCaps::Instance().IsFormatSupported(89, 0);
    for (int depth : {4, 8})
    {
        volume.customResolution[0] = 4;
        volume.customResolution[1] = 4;
        volume.customResolution[2] = depth;
        manager->Update(true);
        EXPECT_EQ(manager->GetLastSamplingJobCount(), depth / 4) << depth;
        // The low bit of bufferIndex selects the current one of the first two textures; the third
        // place is for the realtime harmonics.
        const Texture3D* texture = volume.textures[volume.bufferIndex & 1u];
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 16);
        EXPECT_EQ(texture->GetHeight(), 4);
        EXPECT_EQ(texture->GetDepth(), depth);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGBFloat);
        EXPECT_STREQ(texture->GetName(), "LPPV_CombinedSHCoefficients");
        EXPECT_EQ(volume.textures[2], nullptr) << "no realtime texture without realtime GI";
        ASSERT_EQ(manager->GetParams().size(), 1u);
        EXPECT_EQ(manager->GetParams()[0].combinedTextureID, texture->GetTextureID());
        EXPECT_FLOAT_EQ(manager->GetParams()[0].texelSizeX, 1.0f / 16.0f);
        // Cell (1, 2, 3): row base 4 x 4 x (2 + 4 x 3) = 224.
        const float* texels = reinterpret_cast<const float*>(texture->GetData());
        for (int channel = 0; channel < 3; ++channel)
        {
            const float* t = texels + 4 * (224 + channel * 4 + 1);
            // Coefficient j of the channel, the nine of each colour being stored one after
            // another. For red, k(3), k(1) and k(2) are 1.09375, 1.03125 and 1.0625.
            auto k = [channel](int j) { return 1.0f + float(9 * channel + j) / 32.0f; };
            // The constant lane has coefficient 6 subtracted from coefficient 0, here -6/32 =
            // -0.1875 for each channel.
            const float c0 = k(0) - k(6);
            const std::vector<float> want = preferred ? std::vector<float>{k(3), k(1), k(2), c0} : std::vector<float>{c0, k(3), k(1), k(2)};
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(t[i], want[size_t(i)], 1e-5f) << "channel " << channel << " lane " << i;
        }
        const float* occlusion = texels + 4 * (224 + 12 + 1);
        EXPECT_EQ(std::vector<float>(occlusion, occlusion + 4), std::vector<float>(4, 1.0f));
        EXPECT_EQ(volume.resolution[2], uint32_t(depth));
    }
    // A repeat with nothing changed samples nothing.
    manager->Update(true);
    EXPECT_EQ(manager->GetLastSamplingJobCount(), 0);

    // The match goes by the renderer's game object: both renderers are in proxy-volume mode, but
    // only the first sits on the volume's owner.
    EXPECT_EQ(LightProbeProxyVolumeManager::FindRendererVolumeIndex(*renderer), 0);
    EXPECT_EQ(LightProbeProxyVolumeManager::FindRendererVolumeIndex(*elsewhere), -1);
    renderer->SetFlagBits(BaseRenderer::kLightProbeUsageShift, 3, 1);
    EXPECT_EQ(LightProbeProxyVolumeManager::FindRendererVolumeIndex(*renderer), -1) << "interpolated probes, not the volume";

    // Removal comes before the owner is destroyed, because the volume still points to it, and it
    // also clears the volume's texture pointers.
    manager->RemoveVolume(volume);
    EXPECT_EQ(volume.textures[0], nullptr);
    EXPECT_EQ(volume.textures[1], nullptr);
    DestroyGameObjectHierarchy(*owner);
    DestroyGameObjectHierarchy(*other);
    DestroyObjectImmediately(probes);
}

// With one cell per axis and cell-centre placement off, the extents are not scaled: the one
// sample is the box centre.
TEST(LightProbeProxyVolumes, OneCellPerAxisSamplesTheCentre)
{
    ActiveLightmapSettings active;
    LightProbes* probes = CreateObject<LightProbes>();
    // The probes keep their differing harmonics here, so a sample taken anywhere but the centre
    // would generally give other values.
    Fill(*probes);
    active.settings->SetLightProbes(PPtr<LightProbes>(probes->GetInstanceID()));
    GameObject* owner = CreateGameObjectWithComponents("Volume", "Transform", nullptr);
    LightProbeProxyVolume volume;
    volume.owner = owner;
    volume.boundingBoxMode = LightProbeProxyVolume::kBoundsCustom;
    volume.boxOrigin = Vector3f(0.1f, 0.2f, 0.3f);
    volume.boxSize = Vector3f(0.1f, 0.1f, 0.1f);
    volume.resolutionMode = LightProbeProxyVolume::kResolutionCustom;
    volume.customResolution[0] = volume.customResolution[1] = volume.customResolution[2] = 1;
    LightProbeProxyVolumeManager& manager = *LightProbeProxyVolumeManager::Get();
    manager.AddVolume(volume);
    manager.Update(true);
    const Texture3D* texture = volume.textures[volume.bufferIndex & 1u];
    ASSERT_NE(texture, nullptr);
    AmbientAndLightmapState state;
    CopyAmbientAndLightmapState(nullptr, state);
    SphericalHarmonicsL2 expected;
    // The reference value goes through the probe path used for ordinary objects, at the box
    // centre. The weights there are 0.4, 0.1, 0.2 and 0.3, so the probes' whole parts blend to 0.1
    // + 0.4 + 0.9 = 1.4, and coefficient 3 is 1.4 + 3/32 = 1.49375.
    GetObjectLightProbeCoefficients(state, LocateLightProbeSample(state, Vector3f(0.1f, 0.2f, 0.3f), -1), kProbeModeProbes, expected);
    const float* red = reinterpret_cast<const float*>(texture->GetData());
    const bool preferred = GraphicsCaps::Instance().IsFormatSupported(89, 0);
    // The only cell's red texel is the first in the texture. Coefficients 3 and 1 are in lanes 0
    // and 1, or one lane further on when the constant comes first.
    EXPECT_NEAR(red[preferred ? 0 : 1], expected.sh[3], 1e-5f);
    EXPECT_NEAR(red[preferred ? 1 : 2], expected.sh[1], 1e-5f);
    manager.RemoveVolume(volume);
    DestroyGameObjectHierarchy(*owner);
    DestroyObjectImmediately(probes);
}

// The draw jobs' proxy-volume values: the default record at the start, a volume's record (its box
// minimum, inverse size, matrix, flags and texture; the realtime texture over a baked lightmap)
// once an object names it, and the default again for none or an index past the frame's records.
TEST(LightProbeProxyVolumes, TheDrawCacheWritesTheRecordOfTheObjectsVolume)
{
    // The lookups are asserted because the indices address the value arrays below, where -1 would
    // be out of range.
    int vectorMin = -1, vectorSizeInv = -1, vectorParams = -1, matrix = -1, texture = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_ProbeVolumeMin", vectorMin));
    ASSERT_TRUE(FindBuiltinVector("zelko_ProbeVolumeSizeInv", vectorSizeInv));
    ASSERT_TRUE(FindBuiltinVector("zelko_ProbeVolumeParams", vectorParams));
    ASSERT_TRUE(FindBuiltinMatrix("zelko_ProbeVolumeWorldToObject", matrix));
    ASSERT_TRUE(FindBuiltinTexture("zelko_ProbeVolumeSH", texture));
    BuiltinShaderParamValues values;
    int flushes = 0;
    PerDrawStateTarget target;
    target.builtins = &values;
    // A captureless lambda fits the plain callback, and the counter reaches it through flushData.
    // The count shows how often the cache announces a change of state.
    target.flush = [](void* data) { ++*static_cast<int*>(data); };
    target.flushData = &flushes;

    LightProbeProxyVolumeParams defaults;
    defaults.combinedTextureID = defaults.realtimeTextureID = 5;
    // Infinite extents would give an inverse size of 0, yet the start values checked below have 1
    // on every axis, so the cache does not simply invert them.
    defaults.boxExtents = Vector3f::infinityVec;
    defaults.worldToVolume.SetIdentity();
    LightProbeProxyVolumeParams volume;
    volume.combinedTextureID = 11;
    volume.realtimeTextureID = 12;
    volume.texelSizeX = 1.0f / 16.0f;
    volume.boxCentre = Vector3f(1, 2, 3);
    volume.boxExtents = Vector3f(0.5f, 1.0f, 2.0f);
    volume.worldToVolume.SetTranslate(Vector3f(-1, -2, -3));
    volume.localSpace = false;
    ProxyVolumeCache cache;
    // One record is handed over, so 0 is the only index that names a volume. The defaults serve
    // every other index.
    cache.Init(target, &volume, 1, &defaults);
    EXPECT_EQ(flushes, 0) << "the start values are no change";
    EXPECT_EQ(values.vectors[vectorParams], Vector4f(0, 1, 1, 0));
    EXPECT_EQ(values.vectors[vectorSizeInv], Vector4f(1, 1, 1, 0));
    EXPECT_EQ(values.textures[texture].textureID, 5u);
    EXPECT_EQ(values.textures[texture].dimension, 3);

    cache.Set(0, 4);
    EXPECT_EQ(flushes, 1);
    // The minimum is centre minus extents, (1 - 0.5, 2 - 1, 3 - 2). The inverse size uses the full
    // size, twice the extents: 1/1, 1/2 and 1/4.
    EXPECT_EQ(values.vectors[vectorMin], Vector4f(0.5f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(values.vectors[vectorSizeInv], Vector4f(1.0f, 0.5f, 0.25f, 0.0f));
    // x is 1 while a volume applies and 0 for the default record, y follows localSpace, and z is
    // the texel width.
    EXPECT_EQ(values.vectors[vectorParams], Vector4f(1.0f, 0.0f, 1.0f / 16.0f, 0.0f));
    EXPECT_EQ(values.matrices[matrix].GetPosition(), Vector3f(-1, -2, -3));
    EXPECT_EQ(values.textures[texture].textureID, 11u);
    cache.Set(0, 4);
    EXPECT_EQ(flushes, 1) << "the same pair again writes nothing";
    // The volume stays the same and only the second argument changes, which alone must count as a
    // change: 3 selects the realtime texture and 4 the combined one.
    cache.Set(0, 3);
    EXPECT_EQ(values.textures[texture].textureID, 12u) << "over a baked lightmap: the realtime harmonics";
    cache.Set(7, 4);
    EXPECT_EQ(values.vectors[vectorParams].x, 0.0f) << "an index past the records: no volume";
    EXPECT_EQ(values.textures[texture].textureID, 5u);
    // Three real changes, three flushes: the first volume, the switch of texture, and the return
    // to the defaults.
    EXPECT_EQ(flushes, 3);
}
