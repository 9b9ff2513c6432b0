// The scene components scripts drive before their subsystems render or simulate anything: the
// light's clamped values, the renderer's switch and material slots (its own instances on read),
// the particle system's play, stop and main-module setters, and the legacy animation's states.
// Each is driven through the managed classes the game's scripts call.
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
template<class Managed>
Managed* Wrap(Object* object)
{
    return reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(object));
}

ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

class SceneComponentBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllInternalCalls(); }
    void TearDown() override
    {
        // By instance ID, newest first: a child goes with its parent.
        for (auto id = m_Objects.rbegin(); id != m_Objects.rend(); ++id)
            if (Object* object = Object::IDToPointer(*id))
                DestroyObjectImmediately(object);
    }
    GameObject* Make(const char* name, const char* component)
    {
        GameObject* object = CreateGameObject(name, true, "Transform", component, nullptr);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    template<class T>
    T* Asset(const char* name)
    {
        T* asset = CreateObject<T>();
        asset->SetName(name);
        m_Objects.push_back(asset->GetInstanceID());
        return asset;
    }

    std::vector<InstanceID> m_Objects;
};

TEST_F(SceneComponentBindingsTest, TheLightKeepsWhatScriptsSetWithinItsLimits)
{
    Light* light = Make("Lamp", "Light")->QueryComponent<Light>();
    auto* managed = Wrap<ZelkoEngine::Light>(light);
    managed->set_color(ZelkoEngine::Color{1.0f, 0.5f, 0.25f, 1.0f});
    const ZelkoEngine::Color back = managed->get_color();
    EXPECT_EQ(back.g, 0.5f);
    EXPECT_EQ(light->GetColor().b, 0.25f);
    const struct
    {
        float set;
        float kept;
    } cases[] = {{2.5f, 2.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& c : cases)
    {
        managed->set_intensity(c.set);
        managed->set_range(c.set);
        EXPECT_EQ(light->GetIntensity(), c.kept) << c.set;
        EXPECT_EQ(light->GetRange(), c.kept) << c.set;
    }
    managed->set_enabled(false);
    EXPECT_FALSE(light->GetEnabled());
}

TEST_F(SceneComponentBindingsTest, RenderersHandOutTheirOwnMaterialInstancesAndTakeWholeArrays)
{
    Renderer* renderer = Make("Body", "MeshRenderer")->QueryComponent<Renderer>();
    Material* shared = Asset<Material>("Skin");
    Material* other = Asset<Material>("Trim");
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(shared, 0);
    auto* managed = Wrap<ZelkoEngine::Renderer>(renderer);

    ManagedArrayOf<ZelkoEngine::Material*>* materials = managed->get_materials();
    ASSERT_EQ(materials->length, 2);
    EXPECT_EQ(materials->At<ZelkoEngine::Material*>(1), nullptr) << "an empty slot stays empty";
    Material* instance = renderer->GetMaterial(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, shared) << "the slot now holds the renderer's own copy";
    EXPECT_STREQ(instance->GetName(), "Skin (Instance)");
    m_Objects.push_back(instance->GetInstanceID());
    EXPECT_EQ(managed->get_materials()->At<ZelkoEngine::Material*>(0), materials->At<ZelkoEngine::Material*>(0))
        << "a second read copies nothing again";

    auto* replacement = static_cast<ManagedArrayOf<ZelkoEngine::Material*>*>(
        NewManagedArray(&ZelkoEngine::Material::s_ManagedClass, 5));
    for (int32_t i = 0; i < 5; ++i)
        replacement->At<ZelkoEngine::Material*>(i) = Wrap<ZelkoEngine::Material>(i % 2 == 0 ? other : shared);
    managed->set_materials(replacement);
    ASSERT_EQ(renderer->GetMaterialCount(), 5);
    EXPECT_EQ(renderer->GetMaterial(0), other);
    EXPECT_EQ(renderer->GetMaterial(3), shared);
    EXPECT_NE(RaisedBy([&] { managed->set_materials(nullptr); }).find("ArgumentNullException"), std::string::npos);
    EXPECT_EQ(renderer->GetMaterialCount(), 5) << "a refused array changes nothing";

    TrailRenderer* trail = Make("Marker", "TrailRenderer")->QueryComponent<TrailRenderer>();
    auto* managedTrail = Wrap<ZelkoEngine::TrailRenderer>(trail);
    EXPECT_TRUE(managedTrail->get_enabled());
    managedTrail->set_enabled(false);
    EXPECT_FALSE(trail->GetEnabled());
}

TEST_F(SceneComponentBindingsTest, ATextureOffsetKeepsTheScaleOfItsPropertyAndOnlyThatProperty)
{
    Material* material = Asset<Material>("Water");
    auto* managed = Wrap<ZelkoEngine::Material>(material);
    const FastPropertyName mainTex(FastPropertyName::Make("_MainTex"));
    const FastPropertyName detail(FastPropertyName::Make("_Detail"));
    const FastPropertyName mainTexST(FastPropertyName::Make("_MainTex_ST"));
    EXPECT_EQ(material->GetTextureOffset(mainTex).x, 0.0f) << "no offset before one is set";

    const int changes = material->GetChangeCount();
    managed->SetTextureOffset(Text("_MainTex"), ZelkoEngine::Vector2{0.25f, -3.0f});
    EXPECT_GT(material->GetChangeCount(), changes);
    const Vector4f* st = material->GetPropertySheet()->FindVector(mainTexST);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->x, 1.0f) << "a first offset comes with the unit scale";
    EXPECT_EQ(st->y, 1.0f);
    EXPECT_EQ(st->z, 0.25f);
    EXPECT_EQ(st->w, -3.0f);

    // A scale set beside it survives the next offset.
    material->EnsurePropertySheet().SetVector(mainTexST, Vector4f(2.0f, 4.0f, 0.25f, -3.0f));
    managed->SetTextureOffset(Text("_MainTex"), ZelkoEngine::Vector2{7.0f, 8.0f});
    st = material->GetPropertySheet()->FindVector(mainTexST);
    EXPECT_EQ(st->x, 2.0f);
    EXPECT_EQ(st->y, 4.0f);
    EXPECT_EQ(material->GetTextureOffset(mainTex).x, 7.0f);
    EXPECT_EQ(material->GetTextureOffset(mainTex).y, 8.0f);
    EXPECT_EQ(material->GetTextureOffset(detail).x, 0.0f) << "another property is not moved";
}

TEST_F(SceneComponentBindingsTest, ParticleSystemsPlayAndStopWithTheirChildrenAndKeepTheMainModule)
{
    GameObject* root = Make("Effect", "ParticleSystem");
    GameObject* child = Make("Sparks", "ParticleSystem");
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    ParticleSystem* system = root->QueryComponent<ParticleSystem>();
    ParticleSystem* childSystem = child->QueryComponent<ParticleSystem>();
    auto* managed = Wrap<ZelkoEngine::ParticleSystem>(system);

    managed->Play();
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_TRUE(childSystem->IsPlaying()) << "a plain play plays the children too";
    managed->Stop();
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_FALSE(childSystem->IsPlaying());
    EXPECT_EQ(system->GetLastStopBehavior(), ParticleSystem::kStopEmitting) << "the plain stop lets the particles finish";
    managed->Play(false);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_FALSE(childSystem->IsPlaying());

    ZelkoEngine::ParticleSystem::MainModule main = managed->get_main();
    main.set_startSpeedMultiplier(3.5f);
    main.set_startSizeMultiplier(-2.0f);
    EXPECT_EQ(system->GetStartSpeedMultiplier(), 3.5f);
    EXPECT_EQ(system->GetStartSizeMultiplier(), 0.0f) << "a start size is never negative";
    main.set_startSpeedMultiplier(NAN);
    EXPECT_EQ(system->GetStartSpeedMultiplier(), 3.5f) << "a non-finite value is refused";
    main.set_startColor(ZelkoEngine::Color{0.2f, 0.4f, 0.6f, 1.0f});
    const MinMaxGradientColors& colour = system->GetStartColor();
    EXPECT_EQ(colour.mode, 0);
    EXPECT_EQ(colour.maxColor.g, 0.4f);
    EXPECT_EQ(colour.minColor.r, 0.0f) << "the minimum colour of a single colour is black";
    EXPECT_EQ(colour.minColor.a, 1.0f);
}

class LegacyAnimationTest : public SceneComponentBindingsTest
{
protected:
    void SetUp() override
    {
        SceneComponentBindingsTest::SetUp();
        animation = Make("Actor", "Animation")->QueryComponent<Animation>();
        std::vector<AnimationClip*> clips;
        for (const char* name : {"idle", "walk", "thrown"})
            clips.push_back(Asset<AnimationClip>(name));
        AnimationClip* old = Asset<AnimationClip>("old");
        old->SetLegacy(false);
        clips.push_back(old);
        animation->SetClips(clips[0], clips);
        managed = Wrap<ZelkoEngine::Animation>(animation);
    }
    Animation* animation = nullptr;
    ZelkoEngine::Animation* managed = nullptr;
};

TEST_F(LegacyAnimationTest, PlayingAClipStopsTheOthersOfItsLayerAndAMissingNameIsReported)
{
    LogCapture log;
    EXPECT_EQ(managed->GetStateCount(), 3) << "a clip not marked legacy gets no state";
    EXPECT_NE(log.Text().find("The AnimationClip 'old' used by the Animation component 'Actor' must be marked as Legacy."),
              std::string::npos);
    EXPECT_TRUE(managed->Play(Text("walk")));
    EXPECT_TRUE(animation->IsPlaying("walk"));
    EXPECT_TRUE(managed->Play(Text("thrown")));
    EXPECT_FALSE(animation->IsPlaying("walk"));
    EXPECT_TRUE(animation->IsPlaying("thrown"));
    EXPECT_EQ(animation->GetState("thrown")->GetWeight(), 1.0f);

    EXPECT_TRUE(managed->Play(Text("dance")));
    EXPECT_NE(log.Text().find("The animation state dance could not be played because it couldn't be found!"), std::string::npos);
    EXPECT_TRUE(animation->IsPlaying("thrown")) << "a missing clip changes nothing";

    managed->Stop();
    EXPECT_FALSE(animation->IsPlaying("thrown"));
}

TEST_F(LegacyAnimationTest, QueuedClonesWaitAndStatesTakeTimeAndSpeed)
{
    managed->Play(Text("walk"));
    ZelkoEngine::AnimationState* clone = managed->PlayQueued(Text("idle"));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(animation->GetQueuedCount(), 1);
    EXPECT_EQ(animation->GetStateCount(), 4);
    EXPECT_EQ(animation->GetStateAtIndex(3)->GetName(), core::string("idle - Queued Clone"));
    EXPECT_TRUE(animation->IsPlaying("walk")) << "a queued clip waits for the others";
    EXPECT_FALSE(animation->IsPlaying("idle"));
    managed->PlayQueued(Text("thrown"), ZelkoEngine::QueueMode::PlayNow, ZelkoEngine::PlayMode::StopSameLayer);
    EXPECT_TRUE(animation->IsPlaying("thrown")) << "a clone played now plays at once";
    EXPECT_FALSE(animation->IsPlaying("walk"));

    ZelkoEngine::AnimationState* walk = managed->GetState(Text("walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(managed->GetState(Text("walk")), walk) << "one wrapper per state";
    walk->set_time(0.75f);
    walk->set_speed(-2.0f);
    EXPECT_EQ(animation->GetState("walk")->GetTime(), 0.75);
    EXPECT_EQ(animation->GetState("walk")->GetSpeed(), -2.0f);
    EXPECT_EQ(managed->GetState(Text("none")), nullptr);
    EXPECT_NE(RaisedBy([&] { managed->GetStateAtIndex(9); }).find("Animation State out of bounds!"), std::string::npos);

    // The wrapper outlives its component: its calls then raise instead of reaching a freed state.
    DestroyObjectImmediately(&animation->GetGameObject());
    const std::string raised = RaisedBy([&] { walk->set_time(0.0f); });
    EXPECT_NE(raised.find("GetRef"), std::string::npos) << raised;
}
}
