// Copies and image filters over the recording device: the built-in copy materials by number and
// a shader the data lacks, which material a copy draws with and with which source and scale, a
// pass the material lacks, the grab of a copy without a source, a chain of script filters through
// temporary textures, and a camera stack's final copy of its intermediate target into the
// camera's rect of the back buffer.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ImageFilterTests
{
// Logs "<label>(<source>-><destination>)" for each "OnRenderImage" call, the textures by the
// names the test gives them.
struct FilterProbe : ZelkoEngine::MonoBehaviour
{
    // Written by Filter straight into the script's instance; it tells which filter of a chain made
    // a logged call.
    int32_t label;
    // Shared by all probes, since a chain runs several instances and their calls must land in one
    // list, in the order they happen. It outlives a test, so SetUp and each chain case clear it.
    static std::vector<std::pair<int32_t, std::pair<RenderTexture*, RenderTexture*>>> s_Calls;

    void OnRenderImage(ZelkoEngine::RenderTexture* source, ZelkoEngine::RenderTexture* destination)
    {
        // Unwraps the managed texture to the native object behind it, so that the tests can
        // compare pointers with their own textures. A null argument stays null and is later shown
        // as the screen.
        auto native = [](ZelkoEngine::RenderTexture* managed) {
            return managed != nullptr ? static_cast<RenderTexture*>(managed->m_CachedPtr) : nullptr;
        };
        s_Calls.push_back({label, {native(source), native(destination)}});
    }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::pair<int32_t, std::pair<RenderTexture*, RenderTexture*>>> FilterProbe::s_Calls;
}

// The registration lets Filter attach the probe through its managed class and look up
// OnRenderImage by its method slot.
ZELKO_BEGIN_MANAGED_CLASS(ImageFilterTests::FilterProbe, "Assembly-CSharp.dll", "ImageFilterTests", "FilterProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_METHOD(OnRenderImage, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
using ImageFilterTests::FilterProbe;

// The recording device keys its property records by name index, so the tests look values up
// through this.
FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

class ImageFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = m_Caps.Caps();
        // Every usage bit of every format is set, so no texture in these tests is turned down for
        // its format.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.npotRenderTextureSupport = 2;
        caps.hasDepthTextures = true;
        caps.hasScissoredClear = true;
        caps.graphicsTier = 1;
        // The back buffer's surfaces and the screen manager's rendering size both have to be 640 x
        // 480: the expected viewports and grab rects are computed from these numbers.
        RenderSurfaceBase color = {};
        color.isColor = 1;
        color.samples = 1;
        color.width = 640;
        color.height = 480;
        // Copied from the colour surface so that size and sample count agree; only the kind
        // differs.
        RenderSurfaceBase depth = color;
        depth.isColor = 0;
        m_Device.SetBackBufferSurfaces(&color, &depth);
        m_Device.SetCreatesRecordedPrograms(true);
        // The screen manager outlives the test, so its size is kept and put back in TearDown.
        m_ScreenWidth = GetScreenManagerPtr()->GetWidth();
        m_ScreenHeight = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(640, 480);
        // Remembers whether the registry was there already, so that TearDown removes it only if
        // this fixture brought it in.
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        // Empties the material cache first, so that no material of an earlier test, with that
        // test's shader, answers for a copy here.
        ImageFilters::CleanupBlitMaterials();
        // These are the only two copy shaders the fixture provides. The others are left out on
        // purpose, and the test of the copy materials relies on that.
        m_Copy = Keep(CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"}));
        m_DepthCopy = Keep(CreateShaderWithPasses("Hidden/BlitCopyDepth", 1, {"_MainTex"}));
        FilterProbe::s_Calls.clear();
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
    }
    // The order matters: cameras leave the manager and the back buffer becomes the target before
    // the textures go, and the materials go before the shaders they were made from.
    void TearDown() override
    {
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        // Settles the camera list after the cameras' objects are gone and before anything else is
        // taken apart.
        manager.ApplyPendingCameraChanges();
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        for (RenderTexture* texture : m_Textures)
            DestroyObjectImmediately(texture);
        // The copies of the fixture's shaders may have been made behind the test's back.
        for (int index : {int(ImageFilters::kBlitCopy), int(ImageFilters::kBlitCopyDepth)})
            m_MaterialIDs[index] = ImageFilters::GetBlitMaterial(index)->GetInstanceID();
        // IDs are kept instead of pointers, so a material the test has already destroyed simply
        // resolves to null and is skipped. Numbers never asked for still hold 0.
        for (int32_t id : m_MaterialIDs)
            if (Object* material = Object::IDToPointer(id))
                DestroyObjectImmediately(material);
        ImageFilters::CleanupBlitMaterials();
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
        GetScreenManagerPtr()->SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
    }

    // Returns its argument, so a shader can be created and registered for destruction in one
    // expression.
    Shader* Keep(Shader* shader)
    {
        m_Shaders.push_back(shader);
        return shader;
    }
    // The material of the number, remembered for the tear-down.
    Material* BlitMaterial(int index)
    {
        // A material that is made again overwrites the ID of the destroyed one, so the array names
        // the latest of each number. A null result leaves the entry alone.
        Material* material = ImageFilters::GetBlitMaterial(index);
        if (material != nullptr)
            m_MaterialIDs[index] = material->GetInstanceID();
        return material;
    }
    // Sets the description only. A test that needs a surface, and with it a texture ID, has to
    // call Create itself.
    RenderTexture* Texture(const char* name, int colorFormat = kRTFormatARGB32, int width = 64, int height = 32)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        desc.colorFormat = colorFormat;
        texture->SetRenderTextureDesc(desc);
        texture->SetName(name);
        m_Textures.push_back(texture);
        return texture;
    }
    // The object is activated last, so the camera is fully set up, with its depth, viewport and
    // target choice, by the time it becomes active.
    Camera* MakeCamera(const char* name, float depth, const Rectf& viewport, bool intermediate)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "Camera", nullptr);
        m_Objects.push_back(object);
        Camera* camera = object->QueryComponent<Camera>();
        camera->SetDepth(depth);
        camera->SetRenderingPath(1);
        camera->SetHDR(false);
        camera->SetNormalizedViewportRect(viewport);
        camera->SetForceIntoRenderTexture(intermediate);
        object->Activate();
        return camera;
    }
    // A filter script on a game object of its own (no camera takes it): its record for a chain.
    Camera::ImageFilter Filter(int32_t label, int32_t orderClass, bool transformsToLDR = false)
    {
        GameObject* object = CreateGameObject("Filter", true, "Transform", nullptr);
        m_Objects.push_back(object);
        MonoBehaviour& script = AddScriptBehaviour(*object, &FilterProbe::s_ManagedClass);
        // Reaches the managed instance directly, so the label is in place before the first call.
        reinterpret_cast<FilterProbe*>(script.GetInstance())->label = label;
        // The record holds a bare pointer to the script. It stays valid because the object lives
        // in m_Objects until TearDown.
        return Camera::ImageFilter{&script, script.GetMethod(kSlotRenderImageFilter), transformsToLDR, orderClass};
    }
    // The copy draws since the records were cleared: the shader and the texture bound as
    // "_MainTex" of each.
    std::vector<std::pair<std::string, uint32_t>> Copies() const
    {
        std::vector<std::pair<std::string, uint32_t>> copies;
        const std::vector<RecordedDraw>& draws = m_Device.GetDraws();
        const std::vector<RecordingGfxDevice::PropertyTextures>& textures = m_Device.GetShaderPropertyTextureCalls();
        for (size_t i = 0; i < draws.size(); ++i)
        {
            // The texture records can be longer than the draw list, so the two are matched from
            // their ends. With 5 texture records and 2 draws, draw 0 takes record 3 and draw 1
            // takes record 4.
            const size_t call = textures.size() - draws.size() + i;
            const auto bound = textures[call].find(Name("_MainTex").index);
            // An ID of 0 means that the draw had no "_MainTex" bound.
            copies.push_back({draws[i].shaderName, bound != textures[call].end() ? bound->second : 0u});
        }
        return copies;
    }
    // Gives 0 for null and for a texture without a surface, the same value Copies uses for nothing
    // bound. A comparison between the two therefore only says something when the texture has been
    // created.
    static uint32_t IDOf(const RenderTexture* texture)
    {
        return texture != nullptr && texture->GetColorSurface() != nullptr ? uint32_t(texture->GetColorSurface()->textureID) : 0u;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Must follow m_Device, which it refers to: members are built in this order and destroyed in
    // reverse.
    GfxDeviceScope m_DeviceScope{m_Device};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    Shader* m_Copy = nullptr;
    Shader* m_DepthCopy = nullptr;
    std::vector<Shader*> m_Shaders;
    std::vector<GameObject*> m_Objects;
    std::vector<RenderTexture*> m_Textures;
    // One entry per copy material number, 0 until that material has been asked for.
    int32_t m_MaterialIDs[ImageFilters::kBlitMaterialCount] = {};
    bool m_HadRegistry = false;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};
}

TEST_F(ImageFilterTest, CopyMaterialsComeByNumberFromTheDataShadersAndAMissingShaderIsLookedForAgain)
{
    // The position in this table is the material's number, so the order of the names is part of
    // what is tested.
    const char* const names[ImageFilters::kBlitMaterialCount] = {
        "Hidden/BlitCopy",        "Hidden/VR/BlitTexArraySlice",        "Hidden/BlitCopyDepth",
        "Hidden/ConvertTexture",  "Hidden/BlitToDepth",                 "Hidden/BlitToDepth_MSAA",
        "Hidden/VR/BlitTexArraySliceToDepth", "Hidden/VR/BlitTexArraySliceToDepth_MSAA"};
    for (int index = 0; index < ImageFilters::kBlitMaterialCount; ++index)
    {
        SCOPED_TRACE(names[index]);
        const bool inData = index == ImageFilters::kBlitCopy || index == ImageFilters::kBlitCopyDepth;
        if (!inData)
        {
            LogCapture log;
            // Without its shader the request gives null and logs one message. The capture ends
            // with this block, before the shader is created.
            EXPECT_EQ(BlitMaterial(index), nullptr);
            EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unable to blit. Shader is not yet initialized!"}));
            Keep(CreateShaderWithPasses(names[index], 1, {"_MainTex"}));
        }
        // The same number is asked for again now that its shader exists: an earlier failure must
        // not be remembered as the answer.
        Material* material = BlitMaterial(index);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetShader()->GetShaderName(), names[index]);
        EXPECT_EQ(material->GetHideFlags(), 61u);
        EXPECT_EQ(BlitMaterial(index), material) << "made once";
    }
    // The named accessor and the number lead to the same cached object, not to two materials of
    // one shader.
    EXPECT_EQ(ImageFilters::GetConvertTextureMaterial(), BlitMaterial(ImageFilters::kConvertTexture));
    // The nearest invalid number on each side of the range: both give null rather than an access
    // outside the table.
    EXPECT_EQ(ImageFilters::GetBlitMaterial(-1), nullptr);
    EXPECT_EQ(ImageFilters::GetBlitMaterial(ImageFilters::kBlitMaterialCount), nullptr);

    // A material destroyed behind the cache is made again.
    Material* first = BlitMaterial(ImageFilters::kBlitCopy);
    // The ID is saved before the destruction. Comparing pointers afterwards would prove nothing,
    // as the new material may land at the same address.
    const int32_t firstID = first->GetInstanceID();
    DestroyObjectImmediately(first);
    Material* again = BlitMaterial(ImageFilters::kBlitCopy);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), firstID);
}

TEST_F(ImageFilterTest, ACopyDrawsTheSourceWithTheMaterialOfItsKindIntoTheDestination)
{
    RenderTexture* colour = Texture("Colour");
    // Only the format differs from the colour texture; it alone has to make the copy choose the
    // depth material.
    RenderTexture* depth = Texture("Depth", kRTFormatDepth);
    RenderTexture* destination = Texture("Destination");
    // All three need surfaces: without them every texture ID would be 0 and the check of the bound
    // source would prove nothing.
    ASSERT_TRUE(colour->Create() && depth->Create() && destination->Create());
    struct Case
    {
        const char* what;
        RenderTexture* source;
        RenderTexture* destination;
        // Null marks the case in which no draw is expected.
        const char* shader;
    };
    const Case cases[] = {
        {"colour into a texture", colour, destination, "Hidden/BlitCopy"},
        {"depth into a texture", depth, destination, "Hidden/BlitCopyDepth"},
        {"colour into the back buffer", colour, nullptr, "Hidden/BlitCopy"},
        {"a texture into itself", colour, colour, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the back buffer, so a texture found active afterwards was made so
        // by the copy itself.
        RenderTexture::SetBackBufferActive();
        m_Device.ClearRecords();
        // Taken after the clear, so it is the index of this case's first property record whether
        // or not clearing empties that list.
        const size_t propertyCalls = m_Device.GetShaderPropertyCalls().size();
        // The four numbers are all different, so a swap of scale and offset, or of x and y, would
        // show in the recorded values.
        ImageFilters::Blit(GetGlobalShaderContext(), c.source, c.destination, 0, Vector2f(0.5f, 2.0f), Vector2f(0.25f, -1.0f),
                           ImageFilters::kBlitSetTarget);
        if (c.shader == nullptr)
        {
            // Copying a texture into itself is skipped altogether.
            EXPECT_TRUE(m_Device.GetDraws().empty());
            continue;
        }
        ASSERT_EQ(Copies(), (std::vector<std::pair<std::string, uint32_t>>{{c.shader, IDOf(c.source)}}));
        EXPECT_EQ(RenderTexture::GetActive(), c.destination);
        const RecordingGfxDevice::PropertyValues& values = m_Device.GetShaderPropertyCalls()[propertyCalls];
        // The vector holds the scale in its first two places and the offset in the last two.
        EXPECT_EQ(values.at(Name("_MainTex_ST").index), (std::vector<float>{0.5f, 2.0f, 0.25f, -1.0f}));
        // The copy's scale and offset belong to the source alone; the depth texture keeps scale 1
        // and offset 0.
        EXPECT_EQ(values.at(Name("_CameraDepthTexture_ST").index), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
        // The quad covers the unit square under an orthographic projection of it.
        const RecordedDraw& draw = m_Device.GetDraws()[0];
        EXPECT_EQ(draw.vertexCount, 4u);
        // The unit square's far corner has to land on the corner of clip space at (1, 1), so the
        // quad reaches the target's edge.
        Vector3f corner = draw.projection.MultiplyPoint3(Vector3f(1.0f, 1.0f, 0.1f));
        EXPECT_FLOAT_EQ(corner.x, 1.0f);
        EXPECT_FLOAT_EQ(corner.y, 1.0f);
    }
}

TEST_F(ImageFilterTest, APassTheMaterialLacksIsLoggedAndDrawsNothingWhileMinusOneDrawsEveryPass)
{
    Shader* twoPasses = Keep(CreateShaderWithPasses("Test/Two Passes", 2, {"_MainTex"}));
    // The fixture does not know this material, so the test destroys it at its end, while the
    // shader under it still exists.
    Material* material = Material::CreateFromShader(twoPasses, 0);
    material->SetName("Two");
    RenderTexture* source = Texture("Source");
    ASSERT_TRUE(source->Create());
    {
        LogCapture log;
        // The valid passes are 0 and 1. Asking for 3 must end with the message, naming the number,
        // the material and its pass count, and without a draw.
        ImageFilters::BlitWithMaterial(GetGlobalShaderContext(), source, nullptr, 0, *material, 3, ImageFilters::kBlitSetTarget,
                                       Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid pass number (3) for Graphics.Blit (Material \"Two\" with 2 passes)"}));
        EXPECT_TRUE(m_Device.GetDraws().empty());
    }
    // The same call with -1 walks through the passes in order: two draws, pass 0 and then pass 1.
    ImageFilters::BlitWithMaterial(GetGlobalShaderContext(), source, nullptr, 0, *material, -1, ImageFilters::kBlitSetTarget, Vector2f(1, 1),
                                   Vector2f(0, 0));
    ASSERT_EQ(m_Device.GetDraws().size(), 2u);
    EXPECT_EQ(m_Device.GetDraws()[0].passIndex, 0);
    EXPECT_EQ(m_Device.GetDraws()[1].passIndex, 1);
    EXPECT_EQ(Copies()[1].second, IDOf(source)) << "the material has \"_MainTex\": the source is bound";
    DestroyObjectImmediately(material);
}

TEST_F(ImageFilterTest, ACopyWithoutASourceGrabsTheCurrentTargetOverTheCamerasRect)
{
    // Smaller than the camera's rect in both directions, so the grab's size is limited by the
    // destination: 128 of 320 across and 64 of 240 up.
    RenderTexture* destination = Texture("Destination", kRTFormatARGB32, 128, 64);
    ASSERT_TRUE(destination->Create());
    // Half of this viewport lies below the screen: in pixels it runs from y = -240 to 240, and
    // what remains starts at 0.
    Camera* camera = MakeCamera("Cam", 0.0f, Rectf(0.125f, -0.5f, 0.5f, 1.0f), false);
    struct Case
    {
        const char* what;
        Camera* current;
        // The x, y, width and height as they appear in the recorded arguments. The leading comma
        // keeps 80 from matching the end of a longer number.
        const char* grab;
    };
    // 640 x 480: the camera's rect is (80, 0, 320, 240) on screen (its part below the screen
    // goes), the grab as much of it as the destination holds.
    const Case cases[] = {{"no camera: the whole destination", nullptr, ", 0, 0, 128, 64"},
                          {"the current camera's rect", camera, ", 80, 0, 128, 64"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetRenderManager().SetCurrentCamera(c.current);
        m_Device.ClearRecords();
        // Null as the source asks for whatever the current target holds.
        ImageFilters::Blit(GetGlobalShaderContext(), nullptr, destination, 0, Vector2f(1, 1), Vector2f(0, 0), ImageFilters::kBlitSetTarget);
        const std::vector<RecordingGfxDevice::Call> grabs = m_Device.FindCalls("GrabIntoRenderTexture");
        ASSERT_EQ(grabs.size(), 1u) << m_Device.CallsText();
        EXPECT_NE(grabs[0].args.find(c.grab), std::string::npos) << grabs[0].args;
        // The device copies the pixels itself, so no quad is drawn.
        EXPECT_TRUE(m_Device.GetDraws().empty());
    }
}

TEST_F(ImageFilterTest, AFilterChainRunsThroughTemporariesAndCopiesBackWhereItsDestinationIsItsSource)
{
    RenderTexture* source = Texture("S");
    RenderTexture* destination = Texture("D");
    ASSERT_TRUE(source->Create() && destination->Create());
    GetRenderManager().SetCurrentCamera(MakeCamera("Cam", 0.0f, Rectf(0, 0, 1, 1), false));
    // Pooled textures share one name and all become "T", which keeps the expected strings
    // independent of which texture the pool hands out.
    auto nameOf = [&](RenderTexture* texture) -> std::string {
        if (texture == nullptr)
            return "screen";
        if (texture == source || texture == destination)
            return texture->GetName();
        return std::string(texture->GetName()) == "ImageEffects Temp" ? "T" : texture->GetName();
    };
    struct Case
    {
        const char* what;
        // One entry per filter in the chain; 2 marks an after-scale filter.
        std::vector<int32_t> orderClasses;
        bool inPlace;
        std::vector<std::string> calls;
        // The copies: the texture each one reads.
        std::vector<std::string> copiesFrom;
    };
    // In place, a lone filter would read and write S at once, so it writes T and a copy brings the
    // result back. With three, the last one reads a temporary and can write S directly, without a
    // copy. An after-scale filter at the head with a separate destination gets a copy of S to
    // read, hence "0:T->D".
    const Case cases[] = {
        {"one filter", {1}, false, {"0:S->D"}, {}},
        {"one filter in place", {1}, true, {"0:S->T"}, {"T"}},
        {"two filters", {1, 1}, false, {"0:S->T", "1:T->D"}, {}},
        {"three filters in place", {1, 1, 1}, true, {"0:S->T", "1:T->T", "2:T->S"}, {}},
        {"an after-scale filter first", {2}, false, {"0:T->D"}, {"S"}},
        {"an after-scale filter first, in place", {2}, true, {"0:S->T"}, {"T"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Camera::ImageFilter> filters;
        // The label is the filter's place in the chain, so the logged calls also prove the order.
        for (size_t i = 0; i < c.orderClasses.size(); ++i)
            filters.push_back(Filter(int32_t(i), c.orderClasses[i]));
        FilterProbe::s_Calls.clear();
        m_Device.ClearRecords();
        RenderTexture* to = c.inPlace ? source : destination;
        ImageFilters::DoRender(GetGlobalShaderContext(), source, to, filters);
        std::vector<std::string> calls;
        for (const auto& [label, textures] : FilterProbe::s_Calls)
            calls.push_back(std::to_string(label) + ":" + nameOf(textures.first) + "->" + nameOf(textures.second));
        EXPECT_EQ(calls, c.calls);
        // Each temporary a filter wrote differs from the one it read.
        for (const auto& [label, textures] : FilterProbe::s_Calls)
            EXPECT_NE(textures.first, textures.second) << label;
        std::vector<std::string> copiesFrom;
        for (const auto& [shader, texture] : Copies())
        {
            EXPECT_EQ(shader, "Hidden/BlitCopy");
            // "T" stands for a bound texture other than the source, while 0 is reported apart so
            // that a copy with nothing bound cannot pass for one from a temporary.
            copiesFrom.push_back(texture == IDOf(source) ? "S" : texture == 0 ? "none" : "T");
        }
        EXPECT_EQ(copiesFrom, c.copiesFrom);
        if (c.inPlace)
        {
            EXPECT_EQ(RenderTexture::GetActive(), source) << "the last copy goes back into the source";
        }
        // A temporary still counted here would be a leak from this case, as the count is taken
        // after each chain.
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u) << "every temporary went back to the pool";
    }
}

TEST_F(ImageFilterTest, AnIntermediateStackEndsWithOneCopyIntoTheLastCamerasRectOfTheBackBuffer)
{
    struct CameraSetup
    {
        Rectf viewport;
        bool intermediate;
    };
    struct Case
    {
        const char* what;
        std::vector<CameraSetup> cameras;
        int copies;
        // The rect in pixels that the final copy must cover; left empty where no copy is expected.
        GfxDisplayRect viewport;
    };
    // On the 640 x 480 screen this is x = 160, y = 120, 320 wide and 240 high.
    const Rectf centre(0.25f, 0.25f, 0.5f, 0.5f);
    // In the second case only the first camera asks for an intermediate. The second camera covers
    // the same rect and joins it, so the stack still ends in one copy, not two.
    const Case cases[] = {
        {"one camera through an intermediate", {{centre, true}}, 1, GfxDisplayRect{160, 120, 320, 240}},
        {"two cameras of one intermediate stack", {{centre, true}, {centre, false}}, 1, GfxDisplayRect{160, 120, 320, 240}},
        {"a full-screen one", {{Rectf(0, 0, 1, 1), true}}, 1, GfxDisplayRect{0, 0, 640, 480}},
        {"straight into the back buffer", {{centre, false}}, 0, GfxDisplayRect{}},
    };
    RenderManager& manager = GetRenderManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Camera*> cameras;
        // The index doubles as the camera's depth, so the cameras render in the order they are
        // listed.
        for (size_t i = 0; i < c.cameras.size(); ++i)
            cameras.push_back(MakeCamera("Cam", float(i), c.cameras[i].viewport, c.cameras[i].intermediate));
        m_Device.ClearRecords();
        manager.RenderOnscreenCameras(0, nullptr);
        const std::vector<std::pair<std::string, uint32_t>> copies = Copies();
        ASSERT_EQ(int(copies.size()), c.copies);
        if (c.copies == 1)
        {
            EXPECT_EQ(copies[0].first, "Hidden/BlitCopy");
            // Zero would mean that the copy was drawn with no source bound.
            EXPECT_NE(copies[0].second, 0u) << "the intermediate is the source";
            // The cameras see nothing to draw, so the copy is the first and only draw of the
            // frame.
            const GfxDisplayRect& viewport = m_Device.GetDraws()[0].viewport;
            EXPECT_EQ(viewport.x, c.viewport.x);
            EXPECT_EQ(viewport.y, c.viewport.y);
            EXPECT_EQ(viewport.width, c.viewport.width);
            EXPECT_EQ(viewport.height, c.viewport.height);
        }
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
        // The cameras' objects live on until TearDown, so they are switched off here; otherwise
        // they would render again in the next case and add their own copies.
        for (Camera* camera : cameras)
            camera->SetEnabled(false);
        // Makes the switched-off cameras leave the manager's list before the next case adds its
        // own.
        manager.ApplyPendingCameraChanges();
    }
}
