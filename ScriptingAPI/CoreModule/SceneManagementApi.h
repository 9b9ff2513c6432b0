#pragma once
// The script side of scene loading: the active scene, loads by name and the managed ends of the
// engine's scene notifications. The scenes themselves belong to the engine's scene manager; the
// three event slots stay null unless a script subscribes. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    namespace SceneManagement
    {
        enum class LoadSceneMode : int32_t
        {
            Single = 0,
            Additive = 1
        };

        struct SceneManager : ManagedObject
        {
            // (scene, mode), (scene) and (previous, next) callbacks of the event system.
            static System::Delegate* s_SceneLoaded;
            static System::Delegate* s_SceneUnloaded;
            static System::Delegate* s_ActiveSceneChanged;

            static Scene GetActiveScene();
            // Synchronous: the load completes within the next frame; additive only for mode 1.
            static void LoadScene(ManagedString* sceneName, LoadSceneMode mode);
            static void LoadScene(ManagedString* sceneName);
            static AsyncOperation* LoadSceneAsyncNameIndexInternal(ManagedString* sceneName, int32_t sceneBuildIndex,
                                                                   bool isAdditive, bool mustCompleteNextFrame);
            static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
            static void Internal_SceneUnloaded(Scene scene);
            static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
            ZELKO_MANAGED_CLASS();
        };
    }
}
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::SceneManagement::LoadSceneMode);
