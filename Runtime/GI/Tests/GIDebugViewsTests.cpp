// The GI debug views without a GPU: the layout of a texture on the screen, the decode values of
// each kind, and over the recording device the draws of a texture view (frame, texture, a
// renderer's UVs as wireframe) and of a bounds box, with the device state given back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIDebugViews.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/GI/Tests/GIFixtureScene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace gidebugviews_tests
{
// Joins x, y, width and height into one string, so a failed comparison prints the whole rectangle.
std::string RectText(const GfxDisplayRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height);
}

TEST(GIDebugViews, TheLayoutKeepsTheTexturesProportionsInsideAMarginOfFive)
{
    // The margin of five on each side leaves 1024 x 768 of the 1034 x 778 screen. A 2 x 1 texture
    // is limited by the width and becomes 1024 x 512; the 1 x 2 texture becomes 384 x 768. On 210
    // x 110 the room is 200 x 100, so a square gets 100, or 50 at scale 0.5. The frame lies one
    // pixel outside on every side, and a 10 x 10 screen leaves no room at all.
    const struct
    {
        int w, h, screenW, screenH;
        float scale;
        bool shown;
        const char* texture;
        const char* frame;
    } cases[] = {
        {2, 1, 1034, 778, 1.0f, true, "5,5,1024,512", "4,4,1026,514"},
        // Taller than wide: the height limits.
        {1, 2, 1034, 778, 1.0f, true, "5,5,384,768", "4,4,386,770"},
        {64, 64, 210, 110, 1.0f, true, "5,5,100,100", "4,4,102,102"},
        {64, 64, 210, 110, 0.5f, true, "5,5,50,50", "4,4,52,52"},
        // A texture without area, a scale not above 0 and a screen without room show nothing.
        {0, 32, 1034, 778, 1.0f, false, "", ""},
        {32, 0, 1034, 778, 1.0f, false, "", ""},
        {32, 32, 1034, 778, 0.0f, false, "", ""},
        {32, 32, 10, 10, 1.0f, false, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " on " << c.screenW << " x " << c.screenH << " at " << c.scale);
        GIDebugTextureLayout layout;
        // A value the layout would not produce, so the check after a refusal can tell that the
        // output was left alone.
        layout.texture = GfxDisplayRect{-7, -7, -7, -7};
        // ASSERT stops the test here, because the rectangles mean nothing if the answer is wrong.
        ASSERT_EQ(ComputeGIDebugTextureLayout(c.w, c.h, c.screenW, c.screenH, c.scale, layout), c.shown);
        if (!c.shown)
        {
            EXPECT_EQ(layout.texture.x, -7) << "nothing written";
            continue;
        }
        EXPECT_EQ(RectText(layout.texture), c.texture);
        EXPECT_EQ(RectText(layout.frame), c.frame);
    }
}

TEST(GIDebugViews, DecodeValuesFollowTheKindTheIrradianceFormatAndTheColourSpace)
{
    GraphicsCapsScope caps;
    // The baked kind takes its decode values from the lightmap settings, so an object of the
    // test's own stands in the manager table. The previous entry is kept to be put back.
    LightmapSettings* settings = CreateObject<LightmapSettings>();
    GameManager* previous = GetManagerFromTable(kLightmapSettingsSlot);
    SetManagerInTable(kLightmapSettingsSlot, settings);
    const Vector4f none(-1.0f, 1.0f, 0.0f, 0.0f);
    for (const int colorSpace : {int(kGammaColorSpace), int(kLinearColorSpace)})
    {
        ColorSpaceScope space(colorSpace);
        // Only the two realtime kinds, emissive and irradiance, ask for the conversion, and only
        // in gamma space. The other kinds expect 0 in both colour spaces.
        const float gamma = colorSpace == kGammaColorSpace ? 1.0f : 0.0f;
        for (const bool sharedExponent : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "colour space " << colorSpace << (sharedExponent ? ", RGB9e5" : ", no RGB9e5"));
            // Switches the support for RGB9e5. Without it the irradiance view expects a first
            // decode value of 5 instead of the neutral values.
            caps.Caps().formatUsage[73] = sharedExponent ? 1u : 0u;
            // Rebuilt on every pass, so the baked row asks the settings for their decode values
            // after the colour space and the format support have been set.
            const struct
            {
                int kind;
                Vector4f decode;
                float linear;
            } cases[] = {
                {kGITextureEmissive, none, gamma},
                {kGITextureIrradiance, sharedExponent ? none : Vector4f(5.0f, 1.0f, 0.0f, 0.0f), gamma},
                {kGITextureBaked, settings->GetLightmapDecodeValues(), 0.0f},
                {kGITextureCharting, none, 0.0f},
                {kGITextureDirectionality, none, 0.0f},
                {kGITextureBakedEmissive, none, 0.0f},
            };
            for (const auto& c : cases)
            {
                const GIDebugTextureDecode decode = GetGIDebugTextureDecode(c.kind);
                EXPECT_EQ(decode.decodeHDR, c.decode) << "kind " << c.kind;
                EXPECT_EQ(decode.convertToLinearSpace, c.linear) << "kind " << c.kind;
            }
        }
    }
    // The table gets its old entry back before the settings are destroyed, so it never points at a
    // dead object.
    SetManagerInTable(kLightmapSettingsSlot, previous);
    DestroyObjectImmediately(settings);
    std::vector<int> baked;
    // Runs over a range of kinds and collects those that count as baked, so the kinds outside the
    // list, such as 7 and 14, are checked as well.
    for (int kind = 0; kind <= 14; ++kind)
        if (IsBakedGITextureKind(kind))
            baked.push_back(kind);
    EXPECT_EQ(baked, (std::vector<int>{5, 6, 8, 9, 10, 11, 12, 13}));
}

// The three debug shaders made in memory under their names, a 1034 x 778 back buffer and a
// renderer of a quad mapped into the fixture scene's first system.
class GIDebugViewsRecorded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        // With this size a 64 x 32 texture at scale 1 gets the 1024 x 512 rectangle of the layout
        // test, at 5,5.
        m_Device.SetBackBufferSize(1034, 778);
        // Asked before the registry is created, so TearDown removes it only when this fixture
        // brought it in.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        RenderTexture::SetBackBufferActive();
        // The order counts: index 1 is Unlit/Color, which the renderer's material uses and the
        // bounds test later destroys.
        m_Shaders.push_back(CreateShaderWithProperties("Hidden/GIDebug/TextureUV", 1, {"_MainTex"}, {"_StaticUV1", "_ConvertToLinearSpace"}, {"_Decode_HDR"}));
        m_Shaders.push_back(CreateShaderWithProperties("Unlit/Color", 1, {}, {}, {"_Color"}));
        m_Shaders.push_back(CreateShaderWithProperties("Hidden/GIDebug/UV1sAsPositions", 1, {}, {"_StaticUV1"}, {"_Color"}));
        m_Texture = BuildSystemTexture(64, 32, kGITextureIrradiance, nullptr);

        m_Mesh = Mesh::CreateFromScript(nullptr);
        m_Mesh->ResizeVertices(4, kMeshChannelPosition);
        m_Mesh->SetChannelsDirty(kMeshChannelPosition, false);
        // The two submeshes have 3 and 6 indices, so the index count of a recorded draw tells
        // which material slot it came from.
        m_Mesh->SetSubMeshCount(2, false);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
        EXPECT_TRUE(m_Mesh->SetIndices(indices, 6, 1, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
        m_Object = CreateGameObject("GI shown quad", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Mesh->GetInstanceID()));
        m_Renderer = m_Object->QueryComponent<MeshRenderer>();
        m_Material = Material::CreateFromShader(m_Shaders[1], 0);
        // One material for each submesh, which gives two draws for each pass over the renderer.
        m_Renderer->SetMaterialCount(2);
        m_Renderer->SetMaterial(m_Material, 0);
        m_Renderer->SetMaterial(m_Material, 1);
    }
    void TearDown() override
    {
        // The object goes first, since its components refer to the mesh and the material destroyed
        // after it.
        DestroyObjectImmediately(m_Object);
        DestroyObjectImmediately(m_Material);
        DestroyObjectImmediately(m_Mesh);
        DestroyObjectImmediately(m_Texture);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        // Makes the back buffer the active target again before the registry may be taken down.
        RenderTexture::SetBackBufferActive();
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    // The calls of the names, in order, as "Name(args)"; an immediate begin with its topology only.
    std::vector<std::string> CallsNamed(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> out;
        // The calls form the outer loop, so the result keeps the order of the device and not that
        // of the names asked for.
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            for (const char* name : names)
                if (call.name == name)
                    out.push_back(call.name + "(" + (call.name == "ImmediateBegin" ? call.args.substr(0, call.args.find(',')) : call.args) + ")");
        return out;
    }
    static Vector4f Builtin(const GfxDevice& device, const char* name)
    {
        int index = -1;
        // An unknown name gives NaN, which equals no number, so a comparison with it fails instead
        // of passing by chance.
        return FindBuiltinVector(name, index) ? const_cast<GfxDevice&>(device).GetBuiltinParamValues().vectors[index] : Vector4f(NAN, NAN, NAN, NAN);
    }
    // The engine material made with the shader of that name (hidden, as the views make theirs).
    static Material* DebugMaterialOf(const char* shaderName)
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
        for (Object* object : materials)
        {
            Material* material = static_cast<Material*>(object);
            // The fixture's own material uses Unlit/Color too, so the shader name alone would not
            // single out the one made by the views. The hide flags tell them apart.
            if (material->GetHideFlags() == 61 && material->GetShader() != nullptr && material->GetShader()->GetShaderName() == shaderName)
                return material;
        }
        return nullptr;
    }
    static float FloatOf(const char* shaderName, const char* property)
    {
        Material* material = DebugMaterialOf(shaderName);
        // A missing material gives NaN and so fails the caller's comparison without a null access.
        return material != nullptr ? material->GetFloat(FastPropertyName(FastPropertyName::Make(property))) : NAN;
    }

    // Members are built in this order and destroyed in reverse, so m_Scope, which refers to
    // m_Device, comes after it and ends before it.
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Shader*> m_Shaders;
    Texture2D* m_Texture = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    Material* m_Material = nullptr;
    bool m_HadRegistry = false;
};

TEST_F(GIDebugViewsRecorded, ATextureViewDrawsItsFrameTheTextureAndTheRenderersUVsAndGivesTheDeviceBack)
{
    gifixtures::FixtureScene scene;
    // Four different values, so a component in the wrong place shows in the draw's scale-offset.
    scene.MapRenderer(m_Renderer->GetInstanceID(), Vector4f(0.5f, 0.25f, 0.125f, 0.0625f));

    // The viewport, the projection and the lightmap scale-offset get unusual values first, so that
    // the checks at the end show a real restore and not defaults that happened to match.
    const GfxDisplayRect viewport{1, 2, 300, 200};
    m_Device.SetViewport(viewport);
    Matrix4x4f projection;
    projection.SetOrtho(-3, 3, -2, 2, 1, 5);
    m_Device.SetProjectionMatrix(projection);
    const Vector4f lightmapST(2, 2, 0.5f, 0.5f);
    SetGIDebugLightmapST(lightmapST);
    m_Device.ClearCalls();
    // Buffer draws are counted from here, so the checks do not depend on ClearCalls emptying that
    // list.
    const size_t drawsBefore = m_Device.GetBufferDraws().size();
    DrawGIDebugTexture(*m_Texture, m_Renderer, kGITextureIrradiance, 1.0f);

    // The frame, the texture, then the two slots' UVs as wireframe, in the texture's rectangle.
    EXPECT_EQ(CallsNamed({"SetViewport", "ImmediateBegin", "ImmediateEnd", "SetWireframe"}),
              (std::vector<std::string>{"SetViewport(4, 4, 1026, 514)", "ImmediateBegin(2)", "ImmediateEnd()", "SetViewport(5, 5, 1024, 512)",
                                        "ImmediateBegin(2)", "ImmediateEnd()",
                                        "SetWireframe(1)", "SetWireframe(0)", "SetViewport(1, 2, 300, 200)"}))
        << m_Device.CallsText();
    EXPECT_EQ(m_Device.CountCalls("ImmediateVertex"), 8) << "two quads";
    const std::vector<RecordingGfxDevice::BufferDraw>& draws = m_Device.GetBufferDraws();
    ASSERT_EQ(draws.size() - drawsBefore, 2u) << "one per material slot";
    EXPECT_EQ(draws[drawsBefore].ranges[0].indexCount, 3u);
    EXPECT_EQ(draws[drawsBefore + 1].ranges[0].indexCount, 6u);
    EXPECT_EQ(draws[drawsBefore].shaderName, "Hidden/GIDebug/UV1sAsPositions");
    int dynamicST = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_DynamicLightmapST", dynamicST));
    // Read from the values recorded with the draw, because the device has its former scale-offset
    // back once the view returns.
    EXPECT_EQ(draws[drawsBefore].builtinVectors[size_t(dynamicST)], Vector4f(0.5f, 0.25f, 0.125f, 0.0625f)) << "the mapping's realtime scale-offset";
    EXPECT_EQ(FloatOf("Hidden/GIDebug/UV1sAsPositions", "_StaticUV1"), 0.0f) << "a realtime kind";
    const ColorRGBAf overlay = GetGIDebugOverlayColor();
    ASSERT_NE(DebugMaterialOf("Hidden/GIDebug/UV1sAsPositions"), nullptr);
    const ColorRGBAf uvColor = DebugMaterialOf("Hidden/GIDebug/UV1sAsPositions")->GetColor(FastPropertyName(FastPropertyName::Make("_Color")));
    EXPECT_EQ(std::memcmp(&uvColor, &overlay, sizeof(overlay)), 0);
    EXPECT_NEAR(overlay.a, 0.373f, 0.001f);
    // The texture view of a realtime kind: its UVs unscaled, the decode of kind 3 with RGB9e5.
    EXPECT_EQ(FloatOf("Hidden/GIDebug/TextureUV", "_StaticUV1"), 0.0f);
    const ColorRGBAf decode = DebugMaterialOf("Hidden/GIDebug/TextureUV")->GetColor(FastPropertyName(FastPropertyName::Make("_Decode_HDR")));
    EXPECT_EQ(Vector4f(decode.r, decode.g, decode.b, decode.a), GetGIDebugTextureDecode(kGITextureIrradiance).decodeHDR);
    EXPECT_EQ(DebugMaterialOf("Hidden/GIDebug/TextureUV")->GetTexture(FastPropertyName(FastPropertyName::Make("_MainTex"))), m_Texture);
    const ColorRGBAf frameColor = DebugMaterialOf("Unlit/Color")->GetColor(FastPropertyName(FastPropertyName::Make("_Color")));
    // Four components of 1 add up to 4.
    EXPECT_EQ(frameColor.r + frameColor.g + frameColor.b + frameColor.a, 4.0f) << "the frame is white";

    // Given back: viewport, matrices, wireframe and the lightmap scale-offsets.
    EXPECT_EQ(RectText(m_Device.GetViewport()), "1,2,300,200");
    EXPECT_EQ(std::memcmp(&m_Device.GetProjectionMatrix(), &projection, sizeof(projection)), 0);
    EXPECT_FALSE(m_Device.GetWireframe());
    EXPECT_EQ(Builtin(m_Device, "zelko_LightmapST"), lightmapST);
    EXPECT_EQ(Builtin(m_Device, "zelko_DynamicLightmapST"), lightmapST);

    // A renderer the realtime mapping does not hold adds no UVs; a zero-size texture shows nothing.
    scene.mappedRenderers.clear();
    scene.SetMapping(32, true);
    m_Device.ClearCalls();
    DrawGIDebugTexture(*m_Texture, m_Renderer, kGITextureIrradiance, 1.0f);
    EXPECT_EQ(m_Device.CountCalls("ImmediateBegin"), 2);
    EXPECT_EQ(m_Device.CountCalls("SetWireframe"), 0);
    Texture2D* empty = CreateObject<Texture2D>();
    m_Device.ClearCalls();
    DrawGIDebugTexture(*empty, m_Renderer, kGITextureIrradiance, 1.0f);
    // Not even a viewport is set: the view returns before it touches the device.
    EXPECT_EQ(m_Device.GetCalls().size(), 0u) << m_Device.CallsText();
    DestroyObjectImmediately(empty);
}

TEST_F(GIDebugViewsRecorded, ABakedViewOfAStaticBatchUsesTheIdentityScaleOffsetAndTheStaticUVs)
{
    // Gives the renderer a lightmap, as the baked kinds place its UVs by the lightmap's
    // scale-offset.
    m_Renderer->SetLightmapIndex(0);
    // A batch count of 0 means the renderer is not batched and its own tiling offset is expected.
    // With a count of 2 the expected value is scale 1 and offset 0, whatever the renderer holds.
    const struct
    {
        uint16_t batchCount;
        Vector4f expected;
    } cases[] = {{0, m_Renderer->GetLightmapTilingOffset()}, {2, Vector4f(1, 1, 0, 0)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "static batch of " << c.batchCount);
        m_Renderer->SetStaticBatchInfo(0, c.batchCount);
        // The draws of both cases pile up in one list, so each case looks only at those added
        // after this index.
        const size_t before = m_Device.GetBufferDraws().size();
        DrawGIDebugRendererUVs(*m_Renderer, kGITextureBaked);
        const std::vector<RecordingGfxDevice::BufferDraw>& draws = m_Device.GetBufferDraws();
        ASSERT_EQ(draws.size() - before, 2u);
        int lightmapST = -1;
        ASSERT_TRUE(FindBuiltinVector("zelko_LightmapST", lightmapST));
        EXPECT_EQ(draws[before].builtinVectors[size_t(lightmapST)], c.expected);
        // The realtime view in the test above expects 0 for the same property.
        EXPECT_EQ(FloatOf("Hidden/GIDebug/UV1sAsPositions", "_StaticUV1"), 1.0f) << "a baked kind";
    }
}

TEST_F(GIDebugViewsRecorded, TheBoundsBoxIsTwelveLinesAroundTheBoundsUnderAnIdentityWorldMatrix)
{
    // A translation that would move every corner if the box were drawn under the current world
    // matrix.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(7, 8, 9));
    m_Device.SetWorldMatrix(world);
    m_Device.ClearCalls();
    DrawGIDebugBounds(AABB(Vector3f(1, 2, 3), Vector3f(100, 200, 300)));
    ASSERT_EQ(m_Device.CountCalls("ImmediateBegin"), 1);
    EXPECT_EQ(m_Device.FindCalls("ImmediateBegin")[0].args.substr(0, 1), "3") << "lines";
    const std::vector<RecordingGfxDevice::Call> vertices = m_Device.FindCalls("ImmediateVertex");
    // Twelve edges with two end points each.
    ASSERT_EQ(vertices.size(), 24u);
    // Corners at centre -/+ 1.01 extents: x -100 / 102, y -200 / 204, z -300 / 306.
    const auto corner = [](bool x, bool y, bool z) { return std::string(x ? "102" : "-100") + ", " + (y ? "204" : "-200") + ", " + (z ? "306" : "-300"); };
    // The first row goes round the four edges at the low y, the second round those at the high y,
    // and the last row joins the two rings with four edges along y. The order is part of the
    // check.
    const std::vector<std::string> expected = {
        corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(1, 0, 1), corner(0, 0, 1), corner(0, 0, 1), corner(0, 0, 0),
        corner(0, 1, 0), corner(1, 1, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 1, 1), corner(0, 1, 1), corner(0, 1, 1), corner(0, 1, 0),
        corner(0, 0, 0), corner(0, 1, 0), corner(1, 0, 0), corner(1, 1, 0), corner(1, 0, 1), corner(1, 1, 1), corner(0, 0, 1), corner(0, 1, 1)};
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(vertices[i].args, expected[i]) << "vertex " << i;
    // Compared byte by byte, so the translation must come back exactly.
    EXPECT_EQ(std::memcmp(&m_Device.GetWorldMatrix(), &world, sizeof(world)), 0) << "the world matrix given back";
    const ColorRGBAf boxColor = DebugMaterialOf("Unlit/Color")->GetColor(FastPropertyName(FastPropertyName::Make("_Color")));
    EXPECT_EQ(boxColor.b, GetGIDebugOverlayColor().b) << "the overlay colour";

    // Without the shader nothing is drawn.
    DestroyObjectImmediately(m_Shaders[1]);
    // Taken out of the list so that TearDown does not destroy the same shader a second time.
    m_Shaders.erase(m_Shaders.begin() + 1);
    m_Device.ClearCalls();
    DrawGIDebugBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    // The material from the first call may still exist, but with its shader gone the box must be
    // left out.
    EXPECT_EQ(m_Device.CountCalls("ImmediateBegin"), 0);
}
} // namespace gidebugviews_tests
