#pragma once
// The audio module's settings, sample providers, typed playables and the framework of audio
// extensions that spatializer and ambisonic-decoder plug-ins attach to sources and listeners.
// Extensions are made only from registered definitions, and none is registered, so the framework
// stays idle; the engine still calls its entry points on every source start and audio update.
// AudioExtensionManager and the engine-called members run on the main thread; the sample
// provider's callbacks on the thread that queues frames (attached for the call).
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

namespace ZelkoEngine
{
    // A plug-in's per-source state; every virtual operation is a no-op here.
    struct SourceExtension : ScriptableObject
    {
        AudioSource* m_AudioSource;
        int32_t m_UpdateIndex; // position in the manager's update list, -1 when not listed

        void Ctor()
        {
            m_UpdateIndex = -1;
            ScriptableObject::Ctor();
        }
        AudioSource* get_audioSource() { return m_AudioSource; }
        void set_audioSource(AudioSource* value) { m_AudioSource = value; }
        float GetParameter(PropertyName) { return 0.0f; }
        void SetParameter(PropertyName, float) {}
        void Play() {}
        void Stop() {}
        void ExtensionUpdate() {}
        void DetachFromSource();
        // Dispatch through the class record, so a plug-in's overrides run.
        void CallSetParameter(PropertyName name, float value);
        void CallPlay();
        void CallStop();
        void CallUpdate();
        ZELKO_MANAGED_CLASS();
    };

    struct ListenerExtension : ScriptableObject
    {
        AudioListener* m_AudioListener;

        AudioListener* get_audioListener() { return m_AudioListener; }
        void set_audioListener(AudioListener* value) { m_AudioListener = value; }
        float GetParameter(PropertyName) { return 0.0f; }
        void SetParameter(PropertyName, float) {}
        void ExtensionUpdate() {}
        void CallSetParameter(PropertyName name, float value);
        void CallUpdate();
        ZELKO_MANAGED_CLASS();
    };

    // A type named by assembly, namespace and name, resolved once.
    struct ExtensionTypeRef : ManagedObject
    {
        ManagedString* m_AssemblyName;
        ManagedString* m_Namespace;
        ManagedString* m_TypeName;
        System::Type* m_CachedType;

        System::Type* GetExtensionType();
        ZELKO_MANAGED_CLASS();
    };

    struct SpatializerDefinition : ManagedObject
    {
        PropertyName m_PluginNameId;
        ExtensionTypeRef* m_ExtensionType;
        ZELKO_MANAGED_CLASS();
    };
    struct AmbisonicDecoderDefinition : ManagedObject
    {
        PropertyName m_PluginNameId;
        ExtensionTypeRef* m_ExtensionType;
        ZELKO_MANAGED_CLASS();
    };

    struct SpatializerDefinitionList : ManagedList<SpatializerDefinition*>
    {
        ZELKO_MANAGED_CLASS();
    };
    struct AmbisonicDecoderDefinitionList : ManagedList<AmbisonicDecoderDefinition*>
    {
        ZELKO_MANAGED_CLASS();
    };
    struct SourceExtensionList : ManagedList<SourceExtension*>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct AudioSettings : ManagedObject
    {
        struct AudioConfigurationChangeHandler : System::MulticastDelegate
        {
            void Invoke(bool deviceWasChanged) { System::InvokeManagedDelegate<void>(this, deviceWasChanged); }
            ZELKO_MANAGED_CLASS();
        };
        static AudioConfigurationChangeHandler* s_ConfigurationChanged;

        static ManagedString* GetSpatializerPluginName();
        static ManagedString* GetAmbisonicDecoderPluginName();
        // Engine-called.
        static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
        static void InvokeOnAudioManagerUpdate();
        static void InvokeOnAudioSourcePlay(AudioSource* source);
        ZELKO_MANAGED_CLASS();
    };

    // Starts, updates and stop-checks the source extensions. Update walks every started
    // extension but checks at most count / 8 + 1 of them for stopping, continuing in list order
    // from where the previous update stopped; untracking moves the last entry into the gap.
    struct AudioExtensionManager : ManagedObject
    {
        static SpatializerDefinitionList* s_ListenerSpatializers;
        static SpatializerDefinitionList* s_SourceSpatializers;
        static AmbisonicDecoderDefinitionList* s_SourceAmbisonicDecoders;
        static SourceExtensionList* s_SourcesToUpdate;
        static int32_t s_NextStopCheck;
        static bool s_BuiltinsRegistered;
        static PropertyName s_SourceExtensionNameId;
        static PropertyName s_ListenerExtensionNameId;

        static void StaticInitialize();
        static Object* GetAudioListener();
        static void EnsureBuiltinDefinitions();
        static SourceExtension* AddSourceSpatializer(AudioSource* source);
        static SourceExtension* AddSourceAmbisonicDecoder(AudioSource* source);
        static ListenerExtension* AddListenerSpatializer(AudioListener* listener);
        static void ForwardSourceProperties(SourceExtension* extension, ManagedString* extensionName);
        static void ForwardListenerProperties(ListenerExtension* extension, ManagedString* extensionName);
        static void StartSourceExtension(SourceExtension* extension);
        static void TrackSourceExtension(SourceExtension* extension);
        static void UntrackSourceExtension(SourceExtension* extension);
        static void Update();
        ZELKO_MANAGED_CLASS();
    };

    namespace Experimental
    {
        namespace Audio
        {
            // Frames queued by the engine for script code; holds its provider id until Release.
            struct AudioSampleProvider : ManagedObject
            {
                // (provider, frame count).
                struct SampleFramesHandler : System::MulticastDelegate
                {
                    void Invoke(AudioSampleProvider* provider, uint32_t sampleFrameCount)
                    {
                        System::InvokeManagedDelegate<void>(this, provider, sampleFrameCount);
                    }
                    ZELKO_MANAGED_CLASS();
                };
                // (provider id, frames, frame count) -> frames consumed.
                struct ConsumeSampleFramesNativeFunction : System::MulticastDelegate
                {
                    uint32_t Invoke(uint32_t providerId, void* interleavedSampleFrames, uint32_t sampleFrameCount)
                    {
                        return System::InvokeManagedDelegate<uint32_t>(this, providerId, interleavedSampleFrames, sampleFrameCount);
                    }
                    ZELKO_MANAGED_CLASS();
                };

                uint32_t m_ProviderId;
                SampleFramesHandler* m_SampleFramesAvailable;
                SampleFramesHandler* m_SampleFramesOverflow;

                uint32_t get_id() { return m_ProviderId; }
                void set_id(uint32_t value) { m_ProviderId = value; }
                void Release();
                void Finalize();
                void InvokeSampleFramesAvailable(int32_t sampleFrameCount);
                void InvokeSampleFramesOverflow(int32_t droppedSampleFrameCount);
                ZELKO_MANAGED_CLASS();
            };
        }
    }

    namespace Audio
    {
        struct AudioClipPlayable : Playables::PlayableKind<AudioClipPlayable>
        {
            ZELKO_MANAGED_CLASS();
        };
        struct AudioMixerPlayable : Playables::PlayableKind<AudioMixerPlayable>
        {
            ZELKO_MANAGED_CLASS();
        };
        struct AudioPlayableOutput : Playables::PlayableOutputKind<AudioPlayableOutput>
        {
            ZELKO_MANAGED_CLASS();
        };
    }
}
