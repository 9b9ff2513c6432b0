// The cameras handed to a managed render pipeline: a test pipeline asset made as a scriptable
// object and named by the graphics settings receives the cameras with the context, and answers the
// default materials by kind; the context keeps what it holds for the call only.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderPipelineDefaults.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableShadowCasterData.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/DisplayAndPipelineApi.h"

#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace R = ZelkoEngine::Experimental::Rendering;

namespace HandOffTests
{
    // Records the cameras (their native objects) and the context of every render it is asked.
    struct HandOffPipeline : ManagedObject
    {
        // The recordings are static because the engine makes the pipeline through CreatePipeline
        // and the test never holds the object. They outlive a render, so they must be cleared
        // before each one whose records are compared.
        static std::vector<void*> s_Cameras;
        static std::vector<void*> s_Contexts;
        bool get_disposed() { return false; }
        void Render(R::ScriptableRenderContext context, ManagedArrayOf<ZelkoEngine::Camera*>* cameras)
        {
            // Recorded once per call and before the cameras are looked at, so a render with a null
            // array still counts.
            s_Contexts.push_back(context.m_Ptr);
            // The null test stands in the loop condition, before the length is read.
            for (int32_t i = 0; cameras != nullptr && i < cameras->length; ++i)
                s_Cameras.push_back(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(cameras->At<ZelkoEngine::Camera*>(i))));
        }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<void*> HandOffPipeline::s_Cameras;
    std::vector<void*> HandOffPipeline::s_Contexts;

    // The pipeline asset: one pipeline, and a particle material (no default material method).
    struct HandOffAsset : ZelkoEngine::ScriptableObject
    {
        // The wrapper GetDefaultParticleMaterial answers with; null stands for a method that gives
        // no result.
        static ScriptingObjectPtr s_ParticleMaterial;
        static int s_MaterialCalls;
        // Makes a new pipeline object at each call; what it records is shared through the statics.
        ManagedObject* CreatePipeline() { return static_cast<ManagedObject*>(AllocateManagedObject(&HandOffPipeline::s_ManagedClass)); }
        void DestroyCreatedInstances() {}
        ManagedObject* GetDefaultParticleMaterial()
        {
            // Counted before the result is known, so a null answer counts as a call too.
            ++s_MaterialCalls;
            return reinterpret_cast<ManagedObject*>(s_ParticleMaterial);
        }
        ZELKO_MANAGED_CLASS();
    };
    ScriptingObjectPtr HandOffAsset::s_ParticleMaterial = nullptr;
    int HandOffAsset::s_MaterialCalls = 0;
}

ZELKO_BEGIN_MANAGED_CLASS(HandOffTests::HandOffPipeline, TEST_ASSEMBLY, "HandOffTests", "HandOffPipeline", ManagedObject)
    ZELKO_INTERFACE(R::IRenderPipeline)
    ZELKO_VIRTUAL_METHOD(get_disposed, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Render, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HandOffTests::HandOffAsset, TEST_ASSEMBLY, "HandOffTests", "HandOffAsset", ZelkoEngine::ScriptableObject)
    ZELKO_INTERFACE(R::IRenderPipelineAsset)
    ZELKO_VIRTUAL_METHOD(DestroyCreatedInstances, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(CreatePipeline, kManagedMethodPublic)
    ZELKO_METHOD(GetDefaultParticleMaterial, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

using HandOffTests::HandOffAsset;
using HandOffTests::HandOffPipeline;

// Takes one asset from unnamed to named, rendered, asked for materials and unnamed again. The
// order matters: each part relies on the settings and statics that the part before it left behind.
TEST(ScriptableRenderPipeline, TheSettingsPipelineAssetGetsTheCamerasWithTheContextAndAnswersDefaultMaterialsByKind)
{
    ManagerScope<GraphicsSettings> graphics{kGraphicsSettingsSlot};
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "no asset named";
    ScriptingObjectPtr wrapper = CreateScriptableObjectWithType(GetScriptingSystemTypeOfClass(&HandOffAsset::s_ManagedClass), true);
    ASSERT_NE(wrapper, nullptr);
    // The settings want an instance ID, which comes from the native object behind the wrapper.
    MonoBehaviour* asset = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(wrapper));
    ASSERT_NE(asset, nullptr);
    GetGraphicsSettingsPtr()->SetCustomRenderPipelineID(asset->GetInstanceID());
    EXPECT_TRUE(IsScriptableRenderPipelineActive());

    // Two cameras, so that the order of the hand-off is checked and not just its content.
    GameObject* first = CreateGameObject("First", true, "Transform", "Camera", nullptr);
    GameObject* second = CreateGameObject("Second", true, "Transform", "Camera", nullptr);
    Camera* cameras[2] = {first->QueryComponent<Camera>(), second->QueryComponent<Camera>()};
    HandOffPipeline::s_Cameras.clear();
    HandOffPipeline::s_Contexts.clear();
    ExecuteScriptableRenderPipeline(cameras, 2, nullptr, nullptr);
    // Comparing whole vectors checks count, order and identity at once.
    EXPECT_EQ(HandOffPipeline::s_Cameras, (std::vector<void*>{cameras[0], cameras[1]}));
    // One context for two cameras means one Render call with the whole array, not a call per
    // camera. It is an ASSERT because the next line reads element 0.
    ASSERT_EQ(HandOffPipeline::s_Contexts.size(), 1u);
    EXPECT_NE(HandOffPipeline::s_Contexts[0], nullptr) << "the context's address";

    Material* material = CreateObject<Material>();
    HandOffAsset::s_ParticleMaterial = GetOrCreateScriptingWrapper(material);
    HandOffAsset::s_MaterialCalls = 0;
    // The first call that reaches the asset's method; it sets the counter to 1.
    EXPECT_EQ(GetRenderPipelineDefaultMaterial(kRenderPipelineDefaultParticleMaterial), material);
    // A valid kind whose method the asset lacks gives null and leaves the counter alone.
    EXPECT_EQ(GetRenderPipelineDefaultMaterial(kRenderPipelineDefaultMaterial), nullptr) << "the asset has no such method";
    // The first value past the last kind, and below it the value just before the first: both ends
    // of the range are tried.
    EXPECT_EQ(GetRenderPipelineDefaultMaterial(kRenderPipelineMaterialKindCount), nullptr);
    EXPECT_EQ(GetRenderPipelineDefaultMaterial(-1), nullptr);
    // Must be read before the null-result check below, which invokes the method a second time.
    EXPECT_EQ(HandOffAsset::s_MaterialCalls, 1) << "kinds outside 0 to 7 invoke nothing";
    // The material still exists here, so the null that follows can come just from the method's
    // answer.
    HandOffAsset::s_ParticleMaterial = nullptr;
    EXPECT_EQ(GetRenderPipelineDefaultMaterial(kRenderPipelineDefaultParticleMaterial), nullptr) << "a method without a result";

    // The pipeline goes while its asset is still named and alive; the asset itself is deleted
    // last.
    R::RenderPipelineManager::CleanupRenderPipeline();
    GetGraphicsSettingsPtr()->SetCustomRenderPipelineID(0);
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    // The first render left two cameras here; without clearing them the emptiness check below
    // would fail.
    HandOffPipeline::s_Cameras.clear();
    ExecuteScriptableRenderPipeline(cameras, 2, nullptr, nullptr);
    EXPECT_TRUE(HandOffPipeline::s_Cameras.empty()) << "without an asset the manager renders nothing";
    DestroyObjectImmediately(first);
    DestroyObjectImmediately(second);
    DestroyObjectImmediately(material);
    // The asset belongs to neither game object, so destroying those leaves it to be taken down by
    // hand.
    asset->WillDestroyComponent();
    DeleteObject(asset);
}

// The context holds a reference to every command buffer it was given and lets go of them when it
// goes; without the blit shader every construction says so.
TEST(ScriptableRenderContext, ReleasesWhatItHoldsAndSaysWhenTheBlitShaderIsMissing)
{
    // Capturing starts before the first context is made, so that the lines of both constructions
    // are counted.
    LogCapture log;
    // The test's own reference makes the count 1.
    RenderingCommandBuffer* buffer = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, "held");
    {
        ScriptableRenderContext context;
        EXPECT_EQ(context.GetReservedEntryCount(), 128u);
        context.RetainCommandBuffer(buffer);
        // Null is accepted and adds no entry, so the buffer count below stays 1.
        context.RetainCommandBuffer(nullptr);
        // One reference of the test plus one of the context; the end of this block takes the
        // second away.
        EXPECT_EQ(buffer->GetRefCount(), 2);
        EXPECT_EQ(context.GetCommandBufferCount(), 1u);
        EXPECT_EQ(context.GetLastCullResults(), nullptr);
    }
    EXPECT_EQ(buffer->GetRefCount(), 1) << "the context's reference went with it";
    // Drops the last reference, which is the test's own.
    buffer->Release();
    {
        // Made just for its construction, which has to report the missing shader a second time.
        ScriptableRenderContext again;
    }
    // The message depends on whether the blit shader is there, so the count is checked just when
    // it is missing.
    if (ScriptableRenderContext::GetBlitMaterial() == nullptr)
    {
        EXPECT_EQ(log.CountLines("Unable to use Blit. Shader is not yet initialized!"), 2) << "asked again by each context";
    }
}

// Shadow-caster records come from the pool and go back to it emptied, so that the next taker
// finds a reusable object rather than the last light's casters.
TEST(ScriptableShadowCasterData, ObjectsGoBackToThePoolInTheirReusableState)
{
    const int pooledBefore = ScriptableShadowCasterData::PooledCount();
    ScriptableShadowCasterData* first = ScriptableShadowCasterData::Take();
    ScriptableShadowCasterData* second = ScriptableShadowCasterData::Take();
    ASSERT_NE(first, nullptr) << "the registry made the pool";
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Dirties the count and all three arrays so that Return has something to undo; the second
    // object stays as it was made.
    first->count = 7;
    first->casters.resize_initialized(3);
    first->parts.resize_initialized(2);
    first->cascades.resize_initialized(1);
    ScriptableShadowCasterData::Return(first);
    ScriptableShadowCasterData::Return(second);
    // With an empty pool at the start, both Takes make new objects and the two Returns leave 0 + 2
    // in it.
    EXPECT_EQ(ScriptableShadowCasterData::PooledCount(), pooledBefore + 2);
    ScriptableShadowCasterData* again = ScriptableShadowCasterData::Take();
    // Either object will do, since the test does not depend on the order in which the pool hands
    // them out.
    ASSERT_TRUE(again == first || again == second);
    EXPECT_EQ(again->count, 0u);
    EXPECT_TRUE(again->casters.empty() && again->parts.empty() && again->cascades.empty());
    // An array that kept its storage would also be empty; a capacity of 0 shows that the storage
    // went too.
    EXPECT_EQ(again->casters.capacity(), 0u) << "the arrays are freed";
    ScriptableShadowCasterData::Return(again);
    EXPECT_EQ(ScriptableShadowCasterData::PooledCount(), pooledBefore + 2);
}
