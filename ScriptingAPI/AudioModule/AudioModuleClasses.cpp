/*
 * Links audio sources, the listener and sample providers on the managed side to the engine, and
 * runs the extension objects attached to sources and listeners. When a source plays, AudioSettings
 * asks AudioExtensionManager for a spatializer and, for an ambisonic clip, a decoder; each one
 * obtained is played and put in a shared update list. The manager's update then serves the
 * listener's extension, runs the listed source extensions and checks a few of them for sources
 * that no longer play. The manager's lists exist only after its static initializer has run, so
 * code that touches them ensures that first.
 */
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"

#include <cstring>
#include <string>

// The two assembly names go into the class records at the end. Engine classes are registered under
// the audio module, while the typed lists, being forms of the core library's generic List, are
// registered under the core library.
#define AUDIO_MODULE "ZelkoEngine.AudioModule.dll"
#define CORLIB "mscorlib.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;
        // Each entry ties a C++ signature to one engine function by its full managed name,
        // parameter types included, so the template argument and the string have to change
        // together. An instance method takes its object as a leading Ptr that the string leaves
        // out: set_pitch is (Ptr, float) here but names only System.Single.
        ManagedInternalCall<float(Ptr)> s_GetPitch("ZelkoEngine.AudioSource::get_pitch()");
        ManagedInternalCall<void(Ptr, float)> s_SetPitch("ZelkoEngine.AudioSource::set_pitch(System.Single)");
        ManagedInternalCall<void(Ptr, bool)> s_SetPlayOnAwake("ZelkoEngine.AudioSource::set_playOnAwake(System.Boolean)");
        ManagedInternalCall<bool(Ptr)> s_SpatializeInternal("ZelkoEngine.AudioSource::get_spatializeInternal()");
        ManagedInternalCall<Ptr(Ptr)> s_SourceClip("ZelkoEngine.AudioSource::get_clip()");
        ManagedInternalCall<bool(Ptr)> s_ClipAmbisonic("ZelkoEngine.AudioClip::get_ambisonic()");
        ManagedInternalCall<int32_t(Ptr)> s_SourcePropertyCount("ZelkoEngine.AudioSource::GetNumExtensionProperties()");
        // A PropertyName crosses this boundary by address, as a result and as an argument alike.
        // The INTERNAL_CALL_ strings therefore spell out the object as an explicit first parameter
        // and end in PropertyName&, and the wrappers further down supply a local variable to point
        // at.
        ManagedInternalCall<void(Ptr, int32_t, PropertyName*)> s_SourceExtensionName(
            "ZelkoEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(ZelkoEngine.AudioSource,System.Int32,ZelkoEngine.PropertyName&)");
        ManagedInternalCall<void(Ptr, int32_t, PropertyName*)> s_SourcePropertyName(
            "ZelkoEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(ZelkoEngine.AudioSource,System.Int32,"
            "ZelkoEngine.PropertyName&)");
        ManagedInternalCall<float(Ptr, int32_t)> s_SourcePropertyValue("ZelkoEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)");
        ManagedInternalCall<void(Ptr, PropertyName*)> s_SourceClearProperties(
            "ZelkoEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(ZelkoEngine.AudioSource,ZelkoEngine.PropertyName&)");
        ManagedInternalCall<int32_t(Ptr)> s_ListenerPropertyCount("ZelkoEngine.AudioListener::GetNumExtensionProperties()");
        ManagedInternalCall<void(Ptr, int32_t, PropertyName*)> s_ListenerExtensionName(
            "ZelkoEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(ZelkoEngine.AudioListener,System.Int32,ZelkoEngine.PropertyName&)");
        ManagedInternalCall<void(Ptr, int32_t, PropertyName*)> s_ListenerPropertyName(
            "ZelkoEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(ZelkoEngine.AudioListener,System.Int32,"
            "ZelkoEngine.PropertyName&)");
        ManagedInternalCall<float(Ptr, int32_t)> s_ListenerPropertyValue("ZelkoEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)");
        ManagedInternalCall<void(Ptr, PropertyName*)> s_ListenerClearProperties(
            "ZelkoEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(ZelkoEngine.AudioListener,ZelkoEngine.PropertyName&)");
        // The engine answers strings as objects of class System.String.
        ManagedInternalCall<ManagedObject*()> s_SpatializerPluginName("ZelkoEngine.AudioSettings::GetSpatializerPluginName()");
        ManagedInternalCall<ManagedObject*()> s_AmbisonicPluginName("ZelkoEngine.AudioSettings::GetAmbisonicDecoderPluginName()");
        ManagedInternalCall<Ptr()> s_GetAudioListener("ZelkoEngine.AudioExtensionManager::GetAudioListener()");
        // Works on the provider id and not on the object, so an id can still be released once its
        // managed object is gone. The calls here pass null as the object: one from Release, one
        // from ReleaseProviderQueued.
        ManagedInternalCall<void(uint32_t, Ptr)> s_SetScriptingPtr(
            "ZelkoEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr(System.UInt32,"
            "ZelkoEngine.Experimental.Audio.AudioSampleProvider)");

        // Liveness is asked of Object's own conversion and not by comparing the pointer with null,
        // because a managed reference can outlast the engine object behind it. Slots that were
        // never filled are put to the same test.
        bool Alive(Object* object) { return Object::op_Implicit(object); }

        // Whether the clip exists as an engine object and holds ambisonic audio.
        bool IsAmbisonicClip(Object* clip) { return Alive(clip) && s_ClipAmbisonic(clip); }

        // Starts the source's ambisonic decoder when the clip is ambisonic, before it plays.
        void StartAmbisonicDecoderFor(AudioSource* source, Object* clip)
        {
            // With no matching decoder definition the add call returns null and nothing is
            // started. A decoder that is already attached comes back unchanged and is played
            // again.
            if (IsAmbisonicClip(clip))
                if (SourceExtension* decoder = AudioExtensionManager::AddSourceAmbisonicDecoder(source))
                    AudioExtensionManager::StartSourceExtension(decoder);
        }

        // The attach step both source slots and the listener share: a live extension already in
        // the slot is kept, otherwise a new scriptable object of the type is stored when it is of
        // the slot's class.
        template<class Extension> Extension* AttachToSlot(Extension*& slot, System::Type* extensionType)
        {
            if (Alive(slot))
                return slot;
            ScriptableObject* made = ScriptableObject::CreateInstance(extensionType);
            // The slot is a reference to the member itself, so this assignment updates the source
            // or listener and replaces a null or dead entry. An object of the wrong class converts
            // to null, which leaves the slot empty instead of wrongly typed; callers must
            // therefore test the result.
            slot = static_cast<Extension*>(TypedLookup::ConvertOrNull(made, &Extension::s_ManagedClass));
            return slot;
        }

        // The definition loop of the three Add* operations: the first definition whose plug-in
        // name matches and whose extension comes alive wins.
        template<class Definition, class Matches, class Attach>
        auto AttachFromDefinitions(ManagedList<Definition*>* definitions, Matches matches, Attach attach) -> decltype(attach(nullptr))
        {
            // With an empty definition list the body never runs and the caller gets null, which
            // stands for "no extension" and is not an error.
            for (int32_t i = 0; i < definitions->m_Size; ++i)
            {
                Definition* definition = ManagedListGet(definitions, i);
                if (!matches(definition->m_PluginNameId))
                    continue;
                auto* extension = attach(definition->m_ExtensionType->GetExtensionType());
                // A matching name alone does not end the search. If the type cannot be made into a
                // live extension, the loop goes on, and a later definition with the same plug-in
                // name still gets its turn.
                if (Alive(extension))
                    return extension;
            }
            return nullptr;
        }

        // Gives the class name without its namespace, so a type Foo.Bar yields Bar. A null type,
        // or one with no class behind it, yields null. The Add* operations pass the result on as
        // the name under which stored extension properties are looked up.
        ManagedString* TypeName(System::Type* type)
        {
            ManagedClass* klass = type != nullptr ? GetManagedClassFromSystemType(type) : nullptr;
            return klass != nullptr ? NewManagedString(klass->name, std::strlen(klass->name)) : nullptr;
        }

        // Null reads as an empty string. GetExtensionType depends on this to treat a missing
        // assembly name the same way as an empty one.
        std::string Utf8(const ManagedString* text)
        {
            if (text == nullptr)
                return std::string();
            // One UTF-16 unit needs at most three bytes in UTF-8, so four per unit cannot run
            // short. A string of 5 units gets 20 bytes, and the resize then cuts it to the count
            // the converter returns.
            std::string bytes(size_t(text->length) * 4, '\0');
            bytes.resize(ConvertManagedStringToUtf8(text, bytes.data()));
            return bytes;
        }

        // Runs as the work item that AudioSampleProvider::Finalize queues. The pointer is not an
        // address: its value is the provider id, so the hand-over needs no allocation and nothing
        // has to be freed here.
        void ReleaseProviderQueued(void* id)
        {
            // No caller is waiting for this release, so a managed exception from the engine call
            // is caught and logged under the call's full name instead of leaving the work item.
            try
            {
                s_SetScriptingPtr(uint32_t(reinterpret_cast<uintptr_t>(id)), nullptr);
            }
            catch (const ManagedExceptionThrow& thrown)
            {
                HandleOwningDetail::LogReleaseFailure(s_SetScriptingPtr.GetFullName(), thrown.GetException());
            }
        }
    }

    // ---- source and listener members ----------------------------------------------------------

    float AudioSource::get_pitch() { return s_GetPitch(this); }
    void AudioSource::set_pitch(float value) { s_SetPitch(this, value); }
    void AudioSource::set_playOnAwake(bool value) { s_SetPlayOnAwake(this, value); }
    bool AudioSource::get_spatializeInternal() { return s_SpatializeInternal(this); }
    int32_t AudioSource::GetNumExtensionProperties() { return s_SourcePropertyCount(this); }
    PropertyName AudioSource::ReadExtensionName(int32_t index)
    {
        // The engine fills this local through its address. It is value-initialised, so the result
        // is defined even if the call writes nothing.
        PropertyName name{};
        s_SourceExtensionName(this, index, &name);
        return name;
    }
    PropertyName AudioSource::ReadExtensionPropertyName(int32_t index)
    {
        PropertyName name{};
        s_SourcePropertyName(this, index, &name);
        return name;
    }
    float AudioSource::ReadExtensionPropertyValue(int32_t index) { return s_SourcePropertyValue(this, index); }
    // The parameter is a copy, so the address handed to the engine is that of a local and the
    // caller's name cannot be changed through it.
    void AudioSource::ClearExtensionProperties(PropertyName extensionName) { s_SourceClearProperties(this, &extensionName); }
    // The spatializer and the ambisonic decoder have separate slots, so one source can carry both
    // at once. Attaching again while the slot's extension is alive returns that extension and
    // ignores the type passed in.
    SourceExtension* AudioSource::AttachSpatializerExtension(System::Type* extensionType)
    {
        return AttachToSlot(m_SpatializerExtension, extensionType);
    }
    SourceExtension* AudioSource::AttachAmbisonicExtension(System::Type* extensionType)
    {
        return AttachToSlot(m_AmbisonicExtension, extensionType);
    }

    int32_t AudioListener::GetNumExtensionProperties() { return s_ListenerPropertyCount(this); }
    PropertyName AudioListener::ReadExtensionName(int32_t index)
    {
        PropertyName name{};
        s_ListenerExtensionName(this, index, &name);
        return name;
    }
    PropertyName AudioListener::ReadExtensionPropertyName(int32_t index)
    {
        PropertyName name{};
        s_ListenerPropertyName(this, index, &name);
        return name;
    }
    float AudioListener::ReadExtensionPropertyValue(int32_t index) { return s_ListenerPropertyValue(this, index); }
    void AudioListener::ClearExtensionProperties(PropertyName extensionName) { s_ListenerClearProperties(this, &extensionName); }
    // The listener has a single slot, whichever plug-in its extension was matched by.
    ListenerExtension* AudioListener::AttachExtension(System::Type* extensionType)
    {
        return AttachToSlot(m_SpatializerExtension, extensionType);
    }

    // ---- extensions ---------------------------------------------------------------------------

    void SourceExtension::CallSetParameter(PropertyName name, float value)
    {
        // The base method is looked up once, on the first call, and kept. CallManagedVirtual then
        // picks the override from the object's own class, so the one cached method serves the
        // subclasses too. The string has to match the name under which the method is registered in
        // the class record below.
        static const ManagedMethod* const method = FindManagedMethod(&s_ManagedClass, "SetParameter");
        CallManagedVirtual<void>(this, method, name, value);
    }
    void SourceExtension::CallPlay()
    {
        static const ManagedMethod* const method = FindManagedMethod(&s_ManagedClass, "Play");
        CallManagedVirtual<void>(this, method);
    }
    void SourceExtension::CallStop()
    {
        static const ManagedMethod* const method = FindManagedMethod(&s_ManagedClass, "Stop");
        CallManagedVirtual<void>(this, method);
    }
    // Dispatches for a single extension. AudioExtensionManager::Update does not go through here
    // for its list: it resolves the same method itself so that the result can be reused across
    // neighbouring extensions of one class.
    void SourceExtension::CallUpdate()
    {
        static const ManagedMethod* const method = FindManagedMethod(&s_ManagedClass, "ExtensionUpdate");
        CallManagedVirtual<void>(this, method);
    }
    void SourceExtension::DetachFromSource()
    {
        // Stop runs first, while the extension is still linked to its source, so an override can
        // still reach it. Untracking comes next and also accepts an extension that is not in the
        // list.
        CallStop();
        AudioExtensionManager::UntrackSourceExtension(this);
        // Only a live source is written to. Each slot is cleared just when it still names this
        // extension, so a different extension stored there in the meantime is kept.
        if (Alive(m_AudioSource))
        {
            if (m_AudioSource->m_SpatializerExtension == this)
                m_AudioSource->m_SpatializerExtension = nullptr;
            if (m_AudioSource->m_AmbisonicExtension == this)
                m_AudioSource->m_AmbisonicExtension = nullptr;
        }
    }

    void ListenerExtension::CallSetParameter(PropertyName name, float value)
    {
        static const ManagedMethod* const method = FindManagedMethod(&s_ManagedClass, "SetParameter");
        CallManagedVirtual<void>(this, method, name, value);
    }
    // Listener extensions are not kept in an update list and carry no index. The manager fetches
    // the one listener on each update and calls this directly.
    void ListenerExtension::CallUpdate()
    {
        static const ManagedMethod* const method = FindManagedMethod(&s_ManagedClass, "ExtensionUpdate");
        CallManagedVirtual<void>(this, method);
    }

    System::Type* ExtensionTypeRef::GetExtensionType()
    {
        // Only a successful lookup sticks. A failed one stores null, which reads here as not yet
        // resolved, so the next call searches again and can find a type that has become available
        // since.
        if (m_CachedType != nullptr)
            return m_CachedType;
        const std::string typeName = Utf8(m_Namespace) + "." + Utf8(m_TypeName);
        const std::string assembly = Utf8(m_AssemblyName);
        System::Type* found = nullptr;
        // Without an assembly name the audio module is tried first and the bare name second.
        // Foo.Bar is thus first sought with the module's qualifier appended, and only when that
        // finds nothing as plain Foo.Bar, where GetType's own search rules decide.
        if (assembly.empty())
        {
            const std::string qualified = typeName + ", ZelkoEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
            found = System::TypeOperations::GetType(NewManagedString(qualified.data(), qualified.size()));
            if (found == nullptr)
                found = System::TypeOperations::GetType(NewManagedString(typeName.data(), typeName.size()));
        }
        else
        {
            // A given assembly is the only place searched. Namespace Foo, type Bar and assembly
            // Baz make "Foo.Bar, Baz", and there is no fallback to the bare name if that fails.
            const std::string qualified = typeName + ", " + assembly;
            found = System::TypeOperations::GetType(NewManagedString(qualified.data(), qualified.size()));
        }
        m_CachedType = found;
        return found;
    }

    // ---- settings -----------------------------------------------------------------------------

    AudioSettings::AudioConfigurationChangeHandler* AudioSettings::s_ConfigurationChanged = nullptr;

    ManagedString* AudioSettings::GetSpatializerPluginName() { return static_cast<ManagedString*>(s_SpatializerPluginName()); }
    ManagedString* AudioSettings::GetAmbisonicDecoderPluginName() { return static_cast<ManagedString*>(s_AmbisonicPluginName()); }
    void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
    {
        // A delegate field without subscribers is null, so the event can only be raised after this
        // test.
        if (s_ConfigurationChanged != nullptr)
            s_ConfigurationChanged->Invoke(deviceWasChanged);
    }
    // Nothing else here drives the manager's Update, so extensions are updated, and stopped
    // sources noticed, only as often as this is called.
    void AudioSettings::InvokeOnAudioManagerUpdate() { AudioExtensionManager::Update(); }
    void AudioSettings::InvokeOnAudioSourcePlay(AudioSource* source)
    {
        // Playing a source again is fine: the add call returns the extension it already has, Play
        // runs once more, and tracking ignores an extension that is already listed. The add call
        // also raises for a null source, so the clip below is read only from a non-null one.
        if (SourceExtension* spatializer = AudioExtensionManager::AddSourceSpatializer(source))
            AudioExtensionManager::StartSourceExtension(spatializer);
        StartAmbisonicDecoderFor(source, static_cast<Object*>(s_SourceClip(source)));
    }

    // ---- the extension manager ----------------------------------------------------------------

    SpatializerDefinitionList* AudioExtensionManager::s_ListenerSpatializers = nullptr;
    SpatializerDefinitionList* AudioExtensionManager::s_SourceSpatializers = nullptr;
    AmbisonicDecoderDefinitionList* AudioExtensionManager::s_SourceAmbisonicDecoders = nullptr;
    // Tracked source extensions in no fixed order. The entry at position i has m_UpdateIndex equal
    // to i. TrackSourceExtension and UntrackSourceExtension uphold this, and a change to the list
    // made elsewhere would have to do the same.
    SourceExtensionList* AudioExtensionManager::s_SourcesToUpdate = nullptr;
    // Position in s_SourcesToUpdate where the next round of stop checks begins. It is kept between
    // updates so that the checks travel through the whole list instead of starting at the front
    // each time.
    int32_t AudioExtensionManager::s_NextStopCheck = 0;
    bool AudioExtensionManager::s_BuiltinsRegistered = false;
    // An id of 0 means the name has not been resolved yet. The first forwarding fills it in, and
    // it then stays until the static initializer runs again. The listener has its own id, so the
    // two never overwrite each other.
    PropertyName AudioExtensionManager::s_SourceExtensionNameId{};
    PropertyName AudioExtensionManager::s_ListenerExtensionNameId{};

    namespace
    {
        // The update override of the class the last update's extensions had: extensions are
        // mostly of one class, and a class's override stays what the class record's vtable made it.
        // Forgotten when the runtime initialises the manager again.
        const ManagedClass* s_UpdateClass = nullptr;
        // Valid only for objects whose class is s_UpdateClass. The two are always written as a
        // pair, since a function paired with another class would run the wrong override.
        void (*s_UpdateFunction)(void*) = nullptr;
    }

    // Registered below as the class's static initializer. Until it has run, the list pointers are
    // null, which is why methods that use them call EnsureManagedClassInitialized, directly or
    // through EnsureBuiltinDefinitions, beforehand. A static field added to the manager needs its
    // starting value set here too.
    void AudioExtensionManager::StaticInitialize()
    {
        s_UpdateClass = nullptr;
        s_UpdateFunction = nullptr;
        s_ListenerSpatializers = static_cast<SpatializerDefinitionList*>(AllocateManagedObject(&SpatializerDefinitionList::s_ManagedClass));
        s_SourceSpatializers = static_cast<SpatializerDefinitionList*>(AllocateManagedObject(&SpatializerDefinitionList::s_ManagedClass));
        s_SourceAmbisonicDecoders =
            static_cast<AmbisonicDecoderDefinitionList*>(AllocateManagedObject(&AmbisonicDecoderDefinitionList::s_ManagedClass));
        s_SourcesToUpdate = static_cast<SourceExtensionList*>(AllocateManagedObject(&SourceExtensionList::s_ManagedClass));
        s_NextStopCheck = 0;
        s_BuiltinsRegistered = false;
        s_SourceExtensionNameId = PropertyName{0};
        s_ListenerExtensionNameId = PropertyName{0};
    }

    // Typed as a plain Object because the class of the answer is not checked here. Update does
    // that check before using it as an AudioListener.
    Object* AudioExtensionManager::GetAudioListener() { return static_cast<Object*>(s_GetAudioListener()); }

    void AudioExtensionManager::EnsureBuiltinDefinitions()
    {
        // Has to come before the flag is read: the flag is one of the fields the static
        // initializer resets, and callers count on the lists existing after this call even when
        // the flag is already true.
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (s_BuiltinsRegistered)
            return;
        // No plug-in ships here: the names are read and no definition is added.
        AudioSettings::GetSpatializerPluginName();
        AudioSettings::GetAmbisonicDecoderPluginName();
        // Set last, so if reading either name throws, the flag stays false and the next call tries
        // again.
        s_BuiltinsRegistered = true;
    }

    SourceExtension* AudioExtensionManager::AddSourceSpatializer(AudioSource* source)
    {
        if (source == nullptr)
            RaiseManagedNullReference();
        // Tested before the slot, so a source with spatialization switched off gets null even if a
        // live extension is still attached to it.
        if (!source->get_spatializeInternal())
            return nullptr;
        // The early return also skips the property forwarding, which therefore happens only when
        // an extension is newly attached.
        if (Alive(source->m_SpatializerExtension))
            return source->m_SpatializerExtension;
        EnsureBuiltinDefinitions();
        // Plug-in names are compared by PropertyName id, not by text. The current name is read
        // from the engine for each definition, so a search goes by the plug-in chosen at that
        // moment.
        return AttachFromDefinitions(
            s_SourceSpatializers,
            [](PropertyName id) { return PropertyName::op_Implicit(AudioSettings::GetSpatializerPluginName()).id == id.id; },
            [source](System::Type* type) -> SourceExtension* {
                SourceExtension* extension = source->AttachSpatializerExtension(type);
                if (!Alive(extension))
                    return nullptr;
                // The back link must be set before the properties are forwarded, because
                // ForwardSourceProperties finds the source through it and raises a null reference
                // if it is missing.
                extension->m_AudioSource = source;
                source->m_SpatializerExtension = extension;
                ForwardSourceProperties(extension, TypeName(type));
                return extension;
            });
    }

    // Follows the same path as AddSourceSpatializer with two differences: the source's spatialize
    // setting plays no part, and no stored properties are forwarded. Whether the clip is ambisonic
    // is not tested here either; StartAmbisonicDecoderFor does that before calling.
    SourceExtension* AudioExtensionManager::AddSourceAmbisonicDecoder(AudioSource* source)
    {
        if (source == nullptr)
            RaiseManagedNullReference();
        if (Alive(source->m_AmbisonicExtension))
            return source->m_AmbisonicExtension;
        EnsureBuiltinDefinitions();
        return AttachFromDefinitions(
            s_SourceAmbisonicDecoders,
            [](PropertyName id) { return PropertyName::op_Implicit(AudioSettings::GetAmbisonicDecoderPluginName()).id == id.id; },
            [source](System::Type* type) -> SourceExtension* {
                SourceExtension* extension = source->AttachAmbisonicExtension(type);
                if (!Alive(extension))
                    return nullptr;
                extension->m_AudioSource = source;
                source->m_AmbisonicExtension = extension;
                return extension;
            });
    }

    ListenerExtension* AudioExtensionManager::AddListenerSpatializer(AudioListener* listener)
    {
        if (listener == nullptr)
            RaiseManagedNullReference();
        if (Alive(listener->m_SpatializerExtension))
            return listener->m_SpatializerExtension;
        EnsureBuiltinDefinitions();
        // A listener definition matches if it names either the spatializer or the ambisonic
        // decoder plug-in, since one listener extension can serve both. A source definition is
        // compared with only one of the two names.
        return AttachFromDefinitions(
            s_ListenerSpatializers,
            [](PropertyName id) {
                return PropertyName::op_Implicit(AudioSettings::GetSpatializerPluginName()).id == id.id ||
                       PropertyName::op_Implicit(AudioSettings::GetAmbisonicDecoderPluginName()).id == id.id;
            },
            [listener](System::Type* type) -> ListenerExtension* {
                ListenerExtension* extension = listener->AttachExtension(type);
                if (!Alive(extension))
                    return nullptr;
                // Set ahead of the forwarding for the same reason as on the source side: the
                // listener is reached through this link.
                extension->m_AudioListener = listener;
                listener->m_SpatializerExtension = extension;
                ForwardListenerProperties(extension, TypeName(type));
                return extension;
            });
    }

    void AudioExtensionManager::ForwardSourceProperties(SourceExtension* extension, ManagedString* extensionName)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        // The name is converted only while the id is still 0. Later calls use the stored id and do
        // not look at extensionName.
        if (s_SourceExtensionNameId.id == 0)
            s_SourceExtensionNameId = PropertyName::op_Implicit(extensionName);
        AudioSource* source = extension->m_AudioSource;
        if (source == nullptr)
            RaiseManagedNullReference();
        // Stored properties of all extensions share one index range, so each entry's extension
        // name is checked first. With entries for A, B, A and a stored id for A, entries 0 and 2
        // are passed on and entry 1 is skipped. The count is read again on each turn because
        // SetParameter runs managed code in between.
        for (int32_t i = 0; i < source->GetNumExtensionProperties(); ++i)
            if (source->ReadExtensionName(i).id == s_SourceExtensionNameId.id)
                extension->CallSetParameter(source->ReadExtensionPropertyName(i), source->ReadExtensionPropertyValue(i));
        // Comes after the loop, once the matching values have been handed to the extension;
        // clearing earlier would take away what the loop still has to read.
        source->ClearExtensionProperties(s_SourceExtensionNameId);
    }

    void AudioExtensionManager::ForwardListenerProperties(ListenerExtension* extension, ManagedString* extensionName)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (s_ListenerExtensionNameId.id == 0)
            s_ListenerExtensionNameId = PropertyName::op_Implicit(extensionName);
        AudioListener* listener = extension->m_AudioListener;
        if (listener == nullptr)
            RaiseManagedNullReference();
        for (int32_t i = 0; i < listener->GetNumExtensionProperties(); ++i)
            if (listener->ReadExtensionName(i).id == s_ListenerExtensionNameId.id)
                extension->CallSetParameter(listener->ReadExtensionPropertyName(i), listener->ReadExtensionPropertyValue(i));
        listener->ClearExtensionProperties(s_ListenerExtensionNameId);
    }

    void AudioExtensionManager::StartSourceExtension(SourceExtension* extension)
    {
        // A null or destroyed extension is ignored, so callers may pass on the result of an add
        // call as it is.
        if (!Alive(extension))
            return;
        // Play comes before tracking, so an exception from it keeps an extension that was not yet
        // listed out of the update list.
        extension->CallPlay();
        TrackSourceExtension(extension);
    }

    void AudioExtensionManager::TrackSourceExtension(SourceExtension* extension)
    {
        EnsureBuiltinDefinitions();
        // An index of -1 marks an extension that is not in the list. Anything else means it is
        // already tracked, and adding it twice would update it twice and leave one entry with a
        // wrong index.
        if (extension->m_UpdateIndex != -1)
            return;
        ManagedListAdd<SourceExtension*>(s_SourcesToUpdate, extension);
        // The new entry is at the end, so its index is the new size less one: added to a list of
        // 3, it gets index 3.
        extension->m_UpdateIndex = s_SourcesToUpdate->m_Size - 1;
    }

    void AudioExtensionManager::UntrackSourceExtension(SourceExtension* extension)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        const int32_t index = extension->m_UpdateIndex;
        const int32_t count = s_SourcesToUpdate->m_Size;
        // Covers an extension that was never tracked or was removed before, so untracking twice
        // does no harm.
        if (index < 0 || index >= count)
        {
            extension->m_UpdateIndex = -1;
            return;
        }
        // Removes in constant time by moving the last entry into the gap. With 5 entries and index
        // 1, entry 4 goes to position 1, its index becomes 1, and position 4 is dropped. The order
        // of the list is not preserved.
        const int32_t last = count - 1;
        SourceExtension* moved = ManagedListGet<SourceExtension*>(s_SourcesToUpdate, last);
        s_SourcesToUpdate->m_Items->At<SourceExtension*>(index) = moved;
        moved->m_UpdateIndex = index;
        ManagedListRemoveAt<SourceExtension*>(s_SourcesToUpdate, last);
        // Must follow the write to moved->m_UpdateIndex. When the extension is itself the last
        // entry, moved is the same object, and resetting first would leave it with a valid-looking
        // index.
        extension->m_UpdateIndex = -1;
    }

    void AudioExtensionManager::Update()
    {
        EnsureBuiltinDefinitions();
        // An answer of another class converts to null and is then skipped like a missing listener.
        // The add call runs on every update, but it returns at once while the listener's extension
        // is alive.
        auto* listener = static_cast<AudioListener*>(TypedLookup::ConvertOrNull(GetAudioListener(), &AudioListener::s_ManagedClass));
        if (Alive(listener))
            if (ListenerExtension* extension = AddListenerSpatializer(listener); Alive(extension))
                extension->CallUpdate();

        // Extensions are mostly of one class: the override is looked up once per run of a class,
        // and the run goes on from the last update's.
        static const ManagedMethod* const update = FindManagedMethod(&SourceExtension::s_ManagedClass, "ExtensionUpdate");
        const ManagedClass* resolvedClass = s_UpdateClass;
        void (*resolvedUpdate)(void*) = s_UpdateFunction;
        SourceExtensionList* const list = s_SourcesToUpdate; // set once, by the static initializer
        // Size and items are read through the list on each turn, because ExtensionUpdate runs
        // managed code that can play or detach sources. That may change the count, and growth may
        // replace the items array.
        for (int32_t i = 0; i < list->m_Size; ++i)
        {
            SourceExtension* extension = list->m_Items->At<SourceExtension*>(i);
            if (extension == nullptr)
                RaiseManagedNullReference();
            // Hint measured by bench/AudioExtensionBench.cpp (AudioExtensionUpdate).
            if (extension->klass != resolvedClass) [[unlikely]]
            {
                const ManagedMethod* target = GetManagedVirtualMethod(extension, update);
                // A method without a body cannot be called, so this raises before the cache is
                // written. The cached function is therefore never null for a cached class.
                if (target->function == nullptr)
                    RaiseManagedExceptionByName("System", "MissingMethodException", target->name);
                // Locals and statics change together: the locals serve the rest of this loop, and
                // the statics let the next update start with the class seen last. For classes A,
                // A, B, B the lookup runs at most twice.
                resolvedClass = extension->klass;
                resolvedUpdate = reinterpret_cast<void (*)(void*)>(target->function);
                s_UpdateClass = resolvedClass;
                s_UpdateFunction = resolvedUpdate;
            }
            resolvedUpdate(extension);
        }

        // The list may have shrunk since the cursor was stored, through a detach or during the
        // loop above, so the cursor is brought back into range before it is used as an index.
        if (s_NextStopCheck >= s_SourcesToUpdate->m_Size)
            s_NextStopCheck = 0;
        const int32_t count = s_SourcesToUpdate->m_Size;
        if (count == 0)
            return;
        // Spreads the checks over several updates at a cost of about an eighth of the list each
        // time. With 20 tracked extensions it makes 20 / 8 + 1 = 3 checks, so 7 updates go round
        // once; with fewer than 8 it makes one. The extra one keeps short lists from getting no
        // checks.
        const int32_t checks = count / 8 + 1;
        // The size is tested again on each turn because the body can remove entries and empty the
        // list before all checks are used up.
        for (int32_t n = 0; n < checks && s_SourcesToUpdate->m_Size > 0; ++n)
        {
            SourceExtension* extension = ManagedListGet<SourceExtension*>(s_SourcesToUpdate, s_NextStopCheck);
            AudioSource* source = extension->m_AudioSource;
            // Alive has to come first: the two getters are called on the source, and a destroyed
            // or missing one must not reach them. A source that fails any of the three tests has
            // its extension stopped.
            if (Alive(source) && source->get_enabled() && source->get_isPlaying())
            {
                if (++s_NextStopCheck >= s_SourcesToUpdate->m_Size)
                    s_NextStopCheck = 0;
                continue;
            }
            // The extension leaves the update list but stays in its source's slot. When the source
            // plays again, the add call finds it there, and StartSourceExtension plays and tracks
            // it anew.
            extension->CallStop();
            UntrackSourceExtension(extension);
            // The cursor is not moved on after a removal, because the former last entry now sits
            // at this position and is due for a check. It wraps only when the last position itself
            // was removed: with the cursor at 4 of 5 entries, 4 remain and it returns to 0.
            if (s_NextStopCheck >= s_SourcesToUpdate->m_Size)
                s_NextStopCheck = 0;
        }
    }

    // ---- sample providers ---------------------------------------------------------------------

    namespace Experimental
    {
        namespace Audio
        {
            void AudioSampleProvider::Release()
            {
                // An id of 0 means there is nothing to release, so calling this a second time
                // makes no engine call.
                if (m_ProviderId != 0)
                {
                    s_SetScriptingPtr(m_ProviderId, nullptr);
                    // Cleared only after the engine call has returned. If that call throws, the id
                    // is kept and the finalizer is not suppressed, so finalization can still
                    // release the provider.
                    m_ProviderId = 0;
                }
                SuppressManagedFinalizer(this);
            }

            // The engine forgets the provider on the main thread; the finalizer thread only hands
            // the id over.
            void AudioSampleProvider::Finalize()
            {
                // The id is copied out and zeroed before the hand-over, so the queued work depends
                // on the number alone and not on this object, which may be gone by the time the
                // work runs.
                const uint32_t id = m_ProviderId;
                m_ProviderId = 0;
                if (id != 0)
                    QueueManagedMainThreadWork(&ReleaseProviderQueued, reinterpret_cast<void*>(uintptr_t(id)));
                // Runs whether or not there was an id to release, so the base class's finalizer is
                // not skipped.
                HandleOwningDetail::RunBaseFinalizer(this, &s_ManagedClass);
            }

            void AudioSampleProvider::InvokeSampleFramesAvailable(int32_t sampleFrameCount)
            {
                // No handler means nobody is listening, and the notice is dropped. The count
                // arrives signed and is converted, since the handler takes an unsigned one.
                if (m_SampleFramesAvailable != nullptr)
                    m_SampleFramesAvailable->Invoke(this, uint32_t(sampleFrameCount));
            }
            void AudioSampleProvider::InvokeSampleFramesOverflow(int32_t droppedSampleFrameCount)
            {
                if (m_SampleFramesOverflow != nullptr)
                    m_SampleFramesOverflow->Invoke(this, uint32_t(droppedSampleFrameCount));
            }
        }
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::Experimental::Audio;
using namespace ZelkoEngine::Audio;

// The records from here on describe the classes to the managed runtime. The strings are the
// managed names and can differ from the C++ ones, as AudioSourceExtension does from
// SourceExtension. FindManagedMethod searches by these names, so SetParameter, Play, Stop and
// ExtensionUpdate must stay in step with the Call* methods above. The source link and update index
// are marked as not serialized, because they describe only the current run. The three list records
// share the name List`1 and are told apart by their element class.
ZELKO_BEGIN_MANAGED_CLASS(SourceExtension, AUDIO_MODULE, "ZelkoEngine", "AudioSourceExtension", ScriptableObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_FIELD(m_AudioSource, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_UpdateIndex, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD_NAMED(&SourceExtension::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_METHOD(get_audioSource, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_audioSource, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(GetParameter, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(SetParameter, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Play, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Stop, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(ExtensionUpdate, kManagedMethodPublic)
    ZELKO_METHOD(DetachFromSource, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ListenerExtension, AUDIO_MODULE, "ZelkoEngine", "AudioListenerExtension", ScriptableObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_FIELD(m_AudioListener, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD(get_audioListener, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_audioListener, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(GetParameter, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(SetParameter, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(ExtensionUpdate, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ExtensionTypeRef, AUDIO_MODULE, "ZelkoEngine", "ExtensionTypeRef", ManagedObject)
    ZELKO_FIELD(m_AssemblyName, kManagedFieldPublic)
    ZELKO_FIELD(m_Namespace, kManagedFieldPublic)
    ZELKO_FIELD(m_TypeName, kManagedFieldPublic)
    ZELKO_FIELD(m_CachedType, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD(GetExtensionType, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SpatializerDefinition, AUDIO_MODULE, "ZelkoEngine", "AudioSpatializerExtensionDefinition", ManagedObject)
    ZELKO_FIELD(m_PluginNameId, kManagedFieldPublic)
    ZELKO_FIELD(m_ExtensionType, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AmbisonicDecoderDefinition, AUDIO_MODULE, "ZelkoEngine", "AudioAmbisonicExtensionDefinition", ManagedObject)
    ZELKO_FIELD(m_PluginNameId, kManagedFieldPublic)
    ZELKO_FIELD(m_ExtensionType, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SpatializerDefinitionList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&SpatializerDefinition::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AmbisonicDecoderDefinitionList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&AmbisonicDecoderDefinition::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SourceExtensionList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&SourceExtension::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(AudioSettings::AudioConfigurationChangeHandler, AudioSettings, "AudioConfigurationChangeHandler",
                                 System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioSettings, AUDIO_MODULE, "ZelkoEngine", "AudioSettings", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(AudioSettings::s_ConfigurationChanged, "OnAudioConfigurationChanged", kManagedFieldPrivate)
    ZELKO_METHOD(GetSpatializerPluginName, kManagedMethodPrivate)
    ZELKO_METHOD(GetAmbisonicDecoderPluginName, kManagedMethodPrivate)
    ZELKO_METHOD(InvokeOnAudioConfigurationChanged, kManagedMethodPrivate)
    ZELKO_METHOD(InvokeOnAudioManagerUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(InvokeOnAudioSourcePlay, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioExtensionManager, AUDIO_MODULE, "ZelkoEngine", "AudioExtensionManager", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_ListenerSpatializers, "m_ListenerSpatializers", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_SourceSpatializers, "m_SourceSpatializers", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_SourceAmbisonicDecoders, "m_SourceAmbisonicDecoders", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_SourcesToUpdate, "m_SourceExtensionsToUpdate", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_NextStopCheck, "m_NextStopIndex", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_BuiltinsRegistered, "m_BuiltinDefinitionsRegistered", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_SourceExtensionNameId, "m_SpatializerName", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(AudioExtensionManager::s_ListenerExtensionNameId, "m_SpatializerExtensionName", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&AudioExtensionManager::StaticInitialize)
    ZELKO_METHOD(GetAudioListener, kManagedMethodPrivate)
    ZELKO_METHOD(EnsureBuiltinDefinitions, kManagedMethodPrivate)
    ZELKO_METHOD(AddSourceSpatializer, kManagedMethodPrivate)
    ZELKO_METHOD(AddSourceAmbisonicDecoder, kManagedMethodPrivate)
    ZELKO_METHOD(AddListenerSpatializer, kManagedMethodPrivate)
    ZELKO_METHOD(ForwardSourceProperties, kManagedMethodPrivate)
    ZELKO_METHOD(ForwardListenerProperties, kManagedMethodPrivate)
    ZELKO_METHOD(StartSourceExtension, kManagedMethodPrivate)
    ZELKO_METHOD(TrackSourceExtension, kManagedMethodPrivate)
    ZELKO_METHOD(UntrackSourceExtension, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(AudioSampleProvider::SampleFramesHandler, AudioSampleProvider, "SampleFramesHandler", System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(AudioSampleProvider::ConsumeSampleFramesNativeFunction, AudioSampleProvider,
                                 "ConsumeSampleFramesNativeFunction", System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioSampleProvider, AUDIO_MODULE, "ZelkoEngine.Experimental.Audio", "AudioSampleProvider", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_ProviderId, kManagedFieldPrivate)
    ZELKO_FIELD(m_SampleFramesAvailable, kManagedFieldPrivate)
    ZELKO_FIELD(m_SampleFramesOverflow, kManagedFieldPrivate)
    ZELKO_METHOD(get_id, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_id, kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(Release, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
    ZELKO_METHOD(InvokeSampleFramesAvailable, kManagedMethodPrivate)
    ZELKO_METHOD(InvokeSampleFramesOverflow, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

#define PLAYABLE_KIND(T, NAME)                                                                                        \
    ZELKO_BEGIN_MANAGED_VALUE_TYPE(T, AUDIO_MODULE, "ZelkoEngine.Audio", NAME)                                        \
        ZELKO_PLAYABLE_KIND_MEMBERS()                                                                                 \
    ZELKO_END_MANAGED_CLASS()
PLAYABLE_KIND(AudioClipPlayable, "AudioClipPlayable")
PLAYABLE_KIND(AudioMixerPlayable, "AudioMixerPlayable")
PLAYABLE_KIND(AudioPlayableOutput, "AudioPlayableOutput")
#undef PLAYABLE_KIND
