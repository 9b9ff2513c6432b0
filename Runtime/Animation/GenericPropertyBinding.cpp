#include "Runtime/Animation/GenericPropertyBinding.h"
#include <cstring>
#include "Runtime/Utilities/CRC32.h"

uint32_t ComputePropertyNameHash(const char* propertyName)
{
    return ComputeCRC32(propertyName, strlen(propertyName));
}

GenericPropertyBinding::GenericPropertyBinding() : m_Entries(kMemAnimation)
{
}

void GenericPropertyBinding::Register(const char* propertyName, const RTTI& type, Getter getter, Setter setter, int32_t kind)
{
    m_Entries.push_back(Entry{ComputePropertyNameHash(propertyName), &type, getter, setter, kind});
}

float GenericPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    if (bound.target == nullptr || bound.index < 0 || size_t(bound.index) >= m_Entries.size())
        return 0.0f;
    return m_Entries[bound.index].getter(*bound.target);
}

void GenericPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    if (bound.target == nullptr || bound.index < 0 || size_t(bound.index) >= m_Entries.size())
        return;
    m_Entries[bound.index].setter(*bound.target, value);
}

int32_t GenericPropertyBinding::FindProperty(uint32_t nameHash) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].nameHash == nameHash)
            return int32_t(i);
    return -1;
}
