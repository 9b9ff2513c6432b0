#pragma once
// The one list of enabled lights, in the order they were enabled (a light enabled again moves to
// the end), and the transform-change system through which lights learn lazily that they moved:
// moving a light only marks its transform; the next ProcessTransformChanges (the render
// preparation before cameras render, or a light asked to be up to date) refreshes every moved
// light in one batch. Listeners hear of lights added, removed and changed. Made by
// RenderSettings::InitializeClass and freed by its cleanup. Main thread only.
#include <cstdint>
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"

class Light;

// Told of every light the manager lists, unlists or that changes; registered by other systems.
class LightManagerListener
{
public:
    virtual ~LightManagerListener() {}
    virtual void OnLightAdded(Light& light) = 0;
    virtual void OnLightRemoved(Light& light) = 0;
    virtual void OnLightChanged(Light& light) = 0;
};

class LightManager
{
public:
    // Creates the manager and registers "LightManager::kSystemTRS" for translation, rotation and
    // scale changes. Does nothing when the manager exists.
    static void RegisterTransformChangeSystem();
    // Frees the manager and unregisters the system; lights still listed are unlinked.
    static void Cleanup();
    // The manager, or null outside start-up and cleanup.
    static LightManager* Get();
    // The id of the transform-change system, -1 without the manager.
    static int32_t GetTransformChangeSystem();

    // Links the light at the end of the list (moving it when listed) and marks its transform
    // interesting to the system.
    void AddLight(Light& light);
    void RemoveLight(Light& light);

    // The enabled lights in their order; walk it with LightOf.
    List& GetLights() { return m_Lights; }
    int32_t GetLightCount();
    static Light& LightOf(ListElement& element);

    // Refreshes the matrices and derived values of every light whose transform changed since the
    // last call. A changed transform whose game object no longer has a light is skipped.
    void ProcessTransformChanges();

    void AddListener(LightManagerListener& listener);
    void RemoveListener(LightManagerListener& listener);
    void NotifyLightChanged(Light& light);

    // Made and freed by RegisterTransformChangeSystem and Cleanup only.
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

private:

    List m_Lights;
    dynamic_array<LightManagerListener*> m_Listeners;
};
