/*
 * Carries scene queries and loads from scripts to the engine through internal calls, and carries
 * the engine's scene notifications back to script delegates. Both LoadScene overloads end in
 * LoadSceneAsyncNameIndexInternal, the one method here that calls the engine's loader. In the
 * other direction, each Internal_ method reads its static delegate slot and invokes the delegate
 * only when one is set.
 */
#include "ScriptingAPI/CoreModule/SceneManagementApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace SceneManagement
    {
        namespace
        {
            ManagedInternalCall<ManagedObject*(int32_t)> s_GetName("ZelkoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
            // The trailing & in the signature marks a by-reference Scene, so the native side takes
            // a pointer and writes the result through it.
            ManagedInternalCall<void(Scene*)> s_GetActiveScene(
                "ZelkoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(ZelkoEngine.SceneManagement.Scene&)");
            // The two managed booleans travel as int32_t, so the caller converts them to 1 or 0.
            ManagedInternalCall<ManagedObject*(ManagedObject*, int32_t, int32_t, int32_t)> s_LoadSceneAsync(
                "ZelkoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,"
                "System.Boolean)");
        }

        ManagedString* Scene::get_name() const { return static_cast<ManagedString*>(s_GetName(m_Handle)); }

        // The class test comes before the unboxing, so null or a box of another type gives false
        // instead of having its bytes read as a handle. Two scenes are equal when their handles
        // match; nothing else is compared.
        bool Scene::Equals(ManagedObject* other) const
        {
            return other != nullptr && other->klass == &Scene::s_ManagedClass &&
                   static_cast<const Scene*>(UnboxManagedObject(other))->m_Handle == m_Handle;
        }

        System::Delegate* SceneManager::s_SceneLoaded = nullptr;
        System::Delegate* SceneManager::s_SceneUnloaded = nullptr;
        System::Delegate* SceneManager::s_ActiveSceneChanged = nullptr;

        Scene SceneManager::GetActiveScene()
        {
            // Starts from handle 0 so the result is defined even if the call writes nothing.
            Scene scene{0};
            s_GetActiveScene(&scene);
            return scene;
        }

        void SceneManager::LoadScene(ManagedString* sceneName, LoadSceneMode mode)
        {
            // The load goes by name, with -1 in place of a build index. Any mode other than
            // Additive, even a value outside the enum, loads as Single. The returned operation is
            // dropped, so callers of LoadScene can't track progress.
            LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, true);
        }

        void SceneManager::LoadScene(ManagedString* sceneName) { LoadScene(sceneName, LoadSceneMode::Single); }

        AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(ManagedString* sceneName, int32_t sceneBuildIndex,
                                                                      bool isAdditive, bool mustCompleteNextFrame)
        {
            return static_cast<AsyncOperation*>(
                s_LoadSceneAsync(sceneName, sceneBuildIndex, isAdditive ? 1 : 0, mustCompleteNextFrame ? 1 : 0));
        }

        void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
        {
            // The slot is read once into a local, so the null test and the call use the same
            // delegate.
            if (System::Delegate* handler = s_SceneLoaded)
                System::InvokeManagedDelegate<void>(handler, scene, mode);
        }

        void SceneManager::Internal_SceneUnloaded(Scene scene)
        {
            if (System::Delegate* handler = s_SceneUnloaded)
                System::InvokeManagedDelegate<void>(handler, scene);
        }

        void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
        {
            if (System::Delegate* handler = s_ActiveSceneChanged)
                System::InvokeManagedDelegate<void>(handler, previousActiveScene, newActiveScene);
        }
    }
}

using namespace ZelkoEngine::SceneManagement;

// The casts in the class table below pick one LoadScene overload each, because the bare name would
// be ambiguous.
ZELKO_BEGIN_MANAGED_ENUM(LoadSceneMode, CORE_MODULE, "ZelkoEngine.SceneManagement", "LoadSceneMode")
    ZELKO_ENUM_VALUE("Single", LoadSceneMode::Single)
    ZELKO_ENUM_VALUE("Additive", LoadSceneMode::Additive)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SceneManager, CORE_MODULE, "ZelkoEngine.SceneManagement", "SceneManager", ManagedObject)
    ZELKO_STATIC_FIELD(SceneManager::s_SceneLoaded, "sceneLoaded", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SceneManager::s_SceneUnloaded, "sceneUnloaded", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(SceneManager::s_ActiveSceneChanged, "activeSceneChanged", kManagedFieldPrivate)
    ZELKO_METHOD(GetActiveScene, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedString*, LoadSceneMode)>(&Self::LoadScene), "LoadScene", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (*)(ManagedString*)>(&Self::LoadScene), "LoadScene", kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAsyncNameIndexInternal, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_SceneLoaded, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_SceneUnloaded, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_ActiveSceneChanged, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
