#pragma once
// The fixture of the game-service tests: a preferences store in a folder of the test's own, the
// progress cipher's data settings, game objects made by name (destroyed afterwards), the active
// scene's name and a frame pump on a virtual clock.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Tests/SilentAudioScope.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Game/Gameplay/Tables/SaveCipher.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ServicesTestSupport
{
inline ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}

inline std::string Utf8(ManagedString* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string("<null>");
}

// The cipher settings the data builder writes into the game's boot options.
inline constexpr char kPassPhrase[] = "RollOnThroughSevenWorlds";
inline constexpr char kVector[] = "TiltBallProgress";

class ServicesTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // The game's sources play real channels on the silent output.
        m_Audio = std::make_unique<SilentAudioScope>(Root());
        m_PreviousTags = GetManagerFromTable(kTagManagerSlot);
        m_Tags = CreateObject<TagManager>();
        m_Tags->Reset();
        // The game's user tags, from tag 20 on as the data builder numbers them.
        size_t count = 0;
        const GameNameEntry* names = GetGameNameTable(count);
        int tag = 20;
        for (size_t i = 0; i < count; ++i)
            if (names[i].kind == kGameNameTag)
                m_Tags->RegisterTag(tag++, core::string(names[i].text));
        SetManagerInTable(kTagManagerSlot, m_Tags);
        OpenStore();
        GetBootConfigData().Set("progress-cipher-pass-phrase", kPassPhrase);
        GetBootConfigData().Set("progress-cipher-vector", kVector);
        // As the save manager sets it from the data on its first use of the cipher, for tests
        // that encipher a record themselves before any save or load.
        SaveCipher::SetInitialisationVector(NewManagedString(kVector, std::strlen(kVector)));
        // The game's scripts always run in an active scene.
        if (GetSceneManager().GetActiveScene() == nullptr)
            m_CreatedScene = GetSceneManager().CreateSceneAndSetActive();
        m_PreviousScenePath = GetSceneManager().GetActiveScene()->GetPath();
    }

    void TearDown() override
    {
        // The tween kit's fade overlay, which a level exit's fade and the camera rig make, is the
        // kit's one for the process: it goes with the test that made it.
        if (ZelkoEngine::Object::op_Implicit(Tween::s_FadeOverlay))
            ZelkoEngine::Object::DestroyNow(Tween::s_FadeOverlay);
        Tween::s_FadeOverlay = nullptr;
        // By instance ID: the managed object of one a test destroyed may be collected by now.
        for (InstanceID id : m_Objects)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObjectImmediately(object);
        if (ZelkoScene* scene = GetSceneManager().GetActiveScene())
            scene->SetPaths(m_PreviousScenePath, scene->GetSharedAssetsPath(), scene->GetBuildIndex());
        if (m_CreatedScene != nullptr)
            GetSceneManager().DestroyScene();
        SetStandardPreferences(nullptr);
        m_Store.reset();
        SetManagerInTable(kTagManagerSlot, m_PreviousTags);
        DeleteObject(m_Tags);
        m_Audio.reset();
    }

    // A clip whose plays are real channels (a second of silence); it goes with the test.
    ZelkoEngine::AudioClip* NewPlayableClip()
    {
        return static_cast<ZelkoEngine::AudioClip*>(GetOrCreateScriptingWrapper(m_Audio->MakeClip()));
    }

    // The clips of the source's one-shots that still play, in play order.
    static std::vector<int32_t> LiveOneShotClips(ZelkoEngine::AudioSource* source)
    {
        std::vector<int32_t> clips;
        for (const ::AudioSource::LiveOneShot& shot : static_cast<::AudioSource*>(source->GetNativePointer())->GetLiveOneShots())
            clips.push_back(shot.clip);
        return clips;
    }

    // A store over the test's file, read again from the file (as a second run reads it).
    void OpenStore()
    {
        SetStandardPreferences(nullptr);
        m_Store = std::make_unique<PreferencesStore>(core::string(PathOf("preferences.txt").c_str()));
        SetStandardPreferences(m_Store.get());
    }

    // The text stored under the key, "<absent>" when there is none.
    std::string Stored(const std::string& key)
    {
        core::string text;
        return m_Store->GetString(core::string(key.c_str()), text) ? std::string(text.c_str()) : std::string("<absent>");
    }

    void StoreDirectly(const std::string& key, const std::string& text)
    {
        ASSERT_TRUE(m_Store->SetString(core::string(key.c_str()), core::string(text.c_str())));
    }

    ZelkoEngine::GameObject* Make(const char* name, const char* tag = nullptr)
    {
        ZelkoEngine::GameObject* object = ZelkoEngine::GameObject::New(Text(name));
        if (tag != nullptr)
            object->set_tag(Text(tag));
        m_Objects.push_back(static_cast<::Object*>(object->GetNativePointer())->GetInstanceID());
        return object;
    }

    static void Destroy(ZelkoEngine::GameObject* object)
    {
        if (ZelkoEngine::Object::op_Implicit(object))
            DestroyObjectImmediately(static_cast<::Object*>(object->GetNativePointer()));
    }

    static void SetSceneName(const char* name)
    {
        ZelkoScene* scene = GetSceneManager().GetActiveScene();
        ASSERT_NE(scene, nullptr);
        scene->SetPaths(core::string("Assets/Scenes/") + name + ".scene", scene->GetSharedAssetsPath(), scene->GetBuildIndex());
    }

    void Frame(int count = 1) { m_Time.RunScriptFrames(count, 0.25); }

    TagManager* m_Tags = nullptr;
    GameManager* m_PreviousTags = nullptr;
    std::unique_ptr<PreferencesStore> m_Store;
    std::unique_ptr<SilentAudioScope> m_Audio;
    std::vector<InstanceID> m_Objects;
    core::string m_PreviousScenePath;
    ZelkoScene* m_CreatedScene = nullptr;
    VirtualClockTimeManager m_Time;
};
}
