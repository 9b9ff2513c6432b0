/*
 * Keeps the enabled lights in one linked list and turns transform changes into batched light
 * refreshes. Adding a light links it at the end, sets its transform's interest bit for the
 * registered change system and then tells the listeners; removing undoes this in the same order.
 * ProcessTransformChanges later asks the dispatcher for the transforms that changed and finds each
 * light through its game object. The manager and the system handle are file-wide state, so
 * RegisterTransformChangeSystem has to run before Get returns a manager.
 */
#include "Runtime/Camera/LightManager.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
LightManager* s_LightManager = nullptr;
TransformChangeSystemHandle s_TransformSystem = -1;

constexpr uint32_t kTranslationRotationScale =
    (1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation) | (1u << kTransformChangeScale);

// Does nothing without a dispatcher, an owner with a transform or a registered system, so lights
// can still be listed when moves are not tracked.
void SetTransformInterest(Light& light, bool on)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    GameObject* owner = light.GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    if (dispatch == nullptr || transform == nullptr || s_TransformSystem < 0)
        return;
    TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, s_TransformSystem, on);
}
}

LightManager::LightManager() : m_Listeners(kMemDynamicArray)
{
}

LightManager::~LightManager()
{
    // Unlinks directly instead of through RemoveLight, so listeners hear nothing while the manager
    // is being destroyed.
    while (!m_Lights.IsEmpty())
        m_Lights.First()->RemoveFromList();
}

void LightManager::RegisterTransformChangeSystem()
{
    if (s_LightManager != nullptr)
        return;
    s_LightManager = ZELKO_NEW(LightManager, kMemRenderer)();
    // Without a dispatcher the handle stays -1: the manager still lists lights, but
    // ProcessTransformChanges returns at once.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        s_TransformSystem = dispatch->RegisterSystem("LightManager::kSystemTRS", kTranslationRotationScale);
}

void LightManager::Cleanup()
{
    if (s_LightManager == nullptr)
        return;
    ZELKO_DELETE(s_LightManager, kMemRenderer);
    s_LightManager = nullptr;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_TransformSystem >= 0)
        dispatch->UnregisterSystem(s_TransformSystem);
    s_TransformSystem = -1;
}

LightManager* LightManager::Get()
{
    return s_LightManager;
}

int32_t LightManager::GetTransformChangeSystem()
{
    return s_TransformSystem;
}

void LightManager::AddLight(Light& light)
{
    light.RemoveFromList();
    m_Lights.PushBack(light);
    SetTransformInterest(light, true);
    // The loop walks the listener array itself, so a listener must not add or remove listeners
    // from its callback.
    for (LightManagerListener* listener : m_Listeners)
        listener->OnLightAdded(light);
}

void LightManager::RemoveLight(Light& light)
{
    // Unlinked first, so a listener that walks the list in OnLightRemoved no longer meets this
    // light.
    light.RemoveFromList();
    SetTransformInterest(light, false);
    for (LightManagerListener* listener : m_Listeners)
        listener->OnLightRemoved(light);
}

// Walks the whole list on each call, so the cost grows with the number of lights.
int32_t LightManager::GetLightCount()
{
    int32_t count = 0;
    for (ListElement* e = m_Lights.First(); e != m_Lights.GetHead(); e = e->GetNext())
        ++count;
    return count;
}

// The cast is unchecked: pass only elements that are lights, never the list's head, which marks
// the end of a walk.
Light& LightManager::LightOf(ListElement& element)
{
    return static_cast<Light&>(element);
}

void LightManager::ProcessTransformChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || s_TransformSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(s_TransformSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* owner = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        // The light may have been removed since its transform moved: nothing to refresh then.
        Light* light = owner != nullptr ? owner->QueryComponent<Light>() : nullptr;
        if (light != nullptr)
            light->ApplyTransformChange();
    }
}

void LightManager::AddListener(LightManagerListener& listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), &listener) == m_Listeners.end())
        m_Listeners.push_back(&listener);
}

void LightManager::RemoveListener(LightManagerListener& listener)
{
    auto found = std::find(m_Listeners.begin(), m_Listeners.end(), &listener);
    if (found != m_Listeners.end())
        m_Listeners.erase(found);
}

void LightManager::NotifyLightChanged(Light& light)
{
    for (LightManagerListener* listener : m_Listeners)
        listener->OnLightChanged(light);
}
