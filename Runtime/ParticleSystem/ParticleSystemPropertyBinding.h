#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class IParticleSystemModulePropertyBindings;

// What an animatable particle property holds.
enum ParticlePropertyValueType : int32_t
{
    kParticlePropertyBool = 0,
    kParticlePropertyFloat = 1
};

// The key of a property path: the CRC-32 of its bytes without the terminating zero.
uint32_t ParticlePropertyKey(const char* name);

// The table of every animatable particle property: the bindings classes append their names at
// start-up, one entry each, and the animation side looks them up by key. Built once on the main
// thread, read-only afterwards.
class ParticleSystemPropertyBinding
{
public:
    struct Entry
    {
        uint32_t key;
        IParticleSystemModulePropertyBindings* bindings;
        ParticlePropertyValueType valueType;
        uint64_t index;
    };

    explicit ParticleSystemPropertyBinding(MemLabelId label) : m_Entries(label) {}

    void AddProperty(uint32_t key, IParticleSystemModulePropertyBindings* bindings, ParticlePropertyValueType valueType, uint64_t index)
    {
        m_Entries.push_back(Entry{key, bindings, valueType, index});
    }
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }

private:
    dynamic_array<Entry> m_Entries;
};
