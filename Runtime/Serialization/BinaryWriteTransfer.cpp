/*
 * Writes strings, references, raw bytes and streaming info in the layout the binary reader
 * expects.
 */
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/ObjectReferenceForms.h"
#include "Runtime/Serialization/StreamingInfo.h"

void BinaryWriteTransfer::TransferString(const core::string& data)
{
    // Only the length marks the end, with no terminating zero and no padding here: "abc" takes 4 +
    // 3 = 7 bytes, and callers align when needed.
    m_Cache.WriteValue(int32_t(data.size()));
    m_Cache.WriteBlocks(data.c_str(), data.size());
}

void BinaryWriteTransfer::TransferObjectReference(int32_t instanceID)
{
    const LocalSerializedObjectIdentifier identifier = StoredFormOfReference(instanceID, m_Flags);
    m_Cache.WriteValue(identifier.localSerializedFileIndex);
    m_Cache.WriteValue(identifier.localIdentifierInFile);
}

void BinaryWriteTransfer::TransferTypelessBytes(int32_t size, const void* src)
{
    if (size > 0)
        m_Cache.WriteBlocks(src, uint64_t(size));
    Align();
}

void BinaryWriteTransfer::TransferStreamingInfo(StreamingInfo& info)
{
    m_Cache.WriteValue(info.offset);
    m_Cache.WriteValue(info.size);
    TransferString(info.path);
    Align();
}
