/*
 * Feeds the listener's position, orientation and velocity to the audio system, and attaches the
 * script filters of its own game object to one of the manager's channel groups. AddToManager links
 * the listener in, attaches the filters and sends a first set of values; after that Update or
 * FixedUpdate calls UpdateAttributes, depending on m_UpdateMode. ApplyFilters runs again when a
 * component is added. A filter may be wanted by an AudioSource on the same object too, so its
 * owner is recorded on the filter and a source that has it keeps it.
 */
#include "Modules/Audio/Public/AudioListener.h"
#include <cmath>
#include <cstring>
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace audiokit;

RTTI AudioListener::s_TypeRecord;

#define LISTENER_CALL(call) AUDIO_KIT_CALL("Modules/Audio/Public/AudioListener", call)

// A step of 0.02 s gives 50. A missing time manager and a step that is zero, negative, infinite or
// NaN all give 0, which makes the velocity built from it zero.
float AudioVelocityInverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return 0.0f;
    const float delta = time->GetDeltaTime();
    return delta > 0.0f && std::isfinite(delta) ? 1.0f / delta : 0.0f;
}

// Starts at the object itself and climbs to the root, so a Rigidbody on a distant ancestor counts
// too. Without the physics hook the answer is false.
bool IsUnderRigidbody(GameObject& object)
{
    Rigidbody* (*findRigidbody)(const GameObject&) = GetPhysicsComponentHooks().findRigidbody;
    if (findRigidbody == nullptr)
        return false;
    for (Transform* t = object.GetTransformPtr(); t != nullptr; t = t->GetParent())
        if (t->GetGameObjectPtr() != nullptr && findRigidbody(t->GetGameObject()) != nullptr)
            return true;
    return false;
}

namespace
{
// An axis of the transform with its scale: unit length, or zero when it has shrunk to nothing.
Vector3f NormalizedOrZero(const Vector3f& axis)
{
    const float length = Magnitude(axis);
    return length > 1e-5f ? axis / length : Vector3f(0, 0, 0);
}
}

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_ExtensionProperties(kMemDynamicArray)
{
    m_WorldToLocal.SetIdentity();
}

// The manager's list links through this node, so it has to be taken out before the memory goes.
AudioListener::~AudioListener()
{
    m_ListenerNode.RemoveFromList();
}

void AudioListener::Reset()
{
    Super::Reset();
    m_ExtensionProperties.clear();
    m_ExtensionProperties.shrink_to_fit();
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AudioListener)

void AudioListener::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Taken before UpdateAttributes runs below, so the first velocity is zero rather than a jump
    // from wherever the listener was last.
    if (Transform* transform = GetGameObject().GetTransformPtr())
        m_PreviousPosition = transform->GetPosition();
    if (manager == nullptr)
        return;
    manager->AddListener(*this);
    ApplyFilters();
    UpdateAttributes();
}

void AudioListener::RemoveFromManager()
{
    m_ListenerNode.RemoveFromList();
}

// m_UpdateMode is 0 while undecided, 1 for FixedUpdate and 2 for Update. A listener under a
// Rigidbody is updated with the physics step. The choice holds as long as the field is not 0, so a
// Rigidbody added later does not change it by itself.
void AudioListener::DecideUpdateMode()
{
    if (m_UpdateMode != 0)
        return;
    m_UpdateMode = IsUnderRigidbody(GetGameObject()) ? 1 : 2;
}

void AudioListener::Update()
{
    DecideUpdateMode();
    if (m_UpdateMode == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    DecideUpdateMode();
    if (m_UpdateMode == 1)
        UpdateAttributes();
}

// Moving 0.5 units in a step of 0.02 s gives 0.5 * 50 = 25 units per second. The fields are
// updated even without an audio system, and only the sending is skipped; without a transform
// nothing changes.
void AudioListener::UpdateAttributes()
{
    Transform* transform = GetGameObject().GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f p = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    // A step of no length gives no velocity rather than an infinite or NaN one.
    m_Velocity = (p - m_PreviousPosition) * AudioVelocityInverseDeltaTime();
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    m_Up = NormalizedOrZero(localToWorld.MultiplyVector3(Vector3f(0, 1, 0)));
    m_Forward = NormalizedOrZero(localToWorld.MultiplyVector3(Vector3f(0, 0, 1)));
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        const FMOD_VECTOR position{p.x, p.y, p.z}, velocity{m_Velocity.x, m_Velocity.y, m_Velocity.z};
        const FMOD_VECTOR forward{m_Forward.x, m_Forward.y, m_Forward.z}, up{m_Up.x, m_Up.y, m_Up.z};
        LISTENER_CALL(manager->GetFMODSystem()->set3DListenerAttributes(0, &position, &velocity, &forward, &up));
        // The default spatializer data takes the matrix of the manager's active listener, which
        // need not be this one.
        if (AudioListener* last = manager->GetActiveListener())
            if (SpatializerData* data = manager->GetDefaultSpatializerData())
                std::memcpy(data->listenerMatrix, last->m_WorldToLocal.GetPtr(), sizeof(data->listenerMatrix));
    }
    m_PreviousPosition = p;
    // Built-in low-pass filter components do not exist in this program.
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || go == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        DSP* dsp = static_cast<DSP*>(behaviour->GetOrCreateAudioCustomFilterDSP());
        AudioCustomFilter* filter = behaviour->GetAudioCustomFilter();
        if (dsp == nullptr || filter == nullptr)
            continue;
        if (filter->m_OwnerSource != nullptr)
        {
            WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
                                "instantiated separately, the custom script DSP filter components may only be used by either the "
                                "AudioSource or AudioListener at a time. In this case it was attached to the AudioSource firstly, so it "
                                "remains connected to that.",
                                GetInstanceID());
            continue;
        }
        filter->m_OwnerListener = this;
        // ApplyFilters can meet the same filter again on a later run, so the unit is detached
        // first; otherwise it would be added while still in a chain.
        LISTENER_CALL(dsp->remove());
        LISTENER_CALL(GetAudioManagerPtr()->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

// Releases every script filter on the object, including those a source owns. Such a source is
// stopped first, so that it does not go on playing through a unit about to be released.
void AudioListener::ReleaseFilters()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go->GetComponentAtIndex(i));
        AudioCustomFilter* filter = behaviour != nullptr ? behaviour->GetAudioCustomFilter() : nullptr;
        if (filter == nullptr)
            continue;
        if (filter->m_OwnerSource != nullptr)
            filter->m_OwnerSource->Stop(true);
        if (filter->m_OwnerListener == this)
            filter->m_OwnerListener = nullptr;
        filter->Release();
    }
}

namespace
{
// Runs for whatever component is added, since the new one may be a script with an audio filter.
// The cast holds because InitializeClass registers this handler for the AudioListener type.
void OnListenerComponentAdded(Object* receiver, int32_t, MessageData*)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
}

void AudioListener::InitializeClass()
{
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidAddComponent, &OnListenerComponentAdded, kDidAddComponent.parameterType);
}

void AudioListener::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &AudioListener::InitializeClass;
    RegisterObjectClassOf<AudioListener>("AudioListener", "", "Audio", 81, kClassFlagNone, callbacks);
}
