#include "Runtime/ParticleSystem/ParticleSystem.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Transform/Transform.h"

RTTI ParticleSystem::s_TypeRecord;

namespace
{
template<class Action>
void ForSystems(Transform& transform, bool withChildren, const Action& action)
{
    if (GameObject* owner = transform.GetGameObjectPtr())
        if (ParticleSystem* system = owner->QueryComponent<ParticleSystem>())
            action(*system);
    if (!withChildren)
        return;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        ForSystems(transform.GetChild(i), true, action);
}

void SetClamped(float& field, float value, float low, float high)
{
    if (std::isfinite(value))
        field = std::clamp(value, low, high);
}
}

void ParticleSystem::Play()
{
    m_Playing = true;
    ++m_PlayCount;
}

void ParticleSystem::Stop(int32_t stopBehavior)
{
    m_Playing = false;
    m_LastStopBehavior = stopBehavior;
    ++m_StopCount;
}

void ParticleSystem::PlayWithChildren(Transform& transform, bool withChildren)
{
    ForSystems(transform, withChildren, [](ParticleSystem& system) { system.Play(); });
}

void ParticleSystem::StopWithChildren(Transform& transform, bool withChildren, int32_t stopBehavior)
{
    ForSystems(transform, withChildren, [stopBehavior](ParticleSystem& system) { system.Stop(stopBehavior); });
}

void ParticleSystem::SetStartSpeedMultiplier(float value)
{
    SetClamped(m_StartSpeedMultiplier, value, -100000.0f, 100000.0f);
}

void ParticleSystem::SetStartSizeMultiplier(float value)
{
    SetClamped(m_StartSizeMultiplier, value, 0.0f, 100000.0f);
}

void ParticleSystem::RegisterClass()
{
    RegisterObjectClassOf<ParticleSystem>("ParticleSystem", "", "ParticleSystem", 198, kClassFlagSealed);
}
