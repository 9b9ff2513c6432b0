// The light alarm's red pulse and its restores (a second alarm does not cancel the first one's
// restore), the effect sequence's timeline over a real particle system and behaviour, the
// material swapper over a renderer's own material copies, and the spin gate's lights and
// spinners, with the tween kit driving the colours and turns.
#include <cmath>
#include <vector>
#include "Game/Gameplay/SmallBehaviours.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Gameplay/Tests/PropsTestSupport.h"
#include "Game/Gameplay/VisualEffects.h"
#include "Game/Tween/Tween.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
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
        int32_t i = 0;
        for (T* item : items)
            list->template At<T*>(i++) = item;
        return list;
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
