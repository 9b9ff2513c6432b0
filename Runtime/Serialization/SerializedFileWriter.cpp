/*
 * Collects types, objects, script types and externals, then lays them out as one file image in the
 * chosen format version. Build first turns object positions into stored 32-bit starts, then has
 * BuildMetadata write the tables through MetadataSink, and places header, metadata and data once
 * the metadata's size is known. The header's numbers are big-endian whatever bigEndian says, which
 * rules the metadata alone. Building is const, so the same writer can build again after more parts
 * are added.
 */
#include "Runtime/Serialization/SerializedFileWriter.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Four 32-bit numbers, then four bytes of which version 9 and later use the first as the byte
// order flag.
const uint32_t kWrittenHeaderSize = 20;
const uint64_t kObjectAlignment = 8;
const uint64_t kDataAlignment = 16;

// Appends integers in the file's byte order.
struct MetadataSink
{
    dynamic_array<uint8_t>& out;
    bool swap;

    template<class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        // Reversal yields big-endian bytes on a little-endian host: 0x01020304 lies there as 04 03
        // 02 01 and goes out as 01 02 03 04. One-byte values pass through, since the loop then
        // runs zero times.
        if (swap)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
            {
                uint8_t t = bytes[i];
                bytes[i] = bytes[sizeof(T) - 1 - i];
                bytes[sizeof(T) - 1 - i] = t;
            }
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }
    void PutText(const core::string& text)
    {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(text.c_str());
        // The extra byte is the terminating zero. No length is stored, so it alone marks the
        // text's end.
        out.insert(out.end(), s, s + text.size() + 1);
    }
    void PutID(const uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
            Put(words[i]);
    }
    void AlignFromStart()
    {
        // Counts from the start of the metadata. The version 14+ callers have it at file offset
        // 20, a multiple of 4, so the position is aligned in the file too.
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
};

void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    // With alignment 8, 13 becomes 20 / 8 * 8 = 16, while 16 stays 16.
    return (value + alignment - 1) / alignment * alignment;
}
}

SerializedFileWriter::SerializedFileWriter()
    : engineVersion(GetEngineVersion()), m_Types(kMemSerialization), m_Objects(kMemSerialization),
      m_ScriptTypes(kMemSerialization), m_Externals(kMemSerialization), m_Data(kMemSerialization)
{
}

int32_t SerializedFileWriter::AddType(const Type& type)
{
    // Equal types are not merged. The returned index is what AddObject takes as typeIndex; it is
    // checked when building, not when the object is added.
    m_Types.push_back(type);
    return int32_t(m_Types.size() - 1);
}

void SerializedFileWriter::AddObject(int64_t localID, int32_t typeIndex, const void* data, size_t size, int32_t classID16,
                                     int32_t scriptTypeIndex, int32_t stripped)
{
    // After a first object of 5 bytes the next one starts at 8, and bytes 5 to 7 are zero. The
    // recorded size stays 5, without the gap.
    const uint64_t start = AlignUp(m_Data.size(), kObjectAlignment);
    m_Data.resize_initialized(start, 0);
    m_Data.insert(m_Data.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    m_Objects.push_back(ObjectEntry{localID, typeIndex, classID16, scriptTypeIndex, stripped, start, size});
}

void SerializedFileWriter::AddScriptType(int32_t fileIndex, int64_t localID)
{
    m_ScriptTypes.push_back(ScriptType{fileIndex, localID});
}

void SerializedFileWriter::AddExternal(const External& external)
{
    m_Externals.push_back(external);
}

bool SerializedFileWriter::BuildMetadata(dynamic_array<uint8_t>& meta, const dynamic_array<uint32_t>& starts) const
{
    const int32_t v = version;
    // The sink holds a reference to meta, so the type trees, which write to meta directly, land in
    // sequence with its own output.
    MetadataSink m{meta, bigEndian};
    if (v >= 7)
        m.PutText(engineVersion);
    if (v >= 8)
        m.Put(targetPlatform);
    if (v >= 13)
        m.Put(uint8_t(typeTreesStored ? 1 : 0));
    // Before version 13 no flag can tell a reader that trees are absent, so they are written even
    // with typeTreesStored off, and each type must have one.
    const bool trees = v < 13 || typeTreesStored;

    m.Put(int32_t(m_Types.size()));
    for (const Type& t : m_Types)
    {
        m.Put(t.classID);
        if (v >= 16)
            m.Put(t.stripped);
        if (v >= 17)
            m.Put(t.scriptTypeIndex);
        if (v >= 13)
        {
            // Decides just whether a script ID follows; the class ID itself went out unchanged
            // above. In version 15 a class ID of -5 counts as -1 and gets one, in version 16 it
            // does not.
            const int32_t classID = v < 16 && t.classID < 0 ? -1 : t.classID;
            if (classID == -1 || classID == 114 || (v >= 17 && t.scriptTypeIndex >= 0))
                m.PutID(t.scriptID);
            m.PutID(t.typeHash);
        }
        if (trees)
        {
            ZELKO_FAIL_IF(t.tree == nullptr, false, "A type without a tree can't be stored in a file that stores type trees");
            t.tree->Write(meta, v, bigEndian);
        }
    }
    if (v >= 7 && v <= 13)
        m.Put(int32_t(0));

    m.Put(int32_t(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const ObjectEntry& o = m_Objects[i];
        ZELKO_FAIL_IF(o.typeIndex < 0 || size_t(o.typeIndex) >= m_Types.size(), false, "An object names a type the file does not have");
        const Type& t = m_Types[o.typeIndex];
        if (v >= 14)
        {
            // A version 15 entry takes 8 + 12 + 2 + 2 + 1 = 25 bytes, so three zeros precede the
            // next ID. Version 17 entries take 20 and need none.
            m.AlignFromStart();
            m.Put(o.localID);
        }
        else
        {
            // The ID must survive the trip through 32 bits: 0x100000000 would come back as 0 and
            // is refused, while -1 passes.
            ZELKO_FAIL_IF(o.localID != int64_t(int32_t(o.localID)), false, "Local IDs over 32 bits need format version 14 or later");
            m.Put(int32_t(o.localID));
        }
        // Runs parallel to m_Objects, as Build fills one start per object in the same order.
        m.Put(starts[i]);
        m.Put(uint32_t(o.size));
        m.Put(v >= 16 ? o.typeIndex : t.classID);
        if (v <= 15)
            m.Put(int16_t(o.classID16 != -1 ? o.classID16 : (t.classID < 0 ? 114 : t.classID)));
        if (v <= 10)
            m.Put(int16_t(0));
        if (v >= 11 && v <= 16)
            m.Put(int16_t(o.scriptTypeIndex != -1 ? o.scriptTypeIndex : t.scriptTypeIndex));
        if (v == 15 || v == 16)
            m.Put(uint8_t(o.stripped != -1 ? o.stripped : t.stripped));
    }

    if (v >= 11)
    {
        m.Put(int32_t(m_ScriptTypes.size()));
        for (const ScriptType& s : m_ScriptTypes)
        {
            m.Put(s.fileIndex);
            if (v >= 14)
            {
                m.AlignFromStart();
                m.Put(s.localID);
            }
            else
                m.Put(int32_t(s.localID));
        }
    }

    m.Put(int32_t(m_Externals.size()));
    for (const External& e : m_Externals)
    {
        if (v >= 6)
            m.PutText(e.dropped);
        if (v >= 5)
        {
            m.PutID(e.guid);
            m.Put(e.type);
        }
        m.PutText(e.path);
    }
    if (v >= 5)
        m.PutText(userInformation);
    return true;
}

bool SerializedFileWriter::Build(dynamic_array<uint8_t>& out) const
{
    ZELKO_FAIL_IF(version < 2 || version > 17, false, "Serialized files are written in format versions 2 to 17");
    // Before version 9 the data offset is 0: byte starts count from the file start, the data
    // follows the header and the metadata block closes the file.
    const uint64_t dataBase = version >= 9 ? 0 : kWrittenHeaderSize;
    dynamic_array<uint32_t> starts(kMemTempAlloc);
    for (const ObjectEntry& o : m_Objects)
    {
        ZELKO_FAIL_IF(dataBase + o.dataStart + o.size > 0xffffffffu, false, "Serialized file data over 4 GiB can't be stored");
        starts.push_back(uint32_t(dataBase + o.dataStart));
    }
    dynamic_array<uint8_t> meta(kMemTempAlloc);
    // The header has no byte order flag in these versions, so it leads the metadata and counts in
    // its size.
    if (version < 9)
        meta.push_back(bigEndian ? 1 : 0);
    if (!BuildMetadata(meta, starts))
        return false;

    uint64_t dataOffset;
    uint64_t fileSize;
    if (version >= 9)
    {
        // With 100 bytes of metadata, 20 + 100 = 120 is rounded up to 128.
        dataOffset = AlignUp(kWrittenHeaderSize + meta.size(), kDataAlignment);
        fileSize = dataOffset + m_Data.size();
    }
    else
    {
        dataOffset = kWrittenHeaderSize;
        fileSize = kWrittenHeaderSize + m_Data.size() + meta.size();
    }
    // Keeps the 32-bit casts in the header below lossless.
    ZELKO_FAIL_IF(fileSize > 0xfffffffeu, false, "Serialized file over 4 GiB can't be stored");

    // Cleared only after the last check, so a failed build leaves the caller's array as it was.
    out.clear();
    // The zero fill also supplies the header's spare bytes and the gap between metadata and data.
    out.resize_initialized(size_t(fileSize), 0);
    PutBigEndian(&out[0], uint32_t(meta.size()));
    PutBigEndian(&out[4], uint32_t(fileSize));
    PutBigEndian(&out[8], uint32_t(version));
    PutBigEndian(&out[12], version >= 9 ? uint32_t(dataOffset) : 0u);
    if (version >= 9)
    {
        out[16] = bigEndian ? 1 : 0;
        memcpy(&out[kWrittenHeaderSize], meta.data(), meta.size());
    }
    else
        memcpy(&out[size_t(fileSize - meta.size())], meta.data(), meta.size());
    // Without data the offset can equal the image's size from version 9 on, and indexing there
    // would leave the array.
    if (!m_Data.empty())
        memcpy(&out[size_t(dataOffset)], m_Data.data(), m_Data.size());
    return true;
}

bool SerializedFileWriter::WriteToFile(const core::string& path) const
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    // Building comes before opening, because "wb" empties an existing file at once.
    if (!Build(image))
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    ZELKO_FAIL_IF(file == nullptr, false, "Could not open %s for writing", path.c_str());
    const bool written = fwrite(image.data(), 1, image.size(), file) == image.size();
    // Closing can be what flushes buffered bytes to disk, so its result counts as much as that of
    // fwrite.
    const bool closed = fclose(file) == 0;
    ZELKO_FAIL_IF(!written || !closed, false, "Could not write %s", path.c_str());
    return true;
}
