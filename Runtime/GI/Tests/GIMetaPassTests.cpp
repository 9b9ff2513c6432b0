// The albedo and emission inputs of realtime GI without a GPU: the dilation and downsampling of a
// read-back (8-bit and half-float), and the meta-pass draws over the recording device (which
// renderers and materials draw, the submesh each slot draws, the steering values, the device
// state given back, the missing device and the missing meta pass).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIImageProcessing.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace gimetapass_tests
{
// ---- Dilation and downsampling ----

struct Texel8
{
    // Four single bytes without padding, so an array of texels can be passed as a plain byte image
    // through the address of its first r, and two texels can be compared with memcmp over 4 bytes.
    uint8_t r, g, b, a;
};

// Compares the dilation byte for byte, without tolerance, with an average worked out separately in
// the test, once over the whole image and once split into two charts. Small cases follow for an
// image with nothing covered and for half floats.
TEST(GIImageProcessing, DilationAveragesCoveredNeighboursByAlphaWithinTheirChart)
{
    // 3 x 3: the centre and two corners empty; the others covered with different alphas.
    const Texel8 in[9] = {{0, 0, 0, 0},       {200, 100, 0, 255}, {0, 0, 0, 0},      //
                          {100, 50, 20, 128}, {0, 0, 0, 0},       {40, 0, 255, 64},  //
                          {255, 255, 255, 255}, {0, 10, 0, 32},   {0, 0, 0, 0}};
    // The test's own average: colour sum(c a) / sum(a), alpha sum(a) / count, truncated x 255.
    const auto expect = [&](int x, int y, const std::vector<int>& charts, int chart) {
        // Example for the centre texel without charts: its covered neighbours have alphas 255,
        // 128, 64, 255 and 32, together 734. Red is (200 x 255 + 100 x 128 + 40 x 64 + 255 x 255)
        // / 734 = 178.99, cut to 178, and alpha is 734 / 5 = 146.8, cut to 146.
        float weight = 0, sum[3] = {0, 0, 0};
        int count = 0;
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
            {
                // The texel itself is no neighbour, and the image edge does not wrap round: a
                // corner looks at three texels, not eight.
                if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx > 2 || ny > 2)
                    continue;
                if (!charts.empty() && charts[size_t(ny * 3 + nx)] != chart)
                    continue;
                const Texel8& n = in[ny * 3 + nx];
                // An empty neighbour adds neither to the weight nor to the count. If it were
                // counted, it would pull the resulting alpha down.
                if (n.a == 0)
                    continue;
                const float a = n.a / 255.0f;
                ++count;
                weight += a;
                sum[0] += n.r / 255.0f * a;
                sum[1] += n.g / 255.0f * a;
                sum[2] += n.b / 255.0f * a;
            }
        // With no covered neighbour both the weight and the count are 0, so the divisions below
        // have to be avoided.
        if (count == 0)
            return Texel8{0, 0, 0, 0};
        return Texel8{uint8_t(sum[0] / weight * 255.0f), uint8_t(sum[1] / weight * 255.0f), uint8_t(sum[2] / weight * 255.0f),
                      uint8_t(weight / float(count) * 255.0f)};
    };
    // The empty vector stands for a missing chart map and is passed as a null pointer, which lets
    // every neighbour contribute.
    for (const std::vector<int>& charts : {std::vector<int>(), std::vector<int>{1, 1, 2, 1, 1, 2, 2, 2, 2}})
    {
        SCOPED_TRACE(charts.empty() ? "no chart map" : "two charts");
        Texel8 out[9];
        // A fill value that is not an expected result makes a texel the dilation failed to write
        // show up in the comparison.
        std::memset(out, 0xEE, sizeof(out));
        DilateGIImage8(&in[0].r, &out[0].r, 3, 3, charts.empty() ? nullptr : charts.data());
        for (int i = 0; i < 9; ++i)
        {
            // Covered texels must come through unchanged; only those with alpha 0 take an average,
            // drawn from the input and not from neighbours already dilated.
            const Texel8 wanted = in[i].a != 0 ? in[i] : expect(i % 3, i / 3, charts, charts.empty() ? 0 : charts[size_t(i)]);
            EXPECT_EQ(std::memcmp(&out[i], &wanted, 4), 0) << "texel " << i << ": " << int(out[i].r) << "," << int(out[i].g) << "," << int(out[i].b)
                                                           << "," << int(out[i].a) << " for " << int(wanted.r) << "," << int(wanted.g) << ","
                                                           << int(wanted.b) << "," << int(wanted.a);
        }
        if (!charts.empty())
        {
            // Without charts this corner would also take the texel to its left, and alpha would be
            // (255 + 64) / 2, cut to 159.
            EXPECT_EQ(out[2].a, 64) << "the top-right corner of chart 2 takes only its chart's covered neighbour";
        }
    }

    // An empty texel with no covered neighbour stays (0, 0, 0, 0).
    const Texel8 lonely[4] = {{9, 9, 9, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    Texel8 result[4];
    // The first texel has colour 9 but alpha 0. It counts as empty, so its colour must neither
    // survive nor spread to the others.
    DilateGIImage8(&lonely[0].r, &result[0].r, 2, 2, nullptr);
    for (const Texel8& t : result)
        EXPECT_EQ(t.r + t.g + t.b + t.a, 0);

    // Half floats: the same average, stored as halves.
    uint16_t halves[2 * 4] = {FloatToHalf(0.5f), FloatToHalf(0.25f), FloatToHalf(1.0f), FloatToHalf(0.5f), 0, 0, 0, 0};
    uint16_t dilated[2 * 4];
    // A 2 x 1 image: the second texel is empty and has the first as its one neighbour, so the
    // weighting cancels out and it takes that texel's colour and alpha. The values are exact as
    // halves, which is why plain equality will do.
    DilateGIImageHalf(halves, dilated, 2, 1, nullptr);
    EXPECT_EQ(HalfToFloat(dilated[4]), 0.5f);
    EXPECT_EQ(HalfToFloat(dilated[5]), 0.25f);
    EXPECT_EQ(HalfToFloat(dilated[6]), 1.0f);
    EXPECT_EQ(HalfToFloat(dilated[7]), 0.5f) << "alpha W / count";
}

// Checks the two downsamplers by themselves, then ProcessGIAlbedo against the same steps called by
// hand.
TEST(GIImageProcessing, DownsamplingTakesTruncatedMeansAndProcessingRunsTheSteps)
{
    // 4 x 2 texels, one channel pattern per block.
    std::vector<uint8_t> image(4 * 2 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 1);
    // Downsampling works in place and packs the smaller image at the front of the buffer, so the
    // expected means have to be read from a copy.
    std::vector<uint8_t> copy = image;
    DownsampleGIImage8(image.data(), 4, 2);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 4; ++c)
        {
            // A row is 16 bytes and a 2 x 2 block is 8 bytes wide. For x = 0 and c = 0 the bytes
            // 0, 4, 16 and 20 hold 1, 29, 113 and 141; their sum is 284 and the mean 71.
            const unsigned sum = copy[size_t(x * 8 + c)] + copy[size_t(x * 8 + 4 + c)] + copy[size_t(16 + x * 8 + c)] + copy[size_t(16 + x * 8 + 4 + c)];
            EXPECT_EQ(image[size_t(x * 4 + c)], uint8_t(sum >> 2));
        }

    uint16_t halves[2 * 2 * 4];
    // Multiples of 0.125 up to 1.875 are exact in half precision. Channel 0 averages 0, 0.5, 1 and
    // 1.5 to 0.75.
    for (int i = 0; i < 16; ++i)
        halves[i] = FloatToHalf(float(i) * 0.125f);
    DownsampleGIImageHalf(halves, 2, 2);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(HalfToFloat(halves[c]), (float(c) + float(c + 4) + float(c + 8) + float(c + 12)) * 0.125f * 0.25f);

    // Processing off copies the image; on it dilates, then downsamples.
    std::vector<uint8_t> source(4 * 4 * 4, 0);
    // One opaque red texel at column 1, row 1. Dilation spreads it over columns and rows 0 to 2,
    // and column 3 and row 3 stay empty.
    source[(1 * 4 + 1) * 4 + 0] = 255;
    source[(1 * 4 + 1) * 4 + 3] = 255;
    std::vector<uint8_t> output(source.size(), 0x11), work = source;
    ASSERT_TRUE(ProcessGIAlbedo(work.data(), 4, 4, output.data(), 1, 1, false, nullptr));
    EXPECT_EQ(std::memcmp(output.data(), source.data(), source.size()), 0);
    std::vector<uint8_t> manual(source.size());
    // The expected image, made by the two steps in their required order. The top-left block is
    // fully covered after dilation and keeps red 255; the block to its right is half covered and
    // gets 510 / 4, cut to 127.
    DilateGIImage8(source.data(), manual.data(), 4, 4, nullptr);
    DownsampleGIImage8(manual.data(), 4, 4);
    // The work buffer is passed as writable memory, so it is filled again from the source and the
    // second run does not depend on what the first left there.
    work = source;
    // The first run wrote all 64 bytes of the output. Without this refill the check for untouched
    // bytes past the result would read that run's copy.
    std::fill(output.begin(), output.end(), uint8_t(0x11));
    ASSERT_TRUE(ProcessGIAlbedo(work.data(), 4, 4, output.data(), 1, 1, true, nullptr));
    // Halving 4 x 4 leaves 2 x 2 texels, so 16 bytes count as the result.
    EXPECT_EQ(std::memcmp(output.data(), manual.data(), 2 * 2 * 4), 0);
    EXPECT_EQ(output[2 * 2 * 4], 0x11) << "nothing past the downsampled texels";
}

// ---- The meta-pass draws ----

class GIMetaPassRecorded : public ::testing::Test
{
protected:
    // Prepares the recording device and the render texture registry before any object is made, and
    // puts settings of the fixture's own into the manager table. TearDown undoes each of these.
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetBackBufferSize(32, 32);
        // Remembered before the registry is created, so that TearDown destroys it only if it did
        // not exist before.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        RenderTexture::SetBackBufferActive();
        m_Settings = CreateObject<LightmapSettings>();
        // Has to be read before the slot is overwritten on the next line, as this is what TearDown
        // puts back.
        m_PreviousSettings = GetManagerFromTable(kLightmapSettingsSlot);
        SetManagerInTable(kLightmapSettingsSlot, m_Settings);
        // Four submeshes of 3, 6, 9 and 12 indices, told apart by their counts.
        m_Mesh = Mesh::CreateFromScript(nullptr);
        // Objects listed here are destroyed by TearDown in the order they were added. Whatever a
        // test or helper creates has to be added as well, or it outlives the test.
        m_Objects.push_back(m_Mesh);
        m_Mesh->ResizeVertices(4, kMeshChannelPosition);
        m_Mesh->SetChannelsDirty(kMeshChannelPosition, false);
        m_Mesh->SetSubMeshCount(4, false);
        const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
        // Each submesh takes a longer prefix of the same array: 3, 6, 9 and 12 indices, the last
        // using all 12. A recorded index count therefore tells which submesh was drawn.
        for (uint32_t s = 0; s < 4; ++s)
            EXPECT_TRUE(m_Mesh->SetIndices(indices, 3 * (s + 1), s, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
        m_Meta = Sky("Test/GI Meta Material", true);
        m_Plain = Sky("Test/GI No Meta Material", false);
    }
    void TearDown() override
    {
        // Makes the back buffer active first, so that no render texture is still the target when
        // the pooled buffers are released.
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        for (Object* object : m_Objects)
            DestroyObjectImmediately(object);
        // The previous manager returns to the slot before the fixture's settings are destroyed, so
        // the table does not point at a dead object in between.
        SetManagerInTable(kLightmapSettingsSlot, m_PreviousSettings);
        DestroyObjectImmediately(m_Settings);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    // A material of a two-pass shader whose second pass is a meta pass when meta is set.
    Material* Sky(const char* name, bool meta)
    {
        Shader* shader = CreateShaderWithPasses(name, 2);
        m_Objects.push_back(shader);
        // The meta pass is put at index 1 on purpose: a draw recorded with pass index 1 shows that
        // the pass was looked up by its type and not simply taken as the first.
        if (meta)
            shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(1)->GetState().SetPassType(11);
        Material* material = Material::CreateFromShader(shader, 0);
        material->SetName(name);
        m_Objects.push_back(material);
        return material;
    }
    // Makes a game object with a mesh renderer on the shared four-submesh mesh. Materials fill the
    // slots in list order, after the slot count is set; the object is destroyed by TearDown.
    MeshRenderer* Renderer(const char* name, std::initializer_list<Material*> materials)
    {
        GameObject* object = CreateGameObject(name, true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(object);
        object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Mesh->GetInstanceID()));
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(int(materials.size()));
        int slot = 0;
        for (Material* material : materials)
            renderer->SetMaterial(material, slot++);
        return renderer;
    }
    // The scale-offset has four different components, so swapped or misplaced ones show up in the
    // recorded vectors.
    static GIMetaPassRenderer Record(const Object& renderer) { return GIMetaPassRenderer{renderer.GetInstanceID(), {0.5f, 0.25f, 0.125f, 0.0625f}, {1, 1, 0, 0}}; }
    // Renders the records and returns only the draws this call added, cut out of the device's
    // running list. The result is a copy and stays valid when later calls add more draws.
    std::vector<RecordingGfxDevice::BufferDraw> Draw(const std::vector<GIMetaPassRenderer>& records, uint32_t flags, int mode)
    {
        const size_t before = m_Device.GetBufferDraws().size();
        RenderMetaPassAlbedoEmission(flags, records.data(), int(records.size()), mode);
        const std::vector<RecordingGfxDevice::BufferDraw>& all = m_Device.GetBufferDraws();
        return std::vector<RecordingGfxDevice::BufferDraw>(all.begin() + long(before), all.end());
    }
    // Reads a vector from the global shader properties. A name that was not set gives NaN, which
    // equals nothing, so the comparison fails instead of passing on a default.
    static Vector4f GlobalVector(const char* name)
    {
        const ShaderPropertySheet& globals = GetGlobalShaderContext().m_Properties;
        const int index = globals.FindVectorIndex(FastPropertyName(FastPropertyName::Make(name)));
        return index >= 0 ? globals.GetVector(index) : Vector4f(NAN, NAN, NAN, NAN);
    }
    static float GlobalFloat(const char* name)
    {
        const ShaderPropertySheet& globals = GetGlobalShaderContext().m_Properties;
        const int index = globals.FindPropertyInRange(FastPropertyName(FastPropertyName::Make(name)), kShaderPropFloat);
        return index >= 0 ? globals.GetFloat(index) : NAN;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Declared after the device it refers to. Members are destroyed in reverse order, so the scope
    // ends while the device still exists.
    GfxDeviceScope m_Scope{m_Device};
    LightmapSettings* m_Settings = nullptr;
    GameManager* m_PreviousSettings = nullptr;
    Mesh* m_Mesh = nullptr;
    Material* m_Meta = nullptr;
    Material* m_Plain = nullptr;
    std::vector<Object*> m_Objects;
    bool m_HadRegistry = false;
};

// The renderer's record stands last, behind a light and an ID that belongs to no object, so its
// draw also shows that the loop carries on after records it skips.
TEST_F(GIMetaPassRecorded, OnlyMeshRenderersDrawTheirMetaPassesWithTheRecordsScaleOffset)
{
    MeshRenderer* renderer = Renderer("GI wall", {m_Meta});
    GameObject* lamp = CreateGameObject("GI lamp", true, "Transform", "Light", nullptr);
    m_Objects.push_back(lamp);
    const std::vector<RecordingGfxDevice::BufferDraw> draws =
        Draw({Record(*lamp->QueryComponent<Light>()), GIMetaPassRenderer{-12345, {1, 1, 0, 0}, {1, 1, 0, 0}}, Record(*renderer)}, kGIMetaAlbedo, 0);
    ASSERT_EQ(draws.size(), 1u) << "a light and an unloaded ID draw nothing";
    EXPECT_EQ(draws[0].passIndex, 1) << "the meta pass";
    EXPECT_EQ(draws[0].ranges[0].indexCount, 3u) << "slot 0, submesh 0";
    // The recorded vectors are indexed by built-in slot, so the slots are looked up by name first.
    // A failed lookup stops the test before -1 is used as an index.
    int lightmapST = -1, dynamicST = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_LightmapST", lightmapST));
    ASSERT_TRUE(FindBuiltinVector("zelko_DynamicLightmapST", dynamicST));
    EXPECT_EQ(draws[0].builtinVectors[size_t(lightmapST)], Vector4f(0.5f, 0.25f, 0.125f, 0.0625f));
    EXPECT_EQ(draws[0].builtinVectors[size_t(dynamicST)], Vector4f(0.5f, 0.25f, 0.125f, 0.0625f));
    // The draw's own snapshot holds the record's vector, while the device's current value must no
    // longer do so once rendering is over.
    EXPECT_NE(m_Device.GetBuiltinParamValues().vectors[lightmapST], Vector4f(0.5f, 0.25f, 0.125f, 0.0625f)) << "given back after the renderer";
    // The steering values: realtime UVs, albedo; both vectors back to zero afterwards.
    EXPECT_EQ(GlobalVector("zelko_MetaVertexControl"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(GlobalVector("zelko_MetaFragmentControl"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(GlobalFloat("zelko_MaxOutputValue"), 0.97f);
}

TEST_F(GIMetaPassRecorded, SlotsBeyondAStaticBatchDrawItsLastSubmesh)
{
    MeshRenderer* renderer = Renderer("GI batched", {m_Meta, m_Meta, m_Meta, m_Meta});
    // The batch starts at submesh 1 and spans 2, so its last submesh is 2. Slot 0 draws submesh 1
    // with 6 indices, slot 1 draws submesh 2 with 9, and slots 2 and 3 stay on submesh 2. The 12
    // indices of submesh 3 must not appear.
    renderer->SetStaticBatchInfo(1, 2);
    const std::vector<RecordingGfxDevice::BufferDraw> draws = Draw({Record(*renderer)}, kGIMetaAlbedo, 0);
    ASSERT_EQ(draws.size(), 4u);
    const uint32_t expected[4] = {6, 9, 9, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(draws[size_t(i)].ranges[0].indexCount, expected[i]) << "slot " << i;
}

// In the table, flag value 1 goes with realtime emission and 2 with baked emission. Adding 4 to
// either, as in 5 and 6, stops the draw, and 0 does not draw even when both kinds are requested.
TEST_F(GIMetaPassRecorded, EmissionDrawsOnlyMaterialsThatEmitForTheFlags)
{
    const struct
    {
        uint32_t lightmapFlags;
        uint32_t flags;
        bool draws;
    } cases[] = {{1, kGIMetaRealtimeEmission, true}, {5, kGIMetaRealtimeEmission, false}, {2, kGIMetaRealtimeEmission, false},
                 {2, kGIMetaBakedEmission, true},     {6, kGIMetaBakedEmission, false},     {0, kGIMetaRealtimeEmission | kGIMetaBakedEmission, false}};
    MeshRenderer* renderer = Renderer("GI lamp shade", {m_Meta});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "m_LightmapFlags " << c.lightmapFlags << ", flags " << c.flags);
        m_Meta->SetLightmapFlags(c.lightmapFlags);
        EXPECT_EQ(Draw({Record(*renderer)}, c.flags, 1).size(), c.draws ? 1u : 0u);
        // Mode 0 is the albedo render, and the same material must draw there in each case, which
        // shows that the filter belongs to emission alone.
        EXPECT_EQ(Draw({Record(*renderer)}, c.flags, 0).size(), 1u) << "albedo draws whatever the emission";
    }
}

// The shader receives the reciprocal: a boost of 2 is sent as 0.5. Zero, negative values and NaN
// all fail a test for being above 0 and are sent as 1, so neither a division by zero nor a NaN
// reaches the shader.
TEST_F(GIMetaPassRecorded, AnAlbedoBoostNotAbove0CountsAs1)
{
    MeshRenderer* renderer = Renderer("GI boosted", {m_Meta});
    const struct
    {
        float boost;
        float sent;
    } cases[] = {{2.0f, 0.5f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {-3.0f, 1.0f}, {NAN, 1.0f}};
    for (const auto& c : cases)
    {
        LightmapSettings::GetLightingSettingsForWrite().m_AlbedoBoost = c.boost;
        // The returned draws are not needed; the call is made for the global value it leaves
        // behind.
        Draw({Record(*renderer)}, kGIMetaAlbedo, 0);
        EXPECT_EQ(GlobalFloat("zelko_OneOverOutputBoost"), c.sent) << "boost " << c.boost;
    }
}

// The material without a meta pass sits in slot 0 and the usable one in slot 1, so the single draw
// must have submesh 1's 6 indices. The message has to appear exactly once and name the object.
TEST_F(GIMetaPassRecorded, AMaterialWithoutAMetaPassIsReportedAndSkipped)
{
    MeshRenderer* renderer = Renderer("GI plain wall", {m_Plain, m_Meta});
    LogCapture log;
    const std::vector<RecordingGfxDevice::BufferDraw> draws = Draw({Record(*renderer)}, kGIMetaAlbedo, 0);
    // The default material here (the error shader's) has no meta pass either.
    ASSERT_EQ(draws.size(), 1u) << "the second slot still draws";
    EXPECT_EQ(draws[0].ranges[0].indexCount, 6u);
    EXPECT_EQ(log.CountLines("does not have Meta pass, and could not find default material. Object 'GI plain wall' will not be affecting GI."), 1)
        << log.Text();
}

TEST_F(GIMetaPassRecorded, TheImageRenderGivesTheDeviceBackAndAlbedoNeedsARealDevice)
{
    MeshRenderer* renderer = Renderer("GI imaged", {m_Meta});
    const GIMetaPassRenderer record = Record(*renderer);
    // The device state is set to known values first, with a projection that is recognisable, so
    // that the checks after the render can tell whether each one was given back.
    m_Device.SetSRGBWrite(false);
    m_Device.SetWireframe(false);
    Matrix4x4f projection;
    projection.SetOrtho(-3, 3, -2, 2, 1, 5);
    m_Device.SetProjectionMatrix(projection);
    OwnedImage image(8, 8, kTexFormatARGB32);
    const size_t before = m_Device.GetBufferDraws().size();
    // Calls recorded during the setup are dropped, so the ReadPixels count covers this render
    // alone. Draws are counted as a difference from the number taken before.
    m_Device.ClearCalls();
    EXPECT_TRUE(RenderGIMetaPassImage(0, &record, 1, kGIMetaAlbedo, image, true));
    EXPECT_EQ(m_Device.GetBufferDraws().size() - before, 2u) << "filled, then once more as wireframe";
    EXPECT_EQ(m_Device.FindCalls("ReadPixels").size(), 1u);
    EXPECT_FALSE(m_Device.GetSRGBWrite());
    EXPECT_FALSE(m_Device.GetWireframe());
    // Compared byte by byte, so the very same matrix has to be back, not just one close to it.
    EXPECT_EQ(std::memcmp(&m_Device.GetProjectionMatrix(), &projection, sizeof(projection)), 0);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(m_Device.IsInsideFrame()) << "the frame begun for it is ended";

    // This device is the null renderer: albedo is refused with its message, emission renders.
    LogCapture log;
    // The 8 x 8 render is halved by the processing step, so the output holds 4 x 4 texels of 4
    // bytes. The fill value shows that a refused call leaves the caller's buffer alone.
    std::vector<uint8_t> albedo(4 * 4 * 4, 0x5A);
    EXPECT_FALSE(RenderGIAlbedo(8, 8, &record, 1, albedo.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Error: Global Illumination requires a graphics device to render albedo.");
    EXPECT_EQ(albedo[0], 0x5A);
    // Emission is written as half floats, hence 16-bit elements for the same 4 x 4 texels of four
    // channels.
    std::vector<uint16_t> emission(4 * 4 * 4, 0);
    // Marks the material as emitting for the realtime flag requested below; other flag values
    // would leave it out of the emission render.
    m_Meta->SetLightmapFlags(1);
    EXPECT_TRUE(RenderGIEmission(8, 8, &record, 1, emission.data(), 1, 1, kGIMetaRealtimeEmission, true, nullptr));
}
} // namespace gimetapass_tests
