#include "Game/Gameplay/VisualEffects.h"
#include <string>
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/SmallBehaviours.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
template<class T> T* Entry(ManagedArrayOf<T*>* list, int32_t index)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= list->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return list->template At<T*>(index);
}

Light* RequiredLight(Component* self)
{
    return Gameplay::RequiredComponentOf<Light>(self);
}
}

ManagedString* PropClipName(PropClip clip)
{
    std::u16string name;
    AppendManagedValueText(name, BoxManagedValue(ManagedClassOf<PropClip>::Get(), &clip), u"");
    return NewManagedStringUtf16(name.data(), int32_t(name.size()));
}

// ---- groups and the effect sequence

void ParticleGroup::PlayAll()
{
    for (int32_t i = 0; systems != nullptr && i < systems->length; ++i)
    {
        ParticleSystem* system = systems->At<ParticleSystem*>(i);
        if (!Object::op_Implicit(system))
            RaiseManagedNullReference();
        system->Play();
    }
}

void BehaviourGroup::EnableAll()
{
    for (int32_t i = 0; members != nullptr && i < members->length; ++i)
    {
        Behaviour* member = members->At<Behaviour*>(i);
        if (!Object::op_Implicit(member))
            RaiseManagedNullReference();
        member->set_enabled(true);
    }
}

void BehaviourGroup::DisableAll()
{
    for (int32_t i = 0; members != nullptr && i < members->length; ++i)
    {
        Behaviour* member = members->At<Behaviour*>(i);
        if (!Object::op_Implicit(member))
            RaiseManagedNullReference();
        member->set_enabled(false);
    }
}

void EffectSequence::Start()
{
    particles = GetComponent<ParticleGroup>();
    behaviours = GetComponent<BehaviourGroup>();
    sounds = GetComponent<SoundRelay>();
}

void EffectSequence::Play()
{
    if (particles == nullptr || behaviours == nullptr || sounds == nullptr)
        RaiseManagedNullReference();
    particles->PlayAll();
    sounds->PlayFirst();
    StartCoroutine(Gameplay::Text(GameNames::SequenceOffMethod));
    StartCoroutine(Gameplay::Text(GameNames::SequenceOnMethod));
    StartCoroutine(Gameplay::Text(GameNames::SequenceSoundMethod));
    behaviours->DisableAll();
}

System::Collections::IEnumerator* EffectSequence::DisableLater()
{
    return MakeDelayedRoutine(this, 1.0f, [](GameRoutine& r) {
        r.Owner<EffectSequence>()->behaviours->DisableAll();
        return false;
    });
}

System::Collections::IEnumerator* EffectSequence::EnableLater()
{
    return MakeDelayedRoutine(this, 2.0f, [](GameRoutine& r) {
        r.Owner<EffectSequence>()->behaviours->EnableAll();
        return false;
    });
}

System::Collections::IEnumerator* EffectSequence::SecondSoundLater()
{
    return MakeDelayedRoutine(this, 1.0f, [](GameRoutine& r) {
        r.Owner<EffectSequence>()->sounds->PlaySecond();
        return false;
    });
}

// ---- the light pulse

void LightPulse::Start()
{
    dimColour = Color{0.3f, 0.3f, 0.3f, 1.0f};
    alarmColour = Color{1.0f, 0.1f, 0.1f, 1.0f};
    alarmLightColour = Color{1.0f, 0.4f, 0.4f, 1.0f};
}

void LightPulse::Alarm()
{
    RequiredLight(this)->set_color(alarmLightColour);
    Tween::ColorTo(get_gameObject(), Tween::Hash({{TweenKeys::Color, alarmColour}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, 2}}));
    StartCoroutine(Gameplay::Text(GameNames::LightRestoreMethod));
}

System::Collections::IEnumerator* LightPulse::RestoreLater()
{
    return MakeDelayedRoutine(this, delay, [](GameRoutine& r) {
        r.Owner<LightPulse>()->Restore();
        return false;
    });
}

void LightPulse::Restore()
{
    Tween::Stop(get_gameObject());
    Tween::ColorTo(get_gameObject(), Tween::Hash({{TweenKeys::Color, Color{1.0f, 1.0f, 1.0f, 1.0f}}, {TweenKeys::Time, 1.0f}}));
}

void LightPulse::PulseDim(float seconds)
{
    RequiredLight(this)->set_color(Color{0.0f, 0.0f, 0.0f, 1.0f});
    Tween::ColorTo(get_gameObject(), Tween::Hash({{TweenKeys::Color, dimColour}, {TweenKeys::Time, seconds}, {TweenKeys::Loop, 2}}));
}

// ---- the pulse scaler

void PulseScaler::Ctor()
{
    bigTime = 0.5f;
    smallBase = 0.2f;
}

void PulseScaler::Reset()
{
    get_transform()->set_localScale(Vector3{0.3f, 0.3f, 0.3f});
    isBig = false;
    float draw = Random::get_value();
    if (draw >= 1.0f)
        draw = 0.0f; // the draw is taken in [0, 1)
    timer = smallBase + draw;
}

void PulseScaler::Update()
{
    const float phase = Time::get_time() * 50.0f;
    const float dt = Time::get_deltaTime();
    if (isBig)
    {
        const float s = Mathf::PingPong(phase, 1.0f);
        get_transform()->set_localScale(Vector3{s, s, s});
        if (timer <= 0.0f)
            Reset();
        else
            timer -= dt;
    }
    else
    {
        const float s = Mathf::PingPong(phase, 0.5f);
        get_transform()->set_localScale(Vector3{s, s, s});
        if (timer <= 0.0f)
        {
            isBig = true;
            timer = bigTime;
        }
        else
            timer -= dt;
    }
}

void PulseScaler::Flash()
{
    isBig = true;
    timer = bigTime;
}

// ---- materials

void MaterialSwapper::SetMaterial(int32_t index)
{
    Renderer* renderer = Gameplay::RequiredComponentOf<Renderer>(this);
    ManagedArrayOf<Material*>* current = renderer->get_materials();
    if (current == nullptr)
        RaiseManagedNullReference();
    if (slot < 0 || slot >= current->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    current->At<Material*>(slot) = Entry(materials, index);
    renderer->set_materials(current);
}

Material* MaterialList::GetMaterial(int32_t index)
{
    return Entry(materials, index);
}

// ---- animations

void AnimationSequence::Start()
{
    playing = false;
    if (steps == nullptr || steps->length == 0)
        return;
    AnimationStep* step = Entry(steps, index);
    if (step == nullptr)
        RaiseManagedNullReference();
    timer = step->duration;
    Gameplay::RequiredComponentOf<Animation>(this)->PlayQueued(PropClipName(step->clip));
    playing = timer > 0.0f;
}

void AnimationSequence::Update()
{
    if (!playing)
        return;
    if (timer > 0.0f)
    {
        timer -= Time::get_deltaTime();
        return;
    }
    index += 1;
    if (index >= steps->length)
    {
        playing = false;
        return;
    }
    AnimationStep* step = Entry(steps, index);
    if (step == nullptr)
        RaiseManagedNullReference();
    timer = step->duration;
    if (!(timer > 0.0f))
        playing = false;
    Animation* animation = Gameplay::RequiredComponentOf<Animation>(this);
    animation->Stop();
    animation->PlayQueued(PropClipName(step->clip));
}

void AnimationPose::Start()
{
    Animation* animation = Gameplay::RequiredComponentOf<Animation>(this);
    ManagedString* name = PropClipName(clip);
    AnimationState* state = animation->get_Item(name);
    if (state == nullptr)
        RaiseManagedNullReference();
    state->set_time(poseTime);
    state->set_speed(0.0f);
    animation->Play(name);
}

// ---- managed classes

ZELKO_BEGIN_MANAGED_CLASS(ParticleGroup, GAME_ASSEMBLY, "", "ParticleGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(systems, kManagedFieldPublic)
    ZELKO_METHOD(PlayAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BehaviourGroup, GAME_ASSEMBLY, "", "BehaviourGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(members, kManagedFieldPublic)
    ZELKO_METHOD(EnableAll, kManagedMethodPublic)
    ZELKO_METHOD(DisableAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EffectSequence, GAME_ASSEMBLY, "", "EffectSequence", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(particles, kManagedFieldPrivate)
    ZELKO_FIELD(behaviours, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Play, kManagedMethodPublic)
    ZELKO_METHOD(DisableLater, kManagedMethodPrivate)
    ZELKO_METHOD(EnableLater, kManagedMethodPrivate)
    ZELKO_METHOD(SecondSoundLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LightPulse, GAME_ASSEMBLY, "", "LightPulse", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(dimColour, kManagedFieldPublic)
    ZELKO_FIELD(alarmColour, kManagedFieldPublic)
    ZELKO_FIELD(alarmLightColour, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Alarm, kManagedMethodPublic)
    ZELKO_METHOD(PulseDim, kManagedMethodPublic)
    ZELKO_METHOD(Restore, kManagedMethodPublic)
    ZELKO_METHOD(RestoreLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PulseScaler, GAME_ASSEMBLY, "", "PulseScaler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bigTime, kManagedFieldPublic)
    ZELKO_FIELD(smallBase, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(isBig, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Flash, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MaterialSwapper, GAME_ASSEMBLY, "", "MaterialSwapper", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(materials, kManagedFieldPublic)
    ZELKO_FIELD(slot, kManagedFieldPublic)
    ZELKO_METHOD(SetMaterial, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MaterialList, GAME_ASSEMBLY, "", "MaterialList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(materials, kManagedFieldPublic)
    ZELKO_METHOD(GetMaterial, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(PropClip, GAME_ASSEMBLY, "", "PropClip")
    ZELKO_ENUM_VALUE("Idle", PropClip::Idle)
    ZELKO_ENUM_VALUE("Open", PropClip::Open)
    ZELKO_ENUM_VALUE("Close", PropClip::Close)
    ZELKO_ENUM_VALUE("Wave", PropClip::Wave)
    ZELKO_ENUM_VALUE("Spin", PropClip::Spin)
    ZELKO_ENUM_VALUE("Pose", PropClip::Pose)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimationStep, GAME_ASSEMBLY, "", "AnimationStep", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(duration, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimationSequence, GAME_ASSEMBLY, "", "AnimationSequence", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(steps, kManagedFieldPublic)
    ZELKO_FIELD(index, kManagedFieldPrivate)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(playing, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimationPose, GAME_ASSEMBLY, "", "AnimationPose", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clip, kManagedFieldPublic)
    ZELKO_FIELD(poseTime, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
