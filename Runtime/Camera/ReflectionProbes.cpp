#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;
}

void ReflectionProbes::InitializeClass()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = ZELKO_NEW(ReflectionProbes, kMemRenderer)();
}

void ReflectionProbes::CleanupClass()
{
    if (s_ReflectionProbes != nullptr)
        ZELKO_DELETE(s_ReflectionProbes, kMemRenderer);
}

ReflectionProbes* ReflectionProbes::Get()
{
    return s_ReflectionProbes;
}

void ReflectionProbes::Update()
{
}

void ReflectionProbes::SetDefaultReflection(int32_t cubemapInstanceID, float intensity)
{
    if (s_ReflectionProbes == nullptr)
        return;
    s_ReflectionProbes->m_DefaultReflection = cubemapInstanceID;
    s_ReflectionProbes->m_DefaultReflectionIntensity = intensity;
}
