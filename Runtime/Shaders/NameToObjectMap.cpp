/*
 * Keeps two views of one registry: a stored map from shader to name, and a name index derived from
 * it. Add feeds both, while a read or a reference remap replaces the stored map and then rebuilds
 * the index. Find uses the index alone, so code that edits the stored map directly must call
 * RebuildNameIndex before the next lookup.
 */
#include "Runtime/Shaders/NameToObjectMap.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Every hide flag of the hidden, unsaved engine objects: such a duplicate is chosen only alone.
constexpr uint32_t kHiddenDuplicateFlags = 61;

Shader* ResolveShader(const PPtr<Shader>& reference)
{
    return dynamic_pptr_cast<Shader>(Object::IDToPointer(reference.GetInstanceID()));
}
}

void NameToObjectMap::Add(PPtr<Shader> shader, const core::string& name)
{
    // The index grows only for a new shader; otherwise a second Add under another name would leave
    // an index entry that the stored map does not back.
    if (m_ObjectToName.emplace(shader, name).second)
        m_NameToObject.emplace(name, shader);
}

void NameToObjectMap::Clear()
{
    m_ObjectToName.clear();
    m_NameToObject.clear();
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    // Shaders are visited by rising instance ID and a multimap keeps equal keys in insertion
    // order, so a rebuild can reorder duplicates that Add had listed in call order.
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

Shader* NameToObjectMap::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    Shader* found = nullptr;
    const auto range = m_NameToObject.equal_range(core::string(name));
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = ResolveShader(it->second);
        if (shader == nullptr)
            continue;
        // Flags 61 & 61 give 61, so that shader cannot displace an earlier find; flags 60 give 60
        // and do.
        if (found == nullptr || (shader->GetHideFlags() & kHiddenDuplicateFlags) != kHiddenDuplicateFlags)
            found = shader;
    }
    return found;
}

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        // Keys cannot change in place: the remapped map is made anew.
        ObjectToName remapped;
        for (const auto& [shader, name] : m_ObjectToName)
        {
            PPtr<Shader> reference = shader;
            transfer.Transfer(reference, "first");
            // If two references remap to the same instance ID, the name met first stays and the
            // other is dropped.
            remapped.emplace(reference, name);
        }
        m_ObjectToName.swap(remapped);
        RebuildNameIndex();
    }
    else
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        if constexpr (TransferFunction::kIsReading)
            RebuildNameIndex();
    }
}

template void NameToObjectMap::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void NameToObjectMap::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void NameToObjectMap::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void NameToObjectMap::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void NameToObjectMap::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);
