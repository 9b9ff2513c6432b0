// An object's light-probe sampling over a small probe set made in the test: cells of three and
// four probes, the coefficients of each probe mode, single probes and samples past the data,
// shadowmask occlusion with and without occlusion data, locating an anchor's cell, and the cached
// push of the seven vectors (a repeat pushes and flushes nothing).
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Five probes at the corners of a tetrahedron and one more; cell 0 is an outer cell of probes
// 0, 1, 2 (facing -z), cell 1 the tetrahedron 0, 1, 2, 3 behind it. Probe p's baked coefficient k is p + 1 + k / 100
// and its realtime coefficient k is 10 × (p + 1).
class ProbeSet
{
public:
    // The state made here holds raw pointers into the vectors of this object. Resizing one of them
    // later can leave its pointer dangling, and a copied ProbeSet would still point into the one
    // it was copied from.
    ProbeSet()
    {
        positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(5, 5, 5)};
        // The outer cell's zero matrix puts its triangle at t = 0: a point below it takes the
        // weights of its projection onto the face.
        Tetrahedron outer;
        // An index of -1 in the fourth place marks a cell of three probes, whose fourth weight is
        // then left out of the blend.
        outer.indices[3] = -1;
        outer.indices[0] = 0;
        outer.indices[1] = 1;
        outer.indices[2] = 2;
        outer.neighbors[3] = 1;
        Tetrahedron inner = MakeInnerLightProbeCell(positions.data(), 0, 1, 2, 3);
        // Slot 3 is the neighbour across the face opposite probe 3, which is the face 0, 1, 2. The
        // two cells name each other there, so a search can step from one to the other.
        inner.neighbors[3] = 0;
        tetrahedra = {outer, inner};
        hullRays.assign(positions.size(), Vector3f(0, 0, -1));
        baked.resize(positions.size());
        realtime.resize(positions.size());
        for (size_t p = 0; p < positions.size(); ++p)
            for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
            {
                // Baked values differ from one coefficient to the next, so a mixed-up index shows:
                // coefficient 5 of probe 2 is 3.05. The realtime values are equal within a probe
                // and differ between probes.
                baked[p].sh[k] = float(p + 1) + float(k) / 100.0f;
                realtime[p].sh[k] = 10.0f * float(p + 1);
            }
        // The ambient vectors are stored apart from the ambient probe, so they are computed again
        // once its coefficients are set.
        state.ambientProbe.Clear();
        state.ambientProbe.sh[0] = 0.5f;
        state.ambientProbe.GetShaderConstants(state.ambientShaderConstants);
        state.tetrahedra = tetrahedra.data();
        state.tetrahedronCount = int32_t(tetrahedra.size());
        state.probePositions = positions.data();
        state.probeCount = int32_t(positions.size());
        state.hullRays = hullRays.data();
        state.hullRayCount = int32_t(hullRays.size());
        state.bakedCoefficients = baked.data();
        state.realtimeCoefficients = realtime.data();
        state.realtimeProbeCount = int32_t(realtime.size());
        // Realtime light is scaled by this before it is added: probe 4 holds 50 and contributes
        // 25.
        state.realtimeProbeWeight = 0.5f;
        state.flags = AmbientAndLightmapState::kHasProbes | AmbientAndLightmapState::kHasProbesAndTetrahedra;
    }

    std::vector<Vector3f> positions;
    std::vector<Tetrahedron> tetrahedra;
    std::vector<Vector3f> hullRays;
    std::vector<SphericalHarmonicsL2> baked;
    std::vector<SphericalHarmonicsL2> realtime;
    // Left empty, with no pointer to it in the state, so a fresh set has no occlusion data. A test
    // that wants some fills this and sets the pointer itself.
    std::vector<LightProbeOcclusion> occlusion;
    AmbientAndLightmapState state;
};

// With inside = 1 the index names a cell and the weights blend its probes; with inside = 0 it
// names a single probe. An index of -1 stands for no probe at all.
LightProbeSample Sample(int32_t index, uint8_t inside, float w0 = 1.0f, float w1 = 0.0f, float w2 = 0.0f, float w3 = 0.0f)
{
    LightProbeSample sample;
    sample.index = index;
    sample.inside = inside;
    sample.weights[0] = w0;
    sample.weights[1] = w1;
    sample.weights[2] = w2;
    sample.weights[3] = w3;
    return sample;
}
}

TEST(ObjectLightProbes, CellsBlendTheirProbesForEachProbeMode)
{
    ProbeSet set;
    struct Case
    {
        const char* what;
        LightProbeSample sample;
        int32_t mode;
        // Expected coefficient k: bakedSum + k / 100 × bakedWeight + realtime.
        float bakedSum;
        // This is 1 where baked light counts, because the weights used add up to 1 and so leave
        // the k / 100 part unchanged; it is 0 where baked light is left out.
        float bakedWeight;
        float realtime;
    };
    // Outer cell 0 with weights 0.2, 0.3, 0.5 (and a fourth weight that must be ignored):
    // baked 0.2·1 + 0.3·2 + 0.5·3 = 2.3; realtime 10·2.3 × 0.5.
    const LightProbeSample outer = Sample(0, 1, 0.2f, 0.3f, 0.5f, 0.9f);
    // Tetrahedron 1 with weights 0.1, 0.2, 0.3, 0.4: baked 0.1 + 0.4 + 0.9 + 1.6 = 3.0.
    const LightProbeSample inner = Sample(1, 1, 0.1f, 0.2f, 0.3f, 0.4f);
    // For the tetrahedron with both kinds of light, coefficient 0 is 3.0 + 10 x 3.0 x 0.5 = 18.
    // There are 5 probes and 2 cells, so probe 9 and cell 2 lie past the data and must give zeros
    // without being read.
    const Case cases[] = {
        {"outer cell, baked", outer, 2, 2.3f, 1.0f, 0.0f},
        {"outer cell, baked and realtime", outer, 4, 2.3f, 1.0f, 11.5f},
        {"outer cell, realtime only", outer, 3, 0.0f, 0.0f, 11.5f},
        {"tetrahedron, baked", inner, 2, 3.0f, 1.0f, 0.0f},
        {"tetrahedron, both", inner, 4, 3.0f, 1.0f, 15.0f},
        {"single probe 4", Sample(4, 0), 2, 5.0f, 1.0f, 0.0f},
        {"single probe with realtime", Sample(4, 0), 4, 5.0f, 1.0f, 25.0f},
        {"no probe", Sample(-1, 0), 4, 0.0f, 0.0f, 0.0f},
        {"a probe past the data", Sample(9, 0), 4, 0.0f, 0.0f, 0.0f},
        {"a cell past the data", Sample(2, 1), 4, 0.0f, 0.0f, 0.0f},
        {"ambient mode", inner, 1, 0.0f, 0.0f, 0.0f},
        {"lightmapped mode", inner, 0, 0.0f, 0.0f, 0.0f},
        {"custom mode", inner, 5, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SphericalHarmonicsL2 sh;
        // The call must write each coefficient, also where the result is zero; one it skipped
        // would still read 99.
        for (float& value : sh.sh)
            value = 99.0f;
        GetObjectLightProbeCoefficients(set.state, c.sample, c.mode, sh);
        for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
            ASSERT_NEAR(sh.sh[k], c.bakedSum + float(k) / 100.0f * c.bakedWeight + c.realtime, 1e-4f) << c.what << ", coefficient " << k;
    }
}

TEST(ObjectLightProbes, WithoutOcclusionDataEveryChannelReadsOne)
{
    ProbeSet set;
    // The three samples are a cell, a single probe and no probe, and the lights below include -1,
    // so each way into the lookup has to fall back to 1.
    for (const LightProbeSample& sample : {Sample(1, 1, 0.25f, 0.25f, 0.25f, 0.25f), Sample(3, 0), Sample(-1, 0)})
    {
        EXPECT_EQ(GetObjectProbeOcclusion(set.state, sample), Vector4f(1, 1, 1, 1));
        for (int32_t light : {-1, 0, 3})
            EXPECT_EQ(GetLightProbeOcclusion(set.state, sample, light), 1.0f) << light;
    }
}

TEST(ObjectLightProbes, OcclusionBlendsTheChannelsTheProbesHold)
{
    ProbeSet set;
    // Probe p holds light 7 on channel 0 with occlusion 0.1 × (p + 1); probe 2 also light 9 on
    // channel 2 (occlusion 0.8); probe 1 has no entry for light 7.
    set.occlusion.resize(set.positions.size());
    for (size_t p = 0; p < set.occlusion.size(); ++p)
    {
        LightProbeOcclusion& record = set.occlusion[p];
        // All four slots start out as unused, with -1 for both light and channel, so a probe names
        // just the lights written after this loop.
        for (int i = 0; i < 4; ++i)
        {
            record.m_ProbeOcclusionLightIndex[i] = -1;
            record.m_Occlusion[i] = 0.0f;
            record.m_OcclusionMaskChannel[i] = -1;
        }
        if (p != 1)
        {
            record.m_ProbeOcclusionLightIndex[0] = 7;
            record.m_Occlusion[0] = 0.1f * float(p + 1);
            record.m_OcclusionMaskChannel[0] = 0;
        }
    }
    set.occlusion[2].m_ProbeOcclusionLightIndex[1] = 9;
    set.occlusion[2].m_Occlusion[1] = 0.8f;
    set.occlusion[2].m_OcclusionMaskChannel[1] = 2;
    // The pointer is set after the resize above, which may have moved the records.
    set.state.bakedLightOcclusion = set.occlusion.data();

    const LightProbeSample outer = Sample(0, 1, 0.2f, 0.3f, 0.5f, 0.0f);
    const Vector4f blended = GetObjectProbeOcclusion(set.state, outer);
    // Once some probe of the cell holds a channel, the probes without it add 0, which gives 0.02 +
    // 0.15 = 0.17 here. A channel that none of them holds stays at 1.
    EXPECT_NEAR(blended.x, 0.2f * 0.1f + 0.5f * 0.3f, 1e-6f) << "probes 0 and 2 give channel 0; probe 1 adds nothing";
    EXPECT_EQ(blended.y, 1.0f) << "a channel no probe holds";
    EXPECT_NEAR(blended.z, 0.5f * 0.8f, 1e-6f);
    EXPECT_EQ(blended.w, 1.0f);
    // Asking by light treats a missing entry differently from the channel blend: probe 1 counts as
    // unoccluded, so the sum is 0.02 + 0.3 + 0.15 = 0.47.
    EXPECT_NEAR(GetLightProbeOcclusion(set.state, outer, 7), 0.2f * 0.1f + 0.3f * 1.0f + 0.5f * 0.3f, 1e-6f)
        << "the probe without an entry counts 1";
    EXPECT_NEAR(GetLightProbeOcclusion(set.state, Sample(3, 0), 7), 0.4f, 1e-6f);
    EXPECT_EQ(GetLightProbeOcclusion(set.state, Sample(1, 0), 7), 1.0f);
    EXPECT_EQ(GetLightProbeOcclusion(set.state, outer, -1), 1.0f);
    EXPECT_EQ(GetObjectProbeOcclusion(set.state, Sample(7, 1)), Vector4f(1, 1, 1, 1)) << "a cell past the data";

    // The blend a forward object is handed: the same harmonics, and an entry for each light the
    // cell's probes name.
    BlendedLightProbes blend;
    BlendLightProbes(set.state, outer, kProbeModeProbes, blend);
    SphericalHarmonicsL2 sh;
    GetObjectLightProbeCoefficients(set.state, outer, kProbeModeProbes, sh);
    // The comparison is exact, so both routes have to do the same arithmetic in the same order; a
    // tolerance would hide a drift between them.
    for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
        ASSERT_EQ(blend.sh.sh[k], sh.sh[k]) << k;
    // Probes 0 and 2 both name light 7, which must be merged into one entry, and light 9 makes the
    // second.
    EXPECT_EQ(blend.occlusionLightCount, 2);
    EXPECT_EQ(blend.GetLightOcclusion(7), GetLightProbeOcclusion(set.state, outer, 7));
    // Probes 0 and 1 do not name light 9 and count 1 each, so the result is 0.2 + 0.3 + 0.4 = 0.9.
    EXPECT_NEAR(blend.GetLightOcclusion(9), 0.2f + 0.3f + 0.5f * 0.8f, 1e-6f);
    EXPECT_EQ(blend.GetLightOcclusion(3), 1.0f) << "a light no probe names";
    // The same object is used again on purpose: its two lights and its harmonics from the call
    // before must be cleared when there is no probe.
    BlendLightProbes(set.state, Sample(-1, 0), kProbeModeProbes, blend);
    EXPECT_EQ(blend.occlusionLightCount, 0);
    EXPECT_EQ(blend.sh.sh[0], 0.0f);
}

TEST(ObjectLightProbes, AnchorsFindTheCellHoldingThem)
{
    ProbeSet set;
    // Inside the tetrahedron the weights are the coordinates themselves, 0.1, 0.2 and 0.3 for
    // probes 1 to 3, and the remaining 0.4 for probe 0.
    const Vector3f anchor(0.1f, 0.2f, 0.3f);
    for (int32_t hint : {-1, 0, 1, 40})
    {
        // A hint is just a place to start looking: none, the wrong cell, the right cell and one
        // past the data must all end in cell 1.
        const LightProbeSample sample = LocateLightProbeSample(set.state, anchor, hint);
        ASSERT_EQ(sample.index, 1) << "hint " << hint;
        EXPECT_EQ(sample.inside, 1);
        Vector3f rebuilt(0, 0, 0);
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            // Cell 1 uses probes 0 to 3 in that order, so weight i belongs to position i. Another
            // cell would need its index table here.
            rebuilt = rebuilt + set.positions[size_t(i)] * sample.weights[i];
            sum += sample.weights[i];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        EXPECT_NEAR(rebuilt.x, anchor.x, 1e-5f);
        EXPECT_NEAR(rebuilt.y, anchor.y, 1e-5f);
        EXPECT_NEAR(rebuilt.z, anchor.z, 1e-5f);
    }
    // Below the face 0, 1, 2, outside the hull: the outer cell of that face, by the anchor's
    // projection onto it.
    for (int32_t hint : {-1, 1})
    {
        // The projection onto z = 0 is (0.2, 0.3), which gives weights 1 - 0.5 = 0.5, 0.2 and 0.3.
        // With hint 1 the search starts in the tetrahedron and has to cross the shared face to the
        // outer cell.
        const LightProbeSample below = LocateLightProbeSample(set.state, Vector3f(0.2f, 0.3f, -1.0f), hint);
        ASSERT_EQ(below.index, 0) << "hint " << hint;
        EXPECT_EQ(below.inside, 1);
        EXPECT_NEAR(below.weights[0], 0.5f, 1e-5f);
        EXPECT_NEAR(below.weights[1], 0.2f, 1e-5f);
        EXPECT_NEAR(below.weights[2], 0.3f, 1e-5f);
    }
    // A default state has no cells, so the hint of 3 points at nothing and the answer must be the
    // sample for no probe.
    AmbientAndLightmapState empty;
    const LightProbeSample none = LocateLightProbeSample(empty, anchor, 3);
    EXPECT_EQ(none.index, -1);
    EXPECT_EQ(none.inside, 0);
}

namespace
{
struct PushRecorder
{
    int flushes = 0;
    // A static function fits the plain callback pointer of the target; userData must be the
    // address of a PushRecorder.
    static void Flush(void* userData) { ++static_cast<PushRecorder*>(userData)->flushes; }
};

Vector4f SheetVector(const DynamicPropertySheet& sheet, int builtin)
{
    DynamicPropertySheet& writable = const_cast<DynamicPropertySheet&>(sheet);
    // The sheet is flushed before the lookup, and Flush is not const, hence the cast. That is well
    // defined here because the sheet passed in is itself not const.
    writable.Flush();
    const int index = sheet.FindVectorIndex(MakeBuiltinVectorName(builtin));
    // A name the sheet lacks gives -1 in each component, which matches none of the values expected
    // below, so the check fails instead of reading a bad index.
    return index >= 0 ? sheet.GetVector(index) : Vector4f(-1, -1, -1, -1);
}
}

TEST(ObjectLightProbes, PushingTheSameCoefficientsAgainFlushesNothing)
{
    ProbeSet set;
    RenderNode node;
    node.lightProbeCell = 1;
    node.lightProbeSampleValid = 1;
    node.lightProbeWeights[0] = 1.0f;
    DynamicPropertySheet sheet;
    ShaderKeywordSet keywords;
    PushRecorder recorder;
    ObjectLightProbeTarget target;
    target.batchProperties = &sheet;
    target.keywords = &keywords;
    target.flushBatch = &PushRecorder::Flush;
    target.flushUserData = &recorder;
    // One setter serves the whole test and remembers what it pushed last, so each result below
    // depends on the calls before it; moving one changes what the next must return.
    ObjectLightProbeSetter setter;

    EXPECT_TRUE(setter.SetObjectCoefficients(set.state, node, kProbeModeProbes, false, nullptr, target));
    EXPECT_EQ(recorder.flushes, 1);
    EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordLightProbeSH));
    SphericalHarmonicsL2 expected;
    GetObjectLightProbeCoefficients(set.state, GetRenderNodeLightProbeSample(node), kProbeModeProbes, expected);
    // The seven vectors are compared at both ends: index 0 is SHAr and index 6 is SHC.
    Vector4f expectedVectors[SphericalHarmonicsL2::kShaderConstantCount];
    expected.GetShaderConstants(expectedVectors);
    EXPECT_EQ(SheetVector(sheet, kShaderVecSHAr), expectedVectors[0]);
    EXPECT_EQ(SheetVector(sheet, kShaderVecSHC), expectedVectors[6]);

    EXPECT_FALSE(setter.SetObjectCoefficients(set.state, node, kProbeModeProbes, false, nullptr, target)) << "the same object again";
    RenderNode twin = node;
    // The twin is a different node with equal values, so the cache has to compare the light and
    // not the node's address.
    EXPECT_FALSE(setter.SetObjectCoefficients(set.state, twin, kProbeModeProbes, false, nullptr, target)) << "another object lit alike";
    EXPECT_EQ(recorder.flushes, 1);

    // Moving half the weight from probe 0 to probe 3 changes the blend, so the next call must
    // flush and push again. The twin keeps the old weights.
    node.lightProbeWeights[0] = 0.5f;
    node.lightProbeWeights[3] = 0.5f;
    EXPECT_TRUE(setter.SetObjectCoefficients(set.state, node, kProbeModeProbes, false, nullptr, target));
    EXPECT_EQ(recorder.flushes, 2);

    // Ambient-lit objects share the ambient vectors whatever their probe sample.
    EXPECT_TRUE(setter.SetObjectCoefficients(set.state, node, kProbeModeAmbient, false, nullptr, target));
    EXPECT_EQ(SheetVector(sheet, kShaderVecSHAr), set.state.ambientShaderConstants[0]);
    // The twin's weights now differ from the node's, yet nothing is pushed, because ambient mode
    // ignores them.
    EXPECT_FALSE(setter.SetObjectCoefficients(set.state, twin, kProbeModeAmbient, false, nullptr, target));
    EXPECT_EQ(recorder.flushes, 3);

    // Lightmapped: the default set, the keyword off.
    EXPECT_TRUE(setter.SetObjectCoefficients(set.state, node, kProbeModeLightmapped, false, nullptr, target));
    EXPECT_FALSE(keywords.IsEnabled(kShaderKeywordLightProbeSH));
    EXPECT_EQ(SheetVector(sheet, kShaderVecSHC), Vector4f(0, 0, 0, 1));
    // A proxy volume: the default set with the keyword on.
    EXPECT_TRUE(setter.SetObjectCoefficients(set.state, node, kProbeModeProbes, true, nullptr, target));
    // The lightmapped call before already pushed the default set, so the keyword alone is what
    // changed, and that is enough for the call to return true.
    EXPECT_TRUE(keywords.IsEnabled(kShaderKeywordLightProbeSH));
    EXPECT_EQ(SheetVector(sheet, kShaderVecSHAr), Vector4f(0, 0, 0, 0));

    // Per-instance coefficients go to the built-ins without flushing the batch.
    BuiltinShaderParamValues builtins;
    target.builtins = &builtins;
    target.perInstanceCoefficients = true;
    // The count is read here and not written as a number, as the two default-set calls above do
    // not check theirs.
    const int before = recorder.flushes;
    EXPECT_TRUE(setter.SetObjectCoefficients(set.state, node, kProbeModeAmbient, false, nullptr, target));
    EXPECT_EQ(recorder.flushes, before);
    EXPECT_EQ(builtins.vectors[kShaderVecSHAr], set.state.ambientShaderConstants[0]);
    // The value went into the built-ins' own array, so they have to be marked dirty for it to be
    // noticed.
    EXPECT_EQ(builtins.dirty, 1);
}

TEST(ObjectLightProbes, ProbeModesFollowLightmapsProbeUsageAndTheProbeSet)
{
    ProbeSet withProbes;
    // A default state has no probe flags set, which is what makes it count as having no probes.
    AmbientAndLightmapState noProbes;
    struct Case
    {
        const char* what;
        uint32_t usage;
        // 0xFFFF and 0xFFFE count as having no baked lightmap, so probes can still be used;
        // 0xFFFD, the next value down, is already a lightmap like 0 and 3.
        uint16_t lightmapIndex;
        bool probesExist;
        bool realtimeGI;
        int32_t expected;
    };
    // Custom coefficients win over the lightmap: usage 4 with lightmap 0 gives the custom mode,
    // even without probes. Realtime probes on a lightmapped object need three things together,
    // realtime GI, usage 1 and an existing probe set; with one missing it is plain lightmapped.
    const Case cases[] = {
        {"probes off", 0, 0xFFFF, true, false, kProbeModeAmbient},
        {"blending probes", 1, 0xFFFF, true, false, kProbeModeProbes},
        {"blending probes that do not exist", 1, 0xFFFF, false, false, kProbeModeAmbient},
        {"realtime lightmap index", 1, 0xFFFE, true, true, kProbeModeProbes},
        {"lightmapped", 1, 0, true, false, kProbeModeLightmapped},
        {"lightmapped with realtime GI", 1, 0xFFFD, true, true, kProbeModeLightmappedRealtimeProbes},
        {"lightmapped with realtime GI, probes off", 0, 3, true, true, kProbeModeLightmapped},
        {"lightmapped with realtime GI, no probes", 1, 3, false, true, kProbeModeLightmapped},
        {"custom coefficients", 4, 0, false, false, kProbeModeCustom},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        // The probe usage sits in the renderer flags from bit 15 up, so usage 4 becomes 0x20000.
        node.rendererFlags = c.usage << 15;
        node.lightmapIndex = c.lightmapIndex;
        EXPECT_EQ(GetObjectProbeMode(c.probesExist ? withProbes.state : noProbes, node, c.realtimeGI), c.expected) << c.what;
    }
}
