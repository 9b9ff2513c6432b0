/*
 * Reads the length-prefixed and reference forms that the field transfers pass on to it, in the
 * order the binary writer stores them. Stored lengths are checked against the stream before they
 * are used.
 */
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/ObjectReferenceForms.h"
#include "Runtime/Serialization/StreamingInfo.h"

void BinaryReadTransfer::TransferString(core::string& data)
{
    int32_t length = 0;
    m_Cache.ReadValue(length);
    if (!m_Cache.CheckStoredCount(length, 1))
        return;
    data.resize(size_t(length));
    if (length != 0)
        ReadDirect(data.MutableData(), uint64_t(length));
}

void BinaryReadTransfer::TransferObjectReference(int32_t& instanceID)
{
    LocalSerializedObjectIdentifier identifier;
    m_Cache.ReadValue(identifier.localSerializedFileIndex);
    m_Cache.ReadValue(identifier.localIdentifierInFile);
    instanceID = InstanceIDOfStoredReference(identifier, m_Flags);
}

void BinaryReadTransfer::TransferTypelessSize(int32_t& size, const char*, uint32_t)
{
    m_Cache.ReadValue(size);
    // A size of 0 makes a following byte transfer read nothing.
    if (!m_Cache.CheckStoredCount(size, 1))
        size = 0;
}

void BinaryReadTransfer::TransferTypelessBytes(int32_t size, void* dst)
{
    if (size > 0)
    {
        // Without a destination the bytes are skipped, so the stream position ends up the same.
        if (dst != nullptr)
            ReadDirect(dst, uint64_t(size));
        else
            m_Cache.Skip(uint64_t(size));
    }
    Align();
}

void BinaryReadTransfer::TransferStreamingInfo(StreamingInfo& info)
{
    m_Cache.ReadValue(info.offset);
    m_Cache.ReadValue(info.size);
    TransferString(info.path);
    Align();
}
