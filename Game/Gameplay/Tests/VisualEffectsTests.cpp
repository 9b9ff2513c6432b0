// The light alarm's red pulse and its restores (a second alarm does not cancel the first one's
// restore), the effect sequence's timeline over a real particle system and behaviour, the
// material swapper over a renderer's own material copies, and the spin gate's lights and
// spinners, with the tween kit driving the colours and turns. The pulse scaler's twinkle between
// its small and big pulses, the animation sequence's clips queued one after another for their
// durations, and the pose held at one frame, over a real legacy animation with clips.
#include <algorithm>
#include <cmath>
#include <vector>
#include "Game/Gameplay/SmallBehaviours/SoundRelay.h"
#include "Game/Gameplay/SmallBehaviours/SpinGate.h"
#include "Game/Gameplay/Movers/Spinner.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Gameplay/VisualEffects/AnimationPose.h"
#include "Game/Gameplay/VisualEffects/AnimationSequence.h"
#include "Game/Gameplay/VisualEffects/AnimationStep.h"
#include "Game/Gameplay/VisualEffects/BehaviourGroup.h"
#include "Game/Gameplay/VisualEffects/EffectSequence.h"
#include "Game/Gameplay/VisualEffects/LightPulse.h"
#include "Game/Gameplay/VisualEffects/MaterialList.h"
#include "Game/Gameplay/VisualEffects/MaterialSwapper.h"
#include "Game/Gameplay/VisualEffects/ParticleGroup.h"
#include "Game/Gameplay/VisualEffects/PulseScaler.h"
#include "Game/Gameplay/VisualEffects/VisualEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/Support/LegacyClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace PropsTestSupport;
using ZelkoEngine::Color;

namespace
{
bool Near(Color a, Color b)
{
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f && std::fabs(a.a - b.a) < 1e-3f;
}

class VisualEffectsTest : public PropsTest
{
protected:
    void TearDown() override
    {
        Tween::Stop();
        PropsTest::TearDown();
        for (::Object* object : m_Natives)
            DestroyObjectImmediately(object);
    }

    ::GameObject* Native(ZGameObject* object) { return static_cast<::GameObject*>(object->GetNativePointer()); }

    ::Material* NewMaterial(const char* name)
    {
        ::Material* material = ::Material::CreateFromShader(nullptr, 0);
        material->SetName(name);
        m_Natives.push_back(material);
        return material;
    }

    template<class T> static ManagedArrayOf<T*>* ListOf(std::initializer_list<T*> items)
    {
        auto* list = static_cast<ManagedArrayOf<T*>*>(NewManagedArray(&T::s_ManagedClass, int32_t(items.size())));
        std::copy(items.begin(), items.end(), static_cast<T**>(list->Elements()));
        return list;
    }

    // An object with a legacy animation holding a clip of each name, 1 s long.
    ZGameObject* Animated(const char* name, std::initializer_list<const char*> clips)
    {
        ZGameObject* object = Make(name);
        AddComponentsByName(*Native(object), "Animation", nullptr);
        std::vector<::AnimationClip*> list;
        for (const char* clip : clips)
        {
            ::AnimationClip* made = CreateObject<::AnimationClip>();
            made->SetName(clip);
            LegacyClip::GiveRange(*made, 1.0f);
            m_Natives.push_back(made);
            list.push_back(made);
        }
        AnimationOf(object)->SetClips(nullptr, list);
        return object;
    }

    ::Animation* AnimationOf(ZGameObject* object) { return Native(object)->QueryComponent<::Animation>(); }

    // The clip of the state queued last on the animation (its queued clone names it), "" when
    // nothing was queued.
    static std::string Queued(::Animation* animation)
    {
        for (int i = animation->GetStateCount() - 1; i >= 0; --i)
            if (!animation->GetStateAtIndex(i)->GetParentName().empty())
                return animation->GetStateAtIndex(i)->GetParentName().c_str();
        return "";
    }

    static AnimationStep* Step(PropClip clip, float duration)
    {
        auto* step = static_cast<AnimationStep*>(AllocateManagedObject(&AnimationStep::s_ManagedClass));
        step->clip = clip;
        step->duration = duration;
        return step;
    }

    std::vector<::Object*> m_Natives;
};
}

TEST_F(VisualEffectsTest, AnAlarmPulsesRedThenEachAlarmsRestoreTurnsTheLightWhiteAtItsOwnTime)
{
    ZGameObject* lamp = Make("Lamp");
    ZelkoEngine::Light* light = lamp->AddComponent<ZelkoEngine::Light>();
    light->set_color(Color{1, 1, 1, 1});
    LightPulse* pulse = lamp->AddComponent<LightPulse>();
    Frame();
    EXPECT_TRUE(Near(pulse->alarmColour, Color{1, 0.1f, 0.1f, 1}));

    pulse->Alarm();
    EXPECT_TRUE(Near(light->get_color(), Color{1, 0.4f, 0.4f, 1})) << "the alarm's light colour at once";
    Frame(8);
    const Color pulsing = light->get_color();
    EXPECT_FLOAT_EQ(pulsing.r, 1.0f);
    EXPECT_GE(pulsing.g, 0.1f - 1e-3f);
    EXPECT_LE(pulsing.g, 0.4f + 1e-3f) << "ping-pong between the two reds";
    EXPECT_EQ(Tween::Count(lamp), 1);

    pulse->Alarm(); // at 2 s: its restore is due at 5 s
    Frame(9);       // 4.25 s: the first alarm's restore (3 s) and its 1 s tween to white are done
    EXPECT_TRUE(Near(light->get_color(), Color{1, 1, 1, 1})) << light->get_color().g;
    EXPECT_EQ(Tween::Count(lamp), 0);

    pulse->Alarm(); // its own restore would come at 7.25 s
    EXPECT_TRUE(Near(light->get_color(), Color{1, 0.4f, 0.4f, 1}));
    Frame(9);       // 6.5 s: the second alarm's restore at 5 s has ended this one
    EXPECT_TRUE(Near(light->get_color(), Color{1, 1, 1, 1})) << light->get_color().g;

    pulse->PulseDim(0.5f);
    EXPECT_TRUE(Near(light->get_color(), Color{0, 0, 0, 1}));
    Frame();
    EXPECT_TRUE(Near(light->get_color(), Color{0.15f, 0.15f, 0.15f, 1})) << light->get_color().r;
    Frame(2);
    EXPECT_TRUE(Near(light->get_color(), Color{0.15f, 0.15f, 0.15f, 1})) << "on its way back: " << light->get_color().r;
}

TEST_F(VisualEffectsTest, AnEffectSequencePlaysItsParticlesAndKeepsItsBehavioursOffForTwoSeconds)
{
    ZGameObject* sparks = Make("Sparks");
    AddComponentsByName(*Native(sparks), "ParticleSystem", nullptr);
    ZGameObject* lamp = Make("Lamp");
    ZelkoEngine::Light* member = lamp->AddComponent<ZelkoEngine::Light>();

    ZGameObject* effect = Make("Effect");
    effect->AddComponent<ParticleGroup>()->systems = ListOf({sparks->GetComponent<ZelkoEngine::ParticleSystem>()});
    effect->AddComponent<BehaviourGroup>()->members = ListOf<ZelkoEngine::Behaviour>({member});
    effect->AddComponent<SoundRelay>();
    EffectSequence* sequence = effect->AddComponent<EffectSequence>();
    Frame();

    sequence->Play();
    EXPECT_TRUE(Native(sparks)->QueryComponent<::ParticleSystem>()->IsPlaying());
    EXPECT_FALSE(member->get_enabled()) << "off at once";
    Frame(2);
    member->set_enabled(true);
    Frame(2); // 1 s
    EXPECT_FALSE(member->get_enabled()) << "switched off again at 1 s";
    Frame(3);
    EXPECT_FALSE(member->get_enabled()) << "1.75 s";
    Frame(2);
    EXPECT_TRUE(member->get_enabled()) << "on again at 2 s";

    effect->GetComponent<BehaviourGroup>()->members = ListOf<ZelkoEngine::Behaviour>({nullptr});
    EXPECT_EQ(RaisedBy([&] { sequence->Play(); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(VisualEffectsTest, TheMaterialSwapperPutsAListedMaterialIntoOneSlotOfTheRenderersCopies)
{
    ZGameObject* crate = Make("Crate");
    AddComponentsByName(*Native(crate), "MeshRenderer", nullptr);
    ::Renderer* renderer = Native(crate)->QueryComponent<::Renderer>();
    ::Material* plain = NewMaterial("Plain");
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(plain, 0);
    renderer->SetMaterial(plain, 1);
    auto* painted = static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(NewMaterial("Painted")));
    auto* rusty = static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(NewMaterial("Rusty")));

    MaterialSwapper* swapper = crate->AddComponent<MaterialSwapper>();
    swapper->materials = ListOf({painted, rusty});
    swapper->slot = 1;
    swapper->SetMaterial(1);
    EXPECT_STREQ(renderer->GetMaterial(1)->GetName(), "Rusty");
    ::Material* copy = renderer->GetMaterial(0);
    EXPECT_STREQ(copy->GetName(), "Plain (Instance)") << "the other slot holds the renderer's own copy";
    m_Natives.push_back(copy);

    EXPECT_EQ(RaisedBy([&] { swapper->SetMaterial(2); }).rfind("IndexOutOfRangeException", 0), 0u);
    swapper->slot = 2;
    EXPECT_EQ(RaisedBy([&] { swapper->SetMaterial(0); }).rfind("IndexOutOfRangeException", 0), 0u);
    EXPECT_STREQ(renderer->GetMaterial(1)->GetName(), "Rusty (Instance)")
        << "a refused swap changes nothing, but reading the materials made the renderer its own copy";
    m_Natives.push_back(renderer->GetMaterial(1));

    MaterialList* list = crate->AddComponent<MaterialList>();
    list->materials = swapper->materials;
    EXPECT_EQ(list->GetMaterial(0), painted);
}

TEST_F(VisualEffectsTest, AGateOpensGreenTurningItsSpinnersAndClosesRed)
{
    ZGameObject* gateObject = Make("Gate");
    gateObject->AddComponent<ZelkoEngine::Animation>();
    SpinGate* gate = gateObject->AddComponent<SpinGate>();
    ZGameObject* wheel = Make("Wheel");
    wheel->AddComponent<Spinner>();
    ZelkoEngine::Light* light = Make("GateLight")->AddComponent<ZelkoEngine::Light>();
    gate->spinners = ListOf({wheel});
    gate->lights = ListOf({light});
    Frame();

    gate->OpenGreen();
    EXPECT_TRUE(Near(light->get_color(), Color{0, 1, 0, 1}));
    EXPECT_EQ(Tween::Count(wheel), 1) << "one turn forward";
    Frame(5);
    EXPECT_EQ(Tween::Count(wheel), 0) << "a turn takes 1 s";
    gate->CloseRed();
    EXPECT_TRUE(Near(light->get_color(), Color{1, 0, 0, 1}));
    EXPECT_EQ(Tween::Count(wheel), 1);

    gate->spinners = ListOf({Make("Bare")});
    EXPECT_EQ(RaisedBy([&] { gate->Open(); }).rfind("NullReferenceException", 0), 0u) << "a listed object without a spinner";
}

TEST_F(VisualEffectsTest, ThePulseScalerTwinklesSmallForItsRandomWaitThenBigForItsTimeAndAFlashGoesBigAtOnce)
{
    ZGameObject* star = Make("Star");
    PulseScaler* pulse = star->AddComponent<PulseScaler>();
    EXPECT_FLOAT_EQ(pulse->bigTime, 0.5f);
    EXPECT_FLOAT_EQ(pulse->smallBase, 0.2f);
    Frame(); // started
    for (int i = 0; i < 20; ++i)
    {
        pulse->Reset();
        EXPECT_FLOAT_EQ(star->get_transform()->get_localScale().x, 0.3f);
        EXPECT_FALSE(pulse->isBig);
        EXPECT_GE(pulse->timer, 0.2f);
        EXPECT_LT(pulse->timer, 1.2f) << "the random part is drawn in [0, 1)";
    }

    // One frame at a time: the scale is the ping-pong of the game time x 50, over 0.5 while small
    // and 1 while big, all three axes alike; the frame that ends the big pulse resets it to 0.3.
    pulse->timer = 0.3f;
    std::vector<bool> big;
    for (int i = 0; i < 6; ++i)
    {
        const bool wasBig = pulse->isBig;
        Frame();
        const float phase = ZelkoEngine::Time::get_time() * 50.0f;
        const ZelkoEngine::Vector3 scale = star->get_transform()->get_localScale();
        const float expected = wasBig && !pulse->isBig ? 0.3f : ZelkoEngine::Mathf::PingPong(phase, wasBig ? 1.0f : 0.5f);
        EXPECT_FLOAT_EQ(scale.x, expected) << "frame " << i;
        EXPECT_EQ(scale.x, scale.y);
        EXPECT_EQ(scale.x, scale.z);
        big.push_back(pulse->isBig);
    }
    // 0.3 s small: counted down over two frames, big on the third; 0.5 s big over two more, then
    // small again with a new wait.
    EXPECT_EQ(big, (std::vector<bool>{false, false, true, true, true, false}));
    EXPECT_GE(pulse->timer, 0.2f);

    pulse->Flash();
    EXPECT_TRUE(pulse->isBig);
    EXPECT_FLOAT_EQ(pulse->timer, 0.5f);
}

TEST_F(VisualEffectsTest, AnAnimationSequenceQueuesEachClipForItsDurationAndAStepWithoutOneIsTheLast)
{
    ZGameObject* holder = Animated("Sequenced", {"Open", "Wave", "Close", "Spin"});
    ::Animation* animation = AnimationOf(holder);
    AnimationSequence* sequence = holder->AddComponent<AnimationSequence>();
    auto* steps = static_cast<ManagedArrayOf<AnimationStep*>*>(NewManagedArray(&AnimationStep::s_ManagedClass, 4));
    steps->At<AnimationStep*>(0) = Step(PropClip::Open, 0.5f);
    steps->At<AnimationStep*>(1) = Step(PropClip::Wave, 0.25f);
    steps->At<AnimationStep*>(2) = Step(PropClip::Close, 0.0f);
    steps->At<AnimationStep*>(3) = Step(PropClip::Spin, 1.0f);
    sequence->steps = steps;
    std::vector<std::string> queued;
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        queued.push_back(std::to_string(sequence->index) + " " + Queued(animation));
    }
    // Open for 0.5 s (its start frame and one more count it down), the next frame moves on; Wave
    // for 0.25 s; Close has no duration: it is queued and the sequence ends there, Spin never comes.
    EXPECT_EQ(queued, (std::vector<std::string>{"0 Open", "0 Open", "1 Wave", "1 Wave", "2 Close", "2 Close", "2 Close", "2 Close"}));
    EXPECT_FALSE(sequence->playing);

    // An empty list plays nothing; a first step without a duration is queued and ends it at once.
    ZGameObject* idleHolder = Animated("Idle", {"Open"});
    ::Animation* idle = AnimationOf(idleHolder);
    AnimationSequence* empty = idleHolder->AddComponent<AnimationSequence>();
    Frame();
    EXPECT_FALSE(empty->playing);
    EXPECT_EQ(Queued(idle), "");
    ZGameObject* onceHolder = Animated("Once", {"Open"});
    ::Animation* once = AnimationOf(onceHolder);
    AnimationSequence* single = onceHolder->AddComponent<AnimationSequence>();
    auto* first = static_cast<ManagedArrayOf<AnimationStep*>*>(NewManagedArray(&AnimationStep::s_ManagedClass, 1));
    first->At<AnimationStep*>(0) = Step(PropClip::Open, 0.0f);
    single->steps = first;
    Frame(2);
    EXPECT_FALSE(single->playing);
    EXPECT_EQ(Queued(once), "Open");
}

TEST_F(VisualEffectsTest, AnAnimationPoseHoldsItsClipAtOneFrame)
{
    ZGameObject* holder = Animated("Posed", {"Pose", "Idle"});
    ::Animation* animation = AnimationOf(holder);
    AnimationPose* pose = holder->AddComponent<AnimationPose>();
    pose->clip = PropClip::Pose;
    pose->poseTime = 0.4f;
    Frame(3);
    ::AnimationState* state = animation->GetState("Pose");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(animation->IsPlaying("Pose"));
    EXPECT_FLOAT_EQ(float(state->GetTime()), 0.4f);
    EXPECT_EQ(state->GetSpeed(), 0.0f) << "held";
    EXPECT_FALSE(animation->IsPlaying("Idle"));

    // A clip the animation does not hold ends the start with the null-reference error.
    LogCapture log;
    ZGameObject* bareHolder = Animated("Bare", {"Idle"});
    ::Animation* bare = AnimationOf(bareHolder);
    bareHolder->AddComponent<AnimationPose>()->clip = PropClip::Wave;
    Frame();
    EXPECT_EQ(log.CountLines("NullReferenceException"), 1);
    EXPECT_FALSE(bare->IsPlaying("Idle"));
}
