#pragma once
// The particle tests' systems: each on an object of its own, woken inactive so that it does not
// play on awake, with no emission of its own and a lifetime of 1 unless a test asks; every object
// made is destroyed after the test.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

class ParticleSystemTestObjects : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto id = m_Objects.rbegin(); id != m_Objects.rend(); ++id)
            if (Object* object = Object::IDToPointer(*id))
                DestroyObjectImmediately(object);
    }
    // With another component beside the system when one is named.
    ParticleSystem& Make(const char* name, const char* companion = nullptr)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "ParticleSystem", companion, nullptr);
        m_Objects.push_back(object->GetInstanceID());
        ParticleSystem& system = *object->QueryComponent<ParticleSystem>();
        system.GetSettings().playOnAwake = false;
        system.SetRateOverTime(0.0f);
        system.SetStartLifetime(1.0f);
        object->Activate();
        return system;
    }
    static ParticleSystemManager& Manager() { return *GetParticleSystemManagerPtr(); }

    std::vector<InstanceID> m_Objects;
};

// A recorded call's comma-separated arguments, each without its leading spaces.
inline std::vector<std::string> SplitRecordedArgs(const std::string& args)
{
    std::vector<std::string> parts;
    std::stringstream stream(args);
    std::string part;
    while (std::getline(stream, part, ','))
        parts.push_back(part.substr(part.find_first_not_of(' ')));
    return parts;
}
