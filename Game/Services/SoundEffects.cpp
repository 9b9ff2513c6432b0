/*
 * Plays clips at full one-shot scale and registers the class with the managed runtime. The
 * header's operation list generates both the play methods here and their registration, so the two
 * cannot drift apart.
 */
#include "Game/Services/SoundEffects.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"

using ZelkoEngine::AudioSource;

namespace
{
// The engine's own object test also fails for a destroyed source, which a plain null check would
// let through.
AudioSource* SourceOf(SoundEffects* effects)
{
    AudioSource* source = effects->GetComponent<AudioSource>();
    if (!ZelkoEngine::Object::op_Implicit(source))
        RaiseManagedNullReference();
    return source;
}
}

#define ZELKO_SOUND_PLAY_DEFINITION(OPERATION, FIELD) \
    void SoundEffects::OPERATION() { SourceOf(this)->PlayOneShot(FIELD, 1.0f); }
// Expands to nothing because the getters already have their bodies in the class; a definition here
// would be a second one.
#define ZELKO_SOUND_GET_DEFINITION(GETTER, FIELD)
ZELKO_SOUND_OPERATIONS(ZELKO_SOUND_PLAY_DEFINITION, ZELKO_SOUND_GET_DEFINITION)
#undef ZELKO_SOUND_PLAY_DEFINITION
#undef ZELKO_SOUND_GET_DEFINITION

void SoundEffects::Mute()
{
    // The volume goes first: if there is no source this raises and the flag keeps its old value.
    SourceOf(this)->set_volume(0.0f);
    soundOn = false;
}

void SoundEffects::Unmute()
{
    // Same order as in Mute, so a failed call never reports the sound as on.
    SourceOf(this)->set_volume(1.0f);
    soundOn = true;
}

ZELKO_BEGIN_MANAGED_CLASS(SoundEffects, GAME_ASSEMBLY, "", "SoundEffects", ZelkoEngine::MonoBehaviour)
#define ZELKO_SOUND_FIELD(INDEX, FIELD) ZELKO_FIELD(FIELD, kManagedFieldPublic)
    ZELKO_SOUND_SLOTS(ZELKO_SOUND_FIELD)
#undef ZELKO_SOUND_FIELD
    ZELKO_FIELD(soundOn, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Idle, kManagedMethodPublic)
#define ZELKO_SOUND_METHOD(OPERATION, FIELD) ZELKO_METHOD(OPERATION, kManagedMethodPublic)
    ZELKO_SOUND_OPERATIONS(ZELKO_SOUND_METHOD, ZELKO_SOUND_METHOD)
#undef ZELKO_SOUND_METHOD
    ZELKO_METHOD(GetRollClip, kManagedMethodPublic)
    ZELKO_METHOD(Mute, kManagedMethodPublic)
    ZELKO_METHOD(Unmute, kManagedMethodPublic)
    ZELKO_METHOD(IsSoundOn, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
