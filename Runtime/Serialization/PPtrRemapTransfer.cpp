/*
 * Hands each reference's ID to the functor with the meta flags gathered from its enclosing fields.
 */
#include "Runtime/Serialization/PPtrRemapTransfer.h"

PPtrRemapTransfer::PPtrRemapTransfer(uint32_t flags, bool writeBack)
    : m_Flags(flags), m_UserData(nullptr), m_Functor(nullptr), m_MetaFlagStack(kMemTempAlloc), m_CurrentMetaFlags(0),
      m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void PPtrRemapTransfer::PushMetaFlag(uint32_t metaFlags)
{
    // Flags add up inward: 4 pushed inside 1 gives 5, and the pop restores 1.
    m_CurrentMetaFlags = metaFlags | m_MetaFlagStack.back();
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void PPtrRemapTransfer::PopMetaFlag()
{
    // An extra pop leaves the bottom 0, so back() still has an entry.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

void PPtrRemapTransfer::TransferObjectReference(int32_t& instanceID, uint32_t metaFlags)
{
    if (metaFlags != 0)
        PushMetaFlag(metaFlags);
    // The functor is called even without write back; with none set the ID stays.
    const int32_t remapped = m_Functor != nullptr ? m_Functor->RemapID(instanceID, m_CurrentMetaFlags) : instanceID;
    if (m_WriteBack)
        instanceID = remapped;
    if (metaFlags != 0)
        PopMetaFlag();
}
