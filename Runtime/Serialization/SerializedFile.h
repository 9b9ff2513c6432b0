#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Serialization/BlockStreamReader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class CacheReaderBase;
class Object;
class TypeTree;
struct RTTI;

// An external reference of a serialized file: the referenced file's path and identity.
struct FileIdentifier
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// A script reference as a file stores it: a local file ID and a local ID.
struct LocalScriptReference
{
    int32_t localSerializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;
};

// One type-table entry of an open file.
struct SerializedType
{
    const RTTI* type = nullptr;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    uint8_t stripped = 0;
    uint8_t comparable = 1;
    int16_t scriptTypeIndex = -1;
    TypeTree* tree = nullptr;
    int32_t layoutState = -1;
};

// Types naming former class IDs: a type attribute of kFormerClassIDsAttribute holds an int32 array
// {count, id...}; one of kFormerClassIDAttribute holds a single int32.
extern const RTTI kFormerClassIDsAttribute;
extern const RTTI kFormerClassIDAttribute;

// An open serialized file: its type table, object table (sorted by local ID because files store
// objects in ascending order), script types and external references, and the reader of its
// bytes. Parsed once by the opening thread; afterwards fixed except for externals the persistent
// manager appends (records never move). Object reads run one at a time, on the main thread or the
// loading thread; the reference count is atomic.
class SerializedFile
{
public:
    enum OpenResult
    {
        kOpened = 0,
        kInvalid = -1,
        kNewerVersion = 1,
        kTooLarge = 2
    };
    static constexpr int32_t kNewestVersion = 17;
    static constexpr int32_t kTargetPlatform = 9;

    struct ObjectInfo
    {
        int64_t localID;
        uint32_t byteStart;
        uint32_t byteSize;
        int32_t typeIndex;
    };

    explicit SerializedFile(MemLabelId label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // resourceImages: three owned images or nulls (taken over whatever the result).
    OpenResult Open(const core::string& path, ResourceImageGroup resourceImages, uint64_t blockSize, bool prefetch,
                    uint32_t flags, uint32_t startOffset, int64_t sizeLimit);
    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    // False when the object's bytes could not be read whole: a block of the file failed to load,
    // the read left the object's byte range, or it consumed another size than stored. Each is
    // logged; the object then holds zeros or defaults where its bytes were missing.
    bool ReadObject(int64_t localID, int readMode, bool isPersistent, TypeTree** outTypeTree, bool* outReadTolerantly, Object& object);
    static void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
    static void ReportReadSizeMismatch(const RTTI* type, uint64_t expected, uint64_t read, Object& object);

    bool HasObject(int64_t localID) const { return FindObject(localID) != nullptr; }
    const RTTI* GetTypeOfObject(int64_t localID) const;
    void GetAllLocalIDs(dynamic_array<int64_t>& out) const;
    int64_t GetHighestLocalID() const;
    bool GetObjectInfo(int64_t localID, const RTTI** outType, LocalScriptReference* outScript, MemLabelId* outLabel) const;
    const FileIdentifier& AddExternal(const FileIdentifier& identifier);

    size_t GetExternalCount() const { return m_Externals.size(); }
    const FileIdentifier& GetExternal(size_t i) const { return m_Externals[i]; }
    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<ObjectInfo>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalScriptReference>& GetScriptTypes() const { return m_ScriptTypes; }
    bool IsSwapped() const { return m_Swap != 0; }
    bool HasTypeTrees() const { return m_TypeTreesStored != 0; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    int32_t GetFormatVersion() const { return m_Version; }
    uint32_t GetFlags() const { return m_Flags; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    static const RTTI* FindTypeByClassID(int32_t classID);

    // Destroyed through Release only (public for the labelled delete).
    ~SerializedFile();

private:
    struct MetadataCursor;
    OpenResult ReadHeader();
    // Logs which field or rule a damaged file breaks ("The serialized file \"<path>\" is damaged:
    // <rule>.") and answers false.
    bool Refuse(const char* rule) const;
    bool ParseMetadata(MetadataCursor& c, uint64_t dataEnd, uint32_t dataOffset);
    bool ReadType(MetadataCursor& c, SerializedType& type, int32_t& storedClassID);
    bool ExtractScriptReference(const SerializedType& type, const ObjectInfo& object, LocalScriptReference& out);
    int32_t FindOrCreateType(const RTTI* type, uint8_t stripped, int16_t scriptTypeIndex, int32_t index);
    void PostProcess();
    const ObjectInfo* FindObject(int64_t localID) const;

    dynamic_array<SerializedType> m_Types;
    MemLabelId m_Label;
    uint32_t m_StartOffset;
    uint64_t m_ReadableSize;
    dynamic_array<ObjectInfo> m_Objects;
    uint8_t m_Swap;
    uint32_t m_Flags;
    uint8_t m_TypeTreesStored;
    int32_t m_TargetPlatform;
    int32_t m_Version;
    dynamic_array<LocalScriptReference> m_ScriptTypes;
    std::deque<FileIdentifier, StlAllocator<FileIdentifier, kMemSerializationId> > m_Externals;
    core::string m_Path;
    CacheReaderBase* m_Reader;
    ResourceImageGroup m_ResourceImages;
    std::atomic<int32_t> m_RefCount;
};

void BuildClassIDRemap();
void ClearClassIDRemap();
int32_t RemapClassID(int32_t classID);
