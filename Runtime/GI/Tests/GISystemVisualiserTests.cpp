// The GI system visualiser: its defaults show nothing, stepping walks the active mapping's systems
// on its interval and wraps, and a changed version replaces the held texture.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GISystemVisualiser.h"
#include "Runtime/GI/Tests/GIFixtureScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace gisystemvisualiser_tests
{
using gifixtures::FixtureScene;

// Seconds that the tests set by hand, so interval checks run at chosen times instead of waiting on
// a real clock.
double s_VisualiserClock = 0.0;
double VisualiserTestClock()
{
    return s_VisualiserClock;
}

// Drives a local visualiser through three stages: its untouched defaults, timed stepping over a
// mapping of five systems, then pausing and a manual step. The recording device stays in place
// throughout, and its calls are not cleared, so the last count covers the whole test.
TEST(GISystemVisualiser, DrawsNothingByDefaultAndStepsEveryTwoSeconds)
{
    // This asks about the engine's own instance; the rest of the test works on a separate local
    // one.
    ASSERT_TRUE(HasGISystemVisualiser()) << "made at engine initialisation";
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GISystemVisualiser visualiser;
    EXPECT_EQ(visualiser.rendererInstanceID, 0);
    EXPECT_EQ(visualiser.textureKind, 3);
    EXPECT_EQ(visualiser.filterMode, 0);
    EXPECT_EQ(visualiser.stepping, 0);
    EXPECT_EQ(visualiser.interval, 2.0f);
    // The clock is replaced before the first frame, so no step time can come from real time.
    visualiser.clock = &VisualiserTestClock;
    s_VisualiserClock = 10.0;
    visualiser.OnCameraRendered();
    EXPECT_EQ(visualiser.shownTexture, nullptr) << "the defaults show nothing";
    EXPECT_EQ(visualiser.rendererInstanceID, 0);
    EXPECT_TRUE(device.GetCalls().empty()) << "and draw nothing: " << device.CallsText();

    // Five systems of one renderer each in the active mapping.
    LightmapSettings* settings = CreateObject<LightmapSettings>();
    // The slot's present holder is kept, because the table is shared state and must get it back at
    // the end.
    GameManager* previous = GetManagerFromTable(kLightmapSettingsSlot);
    SetManagerInTable(kLightmapSettingsSlot, settings);
    std::vector<GameObject*> objects;
    dynamic_array<EnlightenRendererInformation> renderers(kMemTempAlloc);
    dynamic_array<EnlightenSystemInformation> systems(kMemTempAlloc);
    dynamic_array<Hash128> probeSets(kMemTempAlloc);
    dynamic_array<EnlightenSystemAtlasInformation> atlases(kMemTempAlloc);
    dynamic_array<EnlightenTerrainChunksInformation> chunks(kMemTempAlloc);
    for (uint32_t i = 0; i < 5; ++i)
    {
        objects.push_back(CreateGameObject("GI shown", true, "Transform", "MeshFilter", "MeshRenderer", nullptr));
        EnlightenRendererInformation renderer;
        renderer.renderer = PPtr<Object>(objects.back()->QueryComponent<MeshRenderer>()->GetInstanceID());
        renderer.systemId = int32_t(i);
        renderers.push_back(renderer);
        EnlightenSystemInformation system;
        // Each system owns a run of one renderer: system i starts at renderer i with size 1, and
        // that renderer's systemId points back to i.
        system.rendererIndex = i;
        system.rendererSize = 1;
        // The input and radiosity hashes differ on purpose. System 0 has (100, 7) and (200, 7), so
        // the later check of systemHash shows that the input hash is the one taken.
        system.inputSystemHash = Hash128(100 + i, 7);
        system.radiositySystemHash = Hash128(200 + i, 7);
        systems.push_back(system);
    }
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 64;
    atlas.firstSystemId = 0;
    atlases.push_back(atlas);
    // The getter returns a const mapping, so the cast is needed to put the records in place.
    // Stepping is turned on after this, when there are systems to walk.
    ASSERT_TRUE(const_cast<EnlightenSceneMapping&>(settings->GetEnlightenSceneMapping()).SetRecords(renderers, systems, probeSets, atlases, chunks));

    visualiser.stepping = 1;
    // Frames every 0.5 s: a step at the first frame, then at the first frame beyond each 2 s.
    std::vector<int32_t> shown;
    std::vector<double> stepTimes;
    // Halves are exact in a double, so the sums gather no rounding error and the times can be
    // compared for equality. The frames run from 10.5 to 20.5. After the step at 10.5, the frame
    // at 12.5 is exactly 2 s later and does not step; 13.0 does. The steps fall at 10.5, 13.0,
    // 15.5, 18.0 and 20.5.
    for (double t = 10.5; t < 21.0; t += 0.5)
    {
        s_VisualiserClock = t;
        visualiser.OnCameraRendered();
        // An entry is added when the index changes, so frames between steps leave no trace and
        // stepTimes stays parallel to shown.
        if (shown.empty() || shown.back() != visualiser.currentIndex)
        {
            shown.push_back(visualiser.currentIndex);
            stepTimes.push_back(t);
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 4, 0})) << "from the fifth back to the first";
    for (size_t i = 1; i < stepTimes.size(); ++i)
        EXPECT_EQ(stepTimes[i] - stepTimes[i - 1], 2.5) << "the first 0.5 s frame beyond 2 s";
    // The last step wrapped to system 0, and stepping also selected that system's renderer and
    // hash, not just its index.
    EXPECT_EQ(visualiser.rendererInstanceID, objects[0]->QueryComponent<MeshRenderer>()->GetInstanceID());
    EXPECT_EQ(visualiser.systemHash, Hash128(100, 7));
    visualiser.paused = 1;
    // The last step was at 20.5, so 19.5 s have passed, far beyond the interval; the pause alone
    // holds the index.
    s_VisualiserClock = 40.0;
    visualiser.OnCameraRendered();
    EXPECT_EQ(visualiser.currentIndex, 0) << "paused";
    // A direct step works even while paused. From 0, two back is -2, which wraps over five systems
    // to 3.
    visualiser.StepSystem(-2);
    EXPECT_EQ(visualiser.currentIndex, 3) << "backwards it wraps too";
    EXPECT_EQ(device.CountCalls("ImmediateBegin"), 0) << "systems the manager does not hold have no texture to show";

    // The former holder goes back before the settings are destroyed, so the table never points at
    // a dead object.
    SetManagerInTable(kLightmapSettingsSlot, previous);
    DestroyObjectImmediately(settings);
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
}

// Renders with one texture kind twice and then with another, comparing the held texture each time.
// It works on the engine's shared manager, so the systems loaded here are removed again at the
// end.
TEST(GISystemVisualiser, AChangedVersionReplacesTheHeldTexture)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    ASSERT_NE(manager, nullptr);
    FixtureScene scene;
    GameObject* object = CreateGameObject("GI inspected", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    // No log capture here: the engine's manager may run worker threads, which print when they start.
    manager->UpdateSceneSystems(11, false, core::string(scene.folder.Path().c_str()));
    RadiosityData* data = manager->GetDataCache().FindSystemData(scene.data.systems[0]);
    ASSERT_NE(data, nullptr);
    // Asking for the albedo buffer also creates it, so that kind 1 has texels to show below.
    ASSERT_NE(data->GetAlbedoTextureData(), nullptr);
    {
        GISystemVisualiser visualiser;
        visualiser.rendererInstanceID = object->QueryComponent<MeshRenderer>()->GetInstanceID();
        visualiser.systemHash = FixtureScene::SystemGuid(0);
        visualiser.textureKind = 1;
        visualiser.OnCameraRendered();
        Texture2D* first = visualiser.shownTexture;
        ASSERT_NE(first, nullptr);
        // The ID is kept because the pointer may not be used once the texture has been replaced;
        // looking the ID up is a valid way to see that the object is gone.
        const int32_t firstID = first->GetInstanceID();
        visualiser.OnCameraRendered();
        EXPECT_EQ(visualiser.shownTexture, first) << "the same version keeps the texture";
        // Kind 3 has a different version from kind 1, so switching the kind is enough to make the
        // held texture out of date.
        visualiser.textureKind = 3;
        visualiser.OnCameraRendered();
        ASSERT_NE(visualiser.shownTexture, nullptr);
        EXPECT_EQ(Object::IDToPointer(firstID), nullptr) << "the old texture was destroyed";
        EXPECT_EQ(visualiser.shownVersion, manager->GetGISystemTextureVersion(GuidFromHash(FixtureScene::SystemGuid(0)), 3));
    }
    manager->RemoveAllSystemsAndProbeSets(true);
    DestroyObjectImmediately(object);
}
// After a camera, the shown system's irradiance texture is drawn over the frame with the
// renderer's bounds before it, the texture's filter mode and the device's state given back.
TEST(GISystemVisualiser, AfterACameraTheShownTextureAndItsRenderersBoundsAreDrawn)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    ASSERT_NE(manager, nullptr);
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    device.SetCreatesRecordedPrograms(true);
    device.SetBackBufferSize(200, 100);
    GfxDeviceScope scope(device);
    // Notes whether the registry was there already, so that the end of the test destroys it only
    // if this test created it.
    const bool hadRegistry = IsRenderTextureRegistryCreated();
    CreateRenderTextureRegistry();
    RenderTexture::SetBackBufferActive();
    // The shaders are created here under fixed names. The second one also serves the renderer's
    // material, so they must all outlive it.
    std::vector<Shader*> shaders = {CreateShaderWithProperties("Hidden/GIDebug/TextureUV", 1, {"_MainTex"}, {"_StaticUV1", "_ConvertToLinearSpace"}, {"_Decode_HDR"}),
                                    CreateShaderWithProperties("Unlit/Color", 1, {}, {}, {"_Color"}),
                                    CreateShaderWithProperties("Hidden/GIDebug/UV1sAsPositions", 1, {}, {"_StaticUV1"}, {"_Color"})};
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    mesh->ResizeVertices(4, kMeshChannelPosition);
    mesh->SetChannelsDirty(kMeshChannelPosition, false);
    mesh->SetSubMeshCount(1, false);
    // Two triangles over the four vertices, sharing the edge from 0 to 2.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
    Material* material = Material::CreateFromShader(shaders[1], 0);
    {
        FixtureScene scene;
        GameObject* object = CreateGameObject("GI shown", true, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        object->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        // The renderer is mapped to its system before the manager loads the scene's systems.
        scene.MapRenderer(renderer->GetInstanceID(), Vector4f(0.5f, 0.5f, 0.25f, 0.25f));
        manager->UpdateSceneSystems(11, false, core::string(scene.folder.Path().c_str()));
        {
            GISystemVisualiser visualiser;
            visualiser.rendererInstanceID = renderer->GetInstanceID();
            visualiser.systemHash = FixtureScene::SystemGuid(0);
            // This first frame creates the texture, so that its own filter mode can be read before
            // the frame that is measured.
            visualiser.OnCameraRendered();
            ASSERT_NE(visualiser.shownTexture, nullptr);
            const int ownFilter = visualiser.shownTexture->GetFilterMode();
            // Picks a mode that differs from the texture's own: 1 if that is 2, otherwise 2. A
            // mode left on the texture would then show in the check below.
            visualiser.filterMode = ownFilter == 2 ? 1 : 2;
            // An offset viewport smaller than the 200 x 100 back buffer, so that one left at full
            // size would be noticed.
            const GfxDisplayRect viewport{3, 4, 150, 90};
            device.SetViewport(viewport);
            // Drops the calls of the first frame, so the counts below belong to the second one.
            device.ClearCalls();
            visualiser.OnCameraRendered();
            EXPECT_EQ(visualiser.shownTexture->GetFilterMode(), ownFilter) << "the texture's own filter mode given back";
            std::vector<std::string> begins;
            // Keeps the text before the first comma, which is the call's first argument; the order
            // of the entries is the order of drawing.
            for (const RecordingGfxDevice::Call& call : device.FindCalls("ImmediateBegin"))
                begins.push_back(call.args.substr(0, call.args.find(',')));
            EXPECT_EQ(begins, (std::vector<std::string>{"3", "2", "2"})) << "the bounds' lines, the frame, the texture";
            // A box has 12 edges of two vertices each, which gives 24; the frame and the texture
            // add four each, 32 in all.
            EXPECT_EQ(device.CountCalls("ImmediateVertex"), 24 + 4 + 4);
            EXPECT_EQ(device.CountCalls("SetWireframe"), 2) << "the renderer's UVs";
            const GfxDisplayRect after = device.GetViewport();
            EXPECT_TRUE(after.x == viewport.x && after.y == viewport.y && after.width == viewport.width && after.height == viewport.height);
        }
        // The shared manager lets go of the systems while the fixture scene still exists, and
        // after the visualiser has gone out of scope.
        manager->RemoveAllSystemsAndProbeSets(true);
        DestroyObjectImmediately(object);
    }
    // Users go before what they use: the object is already gone, then the material and mesh, and
    // the shaders last.
    DestroyObjectImmediately(material);
    DestroyObjectImmediately(mesh);
    for (Shader* shader : shaders)
        DestroyObjectImmediately(shader);
    RenderTexture::SetBackBufferActive();
    if (!hadRegistry)
        DestroyRenderTextureRegistry();
}
} // namespace gisystemvisualiser_tests
