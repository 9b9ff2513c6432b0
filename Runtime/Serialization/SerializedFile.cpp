/*
 * Opens a serialized file and reads single objects from it by local ID. Open creates the reader,
 * ReadHeader checks the header and loads the metadata block, ParseMetadata turns the block into
 * tables of types, objects, scripts and externals, and PostProcess moves objects of renumbered
 * classes to other types. After that, FindObject leads from a local ID to an ObjectInfo, whose
 * typeIndex selects the SerializedType that decides how ReadObject reads the bytes. The class ID
 * remap is shared by all files and has to be built before a file is opened to have an effect on
 * it.
 */
#include "Runtime/Serialization/SerializedFile.h"
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptBehaviourHooks.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/TextFormatting.h"

// These two serve as tags: BuildClassIDRemap compares an attribute's type pointer with their
// addresses and doesn't look at their contents.
const RTTI kFormerClassIDsAttribute;
const RTTI kFormerClassIDAttribute;

namespace
{
// Four big-endian words fill the first sixteen bytes; from version 9 the byte at offset 16 is the
// byte-order flag.
const uint32_t kHeaderSize = 20;
const int32_t kMonoBehaviourClassID = 114;
const int32_t kBuiltinScriptClassID = 218;
// ReadType marks this class as having a different layout at once, so ReadObject makes no
// comparison for it and goes through the stored type tree when there is one.
const int32_t kAlwaysDiffersClassID = 2089858483;

typedef std::map<int32_t, int32_t, std::less<int32_t>, StlAllocator<std::pair<const int32_t, int32_t>, kMemSerializationId> > ClassIDMap;
// Null until BuildClassIDRemap has run; RemapClassID then returns a non-negative ID unchanged. No
// lock guards it here.
ClassIDMap* s_ClassIDRemap = nullptr;

// Header words are big-endian whatever order the metadata uses. Building them byte by byte gives
// the same value on every host: 00 00 01 02 is 258.
uint32_t FromBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

template<class T>
T Swapped(T v)
{
    // The value is reversed in a byte array, which works for any plain type and any size:
    // 0x00000102 becomes 0x02010000.
    uint8_t b[sizeof(T)];
    memcpy(b, &v, sizeof(T));
    std::reverse(b, b + sizeof(T));
    memcpy(&v, b, sizeof(T));
    return v;
}

bool IsBuiltinDefaultResources(const FileIdentifier& f)
{
    if (f.pathName == "library/zelko default resources")
        return true;
    // Either test is enough. Files before version 5 store no GUID for their externals, so there
    // the path has to identify the file.
    return f.guid[0] == 0 && f.guid[1] == 0 && f.guid[2] == 14 && f.guid[3] == 0 && f.type == 0;
}

// The full class name of a behaviour's script for a read report. The script is looked up among
// the objects in memory (under the registry lock) and among those the loading thread has read,
// never loaded: the report is made while a file is being read. Empty when it is not found.
core::string ScriptNameForReport(const Object& behaviour)
{
    const ScriptBehaviourHooks& hooks = GetScriptBehaviourHooks();
    const InstanceID id = hooks.scriptOf(behaviour);
    if (id == 0)
        return core::string();
    // The lock covers only the lookup and is released before the persistent manager is asked.
    LockObjectRegistry();
    Object* object = Object::FindObjectInMemory(id);
    UnlockObjectRegistry();
    if (object == nullptr && IsPersistentManagerCreated())
        object = GetPersistentManager().FindObjectReadByLoadingThread(id);
    Object* script = AsScript(object);
    return script != nullptr ? hooks.scriptFullClassName(*script) : core::string();
}
}

// Every read is checked against the block end; a failed read marks the cursor failed for good.
struct SerializedFile::MetadataCursor
{
    // Stays fixed as the origin for alignment, while at moves towards end, which is one past the
    // last metadata byte.
    const uint8_t* begin;
    const uint8_t* at;
    const uint8_t* end;
    bool swap;

    // A failed read changes neither v nor the position, and only the result tells of it, so the
    // caller has to stop at the first false.
    template<class T>
    bool Read(T& v)
    {
        if (end - at < ptrdiff_t(sizeof(T)))
            return false;
        // Fields can start at any byte offset, so the value is copied out rather than read through
        // a cast pointer.
        memcpy(&v, at, sizeof(T));
        at += sizeof(T);
        if (swap)
            v = Swapped(v);
        return true;
    }
    bool ReadID(uint32_t words[4])
    {
        for (int i = 0; i < 4; ++i)
            if (!Read(words[i]))
                return false;
        return true;
    }
    // The text is not copied: it points into the metadata block and is valid only while that block
    // exists. The position moves past the terminating NUL, and a text without one before the end
    // fails.
    bool ReadText(const char*& text)
    {
        const void* nul = memchr(at, 0, size_t(end - at));
        if (nul == nullptr)
            return false;
        text = reinterpret_cast<const char*>(at);
        at = static_cast<const uint8_t*>(nul) + 1;
        return true;
    }
    bool Skip(size_t n)
    {
        if (size_t(end - at) < n)
            return false;
        at += n;
        return true;
    }
    // Alignment counts from the start of the metadata. At offset 5 it skips 3 bytes; at offset 8
    // the outer remainder turns 4 into 0, so nothing is skipped.
    bool AlignFromStart() { return Skip(size_t((4 - (at - begin) % 4) % 4)); }
};

// The count starts at 1 for the creator, who gives that reference up with Release. The platform
// stays at -2 for files before version 8, which don't store one.
SerializedFile::SerializedFile(MemLabelId label)
    : m_Types(label), m_Label(label), m_StartOffset(0), m_ReadableSize(0), m_Objects(label), m_Swap(0), m_Flags(0),
      m_TypeTreesStored(0), m_TargetPlatform(-2), m_Version(0), m_ScriptTypes(label), m_Reader(nullptr), m_RefCount(1)
{
}

SerializedFile::~SerializedFile()
{
    if (m_Reader != nullptr)
        ZELKO_DELETE(m_Reader, m_Label);
    // The images handed to Open belong to this file from then on and are deleted with it.
    for (int i = 0; i < 3; ++i)
    {
        ResourceImage* image = m_ResourceImages.resourceImages[i];
        if (image != nullptr)
            ZELKO_DELETE(image, kMemFile);
    }
    // Every type owns its tree. That is why FindOrCreateType clones a tree instead of sharing the
    // pointer, which would be deleted twice here.
    for (SerializedType& t : m_Types)
        if (t.tree != nullptr)
            ZELKO_DELETE(t.tree, kMemTypeTree);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (m_RefCount.fetch_sub(1) == 1)
        ZelkoDeleteObject(this, kMemSerialization);
}

// A class ID of -1 stands for no class and gives null. An ID without a registered type gets an
// unregistered one, so that the table entry still carries its class ID.
const RTTI* SerializedFile::FindTypeByClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    if (const RTTI* type = FindTypeByPersistentTypeID(classID))
        return type;
    return GetOrCreateUnregisteredType(classID);
}

// The file may be embedded in a larger one at startOffset. sizeLimit is the end of the readable
// range counted from the start of the physical file, not from startOffset; -1 means the physical
// length.
SerializedFile::OpenResult SerializedFile::Open(const core::string& path, ResourceImageGroup resourceImages, uint64_t blockSize,
                                                bool prefetch, uint32_t flags, uint32_t startOffset, int64_t sizeLimit)
{
    m_StartOffset = startOffset;
    m_Path = path;
    m_ResourceImages = resourceImages;
    m_Reader = ZELKO_NEW(FileCacherRead, m_Label)(m_Label, path, blockSize, prefetch);
    const uint64_t length = m_Reader->GetFileLength();
    // Object positions are kept in 32 bits, so a length of 4294967295 still passes and 4294967296
    // is refused.
    ZELKO_FAIL_IF(length >= (uint64_t(1) << 32), kTooLarge,
                  "Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s (%llu bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
                  FormatBytes(int64_t(length)).c_str(), (unsigned long long)length, path.c_str(), FormatBytes(int64_t(0xffffffffu)).c_str(),
                  0xffffffffull);
    m_ReadableSize = sizeLimit == -1 ? length : uint64_t(sizeLimit);
    m_Flags = flags | kTransferPlayerFile;
    // This holds only until ReadHeader replaces it with the byte-order flag found in the file.
    m_Swap = (flags & kTransferSwapBytes) ? 1 : 0;
    return ReadHeader();
}

SerializedFile::OpenResult SerializedFile::ReadHeader()
{
    if (m_ReadableSize < kHeaderSize || uint64_t(m_StartOffset) + kHeaderSize > m_ReadableSize)
        return kInvalid;
    uint8_t header[kHeaderSize];
    if (!ReadCacheRange(*m_Reader, header, m_StartOffset, kHeaderSize))
        return kInvalid;
    const uint32_t metadataSize = FromBigEndian(header);
    const uint32_t fileSize = FromBigEndian(header + 4);
    const uint32_t version = FromBigEndian(header + 8);
    uint32_t dataOffset = FromBigEndian(header + 12);
    if (metadataSize == 0xffffffffu || version == 1)
        return kInvalid;
    // A newer version has its own result, so the caller can tell it from damage.
    if (version > uint32_t(kNewestVersion))
        return kNewerVersion;
    m_Version = int32_t(version);

    // All sums in 64 bits: a damaged header can't wrap past the readable size.
    const uint64_t fileEnd = uint64_t(m_StartOffset) + fileSize;
    uint8_t endianness;
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint64_t dataEnd;
    // From version 9 the metadata follows the header and the object data starts at dataOffset. In
    // older files the metadata block ends the file and the byte-order flag is the block's first
    // byte.
    if (version >= 9)
    {
        if (dataOffset > fileSize || fileEnd > m_ReadableSize || fileSize == 0 || fileSize == 0xffffffffu)
            return kInvalid;
        if (kHeaderSize + uint64_t(metadataSize) > fileSize)
            return kInvalid;
        endianness = header[16];
        metadataStart = uint64_t(m_StartOffset) + kHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        // Refusing a size of zero also keeps the subtraction of the flag byte below from wrapping.
        if (metadataSize == 0 || metadataSize > fileSize || fileEnd > m_ReadableSize)
            return kInvalid;
        // With a start offset of 0, a file size of 1000 and a metadata size of 200, the flag is at
        // 800, the metadata takes the 199 bytes from 801, and object data has to end by 800.
        const uint64_t blockStart = uint64_t(m_StartOffset) + fileSize - metadataSize;
        if (!ReadCacheRange(*m_Reader, &endianness, blockStart, 1))
            return kInvalid;
        metadataStart = blockStart + 1;
        metadataLength = metadataSize - 1;
        // Object positions in these versions already count from the start of the file, so the
        // header's fourth word is ignored.
        dataOffset = 0;
        dataEnd = uint64_t(fileSize) - metadataSize;
    }
    if (endianness > 1)
        return kInvalid;
    m_Swap = endianness;
    // A size limit may reach past the physical file; a metadata block there could not be read
    // and is not worth an allocation of its claimed size.
    if (metadataStart + metadataLength > m_Reader->GetFileLength())
        return kInvalid;

    uint8_t* metadata = static_cast<uint8_t*>(ZELKO_MALLOC(kMemSerialization, size_t(metadataLength) + 1));
    bool parsed = ReadCacheRange(*m_Reader, metadata, metadataStart, metadataLength);
    if (parsed)
    {
        MetadataCursor cursor{metadata, metadata, metadata + metadataLength, m_Swap != 0};
        parsed = ParseMetadata(cursor, dataEnd, dataOffset);
    }
    // Freed whether or not parsing succeeded; text pointers obtained from ReadText end here.
    ZELKO_FREE(kMemSerialization, metadata);
    if (!parsed)
        return kInvalid;
    // This has to wait for the whole metadata, because it looks up scripts and externals, and
    // externals are stored after the objects.
    PostProcess();
    return kOpened;
}

// The result is always false, so a parser can log the reason and fail in one return statement.
bool SerializedFile::Refuse(const char* rule) const
{
    ErrorString(Format("The serialized file \"%s\" is damaged: %s.", m_Path.c_str(), rule).c_str());
    return false;
}

bool SerializedFile::ReadType(MetadataCursor& c, SerializedType& type, int32_t& storedClassID)
{
    const int32_t v = m_Version;
    int32_t classID = 0;
    if (!c.Read(classID))
        return Refuse("a type's class ID runs past the metadata");
    // The raw ID is returned as well because older objects name their type by it. Before version
    // 16 the IDs -1 and -2 both become "no class" below, yet they have to stay two different keys
    // in the lookup.
    storedClassID = classID;
    if (v >= 16)
    {
        if (!c.Read(type.stripped))
            return Refuse("a type's stripped flag runs past the metadata");
    }
    else if (classID < 0)
        classID = -1;
    type.type = FindTypeByClassID(classID);
    if (v >= 17 && !c.Read(type.scriptTypeIndex))
        return Refuse("a type's script type index runs past the metadata");
    if (v >= 13)
    {
        // The script ID is stored only for these entries. The condition has to match the stored
        // form exactly: reading or missing these 16 bytes by mistake would shift everything after
        // them.
        if (classID == -1 || classID == kMonoBehaviourClassID || type.scriptTypeIndex >= 0)
        {
            if (!c.ReadID(type.scriptID))
                return Refuse("a type's script ID runs past the metadata");
        }
        else if (classID == kAlwaysDiffersClassID)
            type.layoutState = 1;
        if (!c.ReadID(type.typeHash))
            return Refuse("a type's hash runs past the metadata");
    }
    if (m_TypeTreesStored)
    {
        TypeTree* tree = ZELKO_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        // The type takes over the tree only after a complete read; until then the tree has no
        // other owner and is deleted here on failure.
        if (!tree->Read(c.at, c.end, v, m_Swap != 0))
        {
            ZELKO_DELETE(tree, kMemTypeTree);
            return Refuse(Format("the type tree of class %d cannot be read", classID).c_str());
        }
        type.tree = tree;
    }
    return true;
}

// Returns the index of a type with this class, stripped flag and script index, adding one if
// needed. index names the type whose hash and tree a new entry inherits, or is negative for none.
// Adding can move m_Types, so references into it must not be used after a call.
int32_t SerializedFile::FindOrCreateType(const RTTI* type, uint8_t stripped, int16_t scriptTypeIndex, int32_t index)
{
    const int32_t classID = type != nullptr ? type->persistentTypeID : -1;
    auto classOf = [](const SerializedType& t) { return t.type != nullptr ? t.type->persistentTypeID : -1; };
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& t = m_Types[i];
        // The last condition rules out reuse when the type at index has another class. The
        // object's bytes still follow that type's layout, which an existing entry of the new class
        // need not share, so a new entry inheriting it is made.
        if (classOf(t) == classID && t.stripped == stripped && t.scriptTypeIndex == scriptTypeIndex &&
            (index < 0 || classOf(m_Types[index]) == classID))
            return int32_t(i);
    }
    SerializedType created;
    created.type = type;
    created.stripped = stripped;
    created.scriptTypeIndex = scriptTypeIndex;
    if (index >= 0)
    {
        const SerializedType& from = m_Types[index];
        const bool hasHash = from.typeHash[0] | from.typeHash[1] | from.typeHash[2] | from.typeHash[3];
        if (hasHash)
        {
            memcpy(created.typeHash, from.typeHash, sizeof(created.typeHash));
            // A deep copy, since the destructor deletes the tree of every type separately.
            if (from.tree != nullptr)
                created.tree = ZELKO_NEW(TypeTree, kMemTypeTree)(*from.tree);
        }
    }
    m_Types.push_back(created);
    return int32_t(m_Types.size() - 1);
}

bool SerializedFile::ExtractScriptReference(const SerializedType& type, const ObjectInfo& object, LocalScriptReference& out)
{
    if (type.tree == nullptr)
        return false;
    // The offset of m_Script is found by adding up the stored sizes of the fields before it. With
    // fields of 12 bytes and then 1 byte with the align flag, it goes 12, 13, then 16.
    uint64_t offset = 0;
    for (TypeTreeCursor c = type.tree->Root().FirstChild(); c; c = c.NextSibling())
    {
        const TypeTreeNode& n = c.GetNode();
        if (strcmp(c.Name(), "m_Script") == 0)
        {
            int32_t words[2];
            // byteStart has to include the data offset already, which ParseMetadata sees to before
            // calling. The tree gives the position only; the two words are swapped here because
            // they are read raw.
            if (!ReadCacheRange(*m_Reader, words, uint64_t(m_StartOffset) + object.byteStart + offset, 8))
                return false;
            out.localSerializedFileIndex = m_Swap ? Swapped(words[0]) : words[0];
            out.localIdentifierInFile = m_Swap ? Swapped(words[1]) : words[1];
            return true;
        }
        // A size of -1 means the field has no fixed size, so the offset of what follows can't be
        // worked out from the tree alone.
        if (n.m_ByteSize == -1)
            return false;
        offset += uint32_t(n.m_ByteSize);
        if (n.m_MetaFlag & kMetaAlignBytes)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

// Reads the sections strictly in stored order, with the version deciding which fields exist. A
// field read for the wrong version would shift all later ones. On failure the tables may be partly
// filled, so the file can't be used after a false.
bool SerializedFile::ParseMetadata(MetadataCursor& c, uint64_t dataEnd, uint32_t dataOffset)
{
    const int32_t v = m_Version;
    const char* engineVersion = "";
    if (v >= 7 && !c.ReadText(engineVersion))
        return Refuse("the engine version has no end");
    if (v >= 8)
    {
        uint32_t platform = 0;
        if (!c.Read(platform))
            return Refuse("the target platform runs past the metadata");
        m_TargetPlatform = int32_t(platform);
        ZELKO_FAIL_IF(platform != uint32_t(kTargetPlatform), false,
                      "The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: %d\n",
                      int32_t(platform));
    }
    // Versions before 13 have no flag and always store the trees, so 1 is the value to start from.
    m_TypeTreesStored = 1;
    if (v >= 13 && !c.Read(m_TypeTreesStored))
        return Refuse("the type-tree flag runs past the metadata");

    int32_t typeCount = 0;
    if (!c.Read(typeCount) || typeCount < 0)
        return Refuse("the type count is missing or negative");
    // Up to version 15 an object whose type isn't found falls back to type 0, so the table must
    // have at least one entry there.
    ZELKO_FAIL_IF(typeCount == 0 && v <= 15, false, "Unable to load type information from this file.");
    // Each entry takes at least four bytes, so a count beyond the block is damage, not a request
    // for memory.
    if (uint64_t(typeCount) * 4 > uint64_t(c.end - c.at))
        return Refuse(Format("%d types cannot fit in the metadata", typeCount).c_str());
    m_Types.resize_initialized(size_t(typeCount), SerializedType());
    ClassIDMap classToIndex;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t stored = 0;
        if (!ReadType(c, m_Types[i], stored))
            return false; // ReadType said why
        // Keyed by the raw stored ID; if an ID occurs twice, the later entry is the one objects
        // find.
        if (v <= 15)
            classToIndex[stored] = i;
    }
    if (v >= 7 && v <= 13 && !c.Skip(4))
        return Refuse("the word after the types runs past the metadata");

    int32_t objectCount = 0;
    // Twelve bytes is less than an object entry takes in any version, so this is a bound on the
    // reservation, not an exact check: with 100 bytes left, a count of 9 is refused.
    if (!c.Read(objectCount) || objectCount < 0 || uint64_t(objectCount) * 12 > uint64_t(c.end - c.at))
        return Refuse("the object count is missing, negative or larger than the metadata holds");
    m_Objects.reserve(size_t(objectCount));
    // Marks the types that have already taken their stripped flag and script index from an object.
    dynamic_array<uint8_t> typeSeen(kMemTempAlloc);
    typeSeen.resize_initialized(m_Types.size(), 0);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        ObjectInfo o{};
        int32_t storedType = 0;
        int16_t classID16 = 0;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        if (v >= 14)
        {
            // From version 14 local IDs have 64 bits and are aligned to four bytes; before that
            // they are 32-bit and unaligned.
            if (!c.AlignFromStart() || !c.Read(o.localID))
                return Refuse(Format("object %d's local ID runs past the metadata", i).c_str());
        }
        else
        {
            int32_t local32 = 0;
            if (!c.Read(local32))
                return Refuse(Format("object %d's local ID runs past the metadata", i).c_str());
            o.localID = local32;
        }
        if (!c.Read(o.byteStart) || !c.Read(o.byteSize) || !c.Read(storedType))
            return Refuse(Format("object %d's byte range or type runs past the metadata", i).c_str());
        if (v <= 15 && !c.Read(classID16))
            return Refuse(Format("object %d's class ID runs past the metadata", i).c_str());
        if (v <= 10 && !c.Skip(2))
            return Refuse(Format("object %d's padding runs past the metadata", i).c_str());
        if (v >= 11 && v <= 16 && !c.Read(scriptTypeIndex))
            return Refuse(Format("object %d's script type index runs past the metadata", i).c_str());
        if ((v == 15 || v == 16) && !c.Read(stripped))
            return Refuse(Format("object %d's stripped flag runs past the metadata", i).c_str());

        // The range is made absolute first: the script extraction below reads the object's bytes.
        const uint64_t start = uint64_t(o.byteStart) + dataOffset;
        if (start > 0xffffffffu || start + o.byteSize > 0xffffffffu || start + o.byteSize > dataEnd)
            return Refuse(Format("object %d's bytes reach past the data", i).c_str());
        // From here on the position counts from the start of this serialized file; code that reads
        // the bytes still adds m_StartOffset.
        o.byteStart = uint32_t(start);

        if (v >= 16)
        {
            if (storedType < 0 || size_t(storedType) >= m_Types.size())
                return Refuse(Format("object %d names type %d of %zu", i, storedType, m_Types.size()).c_str());
            o.typeIndex = storedType;
        }
        else
        {
            // A class ID the type table lacks names the first type.
            ClassIDMap::const_iterator found = classToIndex.find(storedType);
            o.typeIndex = found != classToIndex.end() ? found->second : 0;
            SerializedType& t = m_Types[o.typeIndex];
            if (t.type == nullptr || t.type->persistentTypeID == -1)
            {
                // This turns off the layout comparison in ReadObject. If layoutState is still -1
                // at that point, an object whose type has a tree is read through the tree.
                t.comparable = 0;
                t.type = FindTypeByClassID(classID16);
            }
            else if (t.type->persistentTypeID != classID16)
            {
                // The class ID in the object's own entry wins over that of the type it names. The
                // object moves to an entry for its class that inherits the hash and tree of the
                // named type. t may be invalid after this call and isn't used again.
                o.typeIndex = FindOrCreateType(FindTypeByClassID(classID16), t.stripped, t.scriptTypeIndex, o.typeIndex);
                m_Types[o.typeIndex].comparable = 0;
            }
        }
        if (v <= 16)
        {
            // The step above may have added a type, so the marks are extended to match; those
            // already set stay. The type pointer is taken only after this, for the same reason.
            typeSeen.resize_initialized(m_Types.size(), 0);
            SerializedType* t = &m_Types[o.typeIndex];
            // Up to version 10 no script index is stored, so it is recovered from the object's own
            // m_Script field. Equal references share one entry: a second behaviour with the same
            // script gets the index of the first.
            if (v <= 10 && t->type != nullptr && t->type->persistentTypeID == kMonoBehaviourClassID)
            {
                LocalScriptReference reference;
                ZELKO_FAIL_IF(!ExtractScriptReference(*t, o, reference), false, "Script extraction failure");
                scriptTypeIndex = -1;
                for (size_t s = 0; s < m_ScriptTypes.size(); ++s)
                    if (m_ScriptTypes[s].localSerializedFileIndex == reference.localSerializedFileIndex &&
                        m_ScriptTypes[s].localIdentifierInFile == reference.localIdentifierInFile)
                        scriptTypeIndex = int16_t(s);
                if (scriptTypeIndex == -1)
                {
                    m_ScriptTypes.push_back(reference);
                    scriptTypeIndex = int16_t(m_ScriptTypes.size() - 1);
                }
            }
            // Up to version 16 these values come with the objects, so the first object of a type
            // sets them for the type.
            if (!typeSeen[o.typeIndex])
            {
                typeSeen[o.typeIndex] = 1;
                t->stripped = stripped;
                t->scriptTypeIndex = scriptTypeIndex;
            }
            ZELKO_FAIL_IF(t->stripped != stripped, false, "Invalid serialized file. File: \"%s\"", m_Path.c_str());
            // Objects of one type entry may belong to different scripts. If the type took script 0
            // from its first object, an object with script 2 moves to a separate entry for script
            // 2. A differing stripped flag, in contrast, fails the file.
            if (t->scriptTypeIndex != scriptTypeIndex)
                o.typeIndex = FindOrCreateType(t->type, t->stripped, scriptTypeIndex, o.typeIndex);
        }
        m_Objects.push_back(o);
    }

    // Without type trees the bytes can only be read by the layout of the running engine, so the
    // version texts have to agree. If the text contains a newline, only the part after it is
    // judged, and the version before it is not compared.
    if (!m_Objects.empty() && !m_TypeTreesStored && (m_Flags & kTransferBuiltinResources) == 0)
    {
        const char* newline = strchr(engineVersion, '\n');
        const bool matches = newline != nullptr ? strcmp(newline + 1, "2") == 0 : strcmp(engineVersion, GetEngineVersion()) == 0;
        ZELKO_FAIL_IF(!matches, false, "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                      m_Path.c_str(), GetEngineVersion(), engineVersion);
    }

    if (v >= 11)
    {
        int32_t scriptCount = 0;
        if (!c.Read(scriptCount) || scriptCount < 0 || uint64_t(scriptCount) * 8 > uint64_t(c.end - c.at))
            return Refuse("the script count is missing, negative or larger than the metadata holds");
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            LocalScriptReference s;
            if (!c.Read(s.localSerializedFileIndex))
                return Refuse(Format("script %d's file index runs past the metadata", i).c_str());
            // The local ID is widened and aligned at the same version as in the object table.
            if (v >= 14)
            {
                if (!c.AlignFromStart() || !c.Read(s.localIdentifierInFile))
                    return Refuse(Format("script %d's local ID runs past the metadata", i).c_str());
            }
            else
            {
                int32_t local32 = 0;
                if (!c.Read(local32))
                    return Refuse(Format("script %d's local ID runs past the metadata", i).c_str());
                s.localIdentifierInFile = local32;
            }
            m_ScriptTypes.push_back(s);
        }
    }

    int32_t externalCount = 0;
    // Each external takes at least one byte, the NUL that ends its path, which bounds the count.
    if (!c.Read(externalCount) || externalCount < 0 || uint64_t(externalCount) > uint64_t(c.end - c.at))
        return Refuse("the external count is missing, negative or larger than the metadata holds");
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier f;
        const char* text = nullptr;
        // The asset path is read only to step over it; the next text read replaces the pointer.
        if (v >= 6 && !c.ReadText(text))
            return Refuse(Format("external %d's asset path has no end", i).c_str());
        if (v >= 5 && (!c.ReadID(f.guid) || !c.Read(f.type)))
            return Refuse(Format("external %d's GUID or type runs past the metadata", i).c_str());
        if (!c.ReadText(text))
            return Refuse(Format("external %d's path has no end", i).c_str());
        f.pathName = text;
        m_Externals.push_back(f);
    }
    if (v >= 5)
    {
        const char* userInformation = nullptr;
        // Not kept, but it has to be stepped over for the end check below.
        if (!c.ReadText(userInformation))
            return Refuse("the user information has no end");
    }
    // A correct parse ends exactly at the end of the block. Leftover bytes mean that some field
    // was read with the wrong size, so the tables can't be relied on.
    if (c.at != c.end)
        return Refuse(Format("%zu bytes are left over after the metadata", size_t(c.end - c.at)).c_str());
    return true;
}

// Changes only which type an object points to, never its bytes. Adding types can move m_Types but
// not m_Objects, so the loop over the objects stays valid.
void SerializedFile::PostProcess()
{
    for (ObjectInfo& o : m_Objects)
    {
        const SerializedType& t = m_Types[o.typeIndex];
        const int32_t classID = t.type != nullptr ? t.type->persistentTypeID : -1;
        int32_t newClassID = classID;
        if (classID == kMonoBehaviourClassID)
        {
            if (t.scriptTypeIndex >= 0 && size_t(t.scriptTypeIndex) < m_ScriptTypes.size())
            {
                const LocalScriptReference& s = m_ScriptTypes[t.scriptTypeIndex];
                // The file index is one-based: 1 names the first external, hence the subtraction,
                // and 0 names no external.
                if (s.localSerializedFileIndex >= 1 && size_t(s.localSerializedFileIndex) <= m_Externals.size() &&
                    s.localIdentifierInFile == 12000 && IsBuiltinDefaultResources(m_Externals[s.localSerializedFileIndex - 1]))
                    newClassID = kBuiltinScriptClassID;
            }
        }
        else
            newClassID = RemapClassID(classID);
        // The new type inherits hash and tree from the old one, so the object can still be read by
        // its stored layout under the new class. Its script index is dropped. t may be invalid
        // after the call; its flag is passed by value.
        if (newClassID != classID)
            o.typeIndex = FindOrCreateType(FindTypeByClassID(newClassID), t.stripped, -1, o.typeIndex);
    }
}

const SerializedFile::ObjectInfo* SerializedFile::FindObject(int64_t localID) const
{
    const ObjectInfo* begin = m_Objects.data();
    const ObjectInfo* end = begin + m_Objects.size();
    if (begin == end)
        return nullptr;
    // The objects are sorted by local ID, and most files number them without gaps: where the ID
    // sits at its rank from the first one, no search is needed.
    const uint64_t rank = uint64_t(localID) - uint64_t(begin->localID);
    // With IDs 1, 2, 3 and 7, looking up 3 gives rank 2 and hits at once, while 7 gives rank 6,
    // beyond the four entries, and goes to the search. An ID below the first wraps to a huge rank
    // and fails the size test as well.
    if (rank < uint64_t(m_Objects.size()) && begin[rank].localID == localID)
        return begin + rank;
    const ObjectInfo* at = std::lower_bound(begin, end, localID,
                                            [](const ObjectInfo& o, int64_t id) { return o.localID < id; });
    return at != end && at->localID == localID ? at : nullptr;
}

// Null means either that the ID isn't in the file or that the object has no class.
const RTTI* SerializedFile::GetTypeOfObject(int64_t localID) const
{
    const ObjectInfo* o = FindObject(localID);
    return o != nullptr ? m_Types[o->typeIndex].type : nullptr;
}

void SerializedFile::GetAllLocalIDs(dynamic_array<int64_t>& out) const
{
    // The IDs are appended, so what the caller already has in out is kept.
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectInfo& o : m_Objects)
    {
        const RTTI* type = m_Types[o.typeIndex].type;
        // Objects of a class without a factory are left out of the list, though FindObject still
        // finds them.
        if (type != nullptr && type->factory != nullptr)
            out.push_back(o.localID);
    }
}

int64_t SerializedFile::GetHighestLocalID() const
{
    // Relies on the ascending order of the table, where the last entry has the highest ID.
    return m_Objects.empty() ? 0 : m_Objects.back().localID;
}

bool SerializedFile::GetObjectInfo(int64_t localID, const RTTI** outType, LocalScriptReference* outScript, MemLabelId* outLabel) const
{
    const ObjectInfo* o = FindObject(localID);
    // On false none of the outputs has been written.
    if (o == nullptr)
        return false;
    const SerializedType& t = m_Types[o->typeIndex];
    *outType = t.type;
    // A type without a script, or with an index outside the table, gives a default reference
    // instead of a failure.
    if (t.scriptTypeIndex >= 0 && size_t(t.scriptTypeIndex) < m_ScriptTypes.size())
        *outScript = m_ScriptTypes[t.scriptTypeIndex];
    else
        *outScript = LocalScriptReference();
    *outLabel = m_Label;
    return true;
}

const FileIdentifier& SerializedFile::AddExternal(const FileIdentifier& identifier)
{
    // Appending keeps the one-based indices of existing externals valid; the new one's index
    // equals the size of the list after the call.
    m_Externals.push_back(identifier);
    return m_Externals.back();
}

// Describes the layout the running code gives this object by passing the object through its own
// type-tree transfer. Earlier contents of tree are dropped. ReadObject compares the result with
// the stored tree.
void SerializedFile::GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree = TypeTree(kMemTypeTree);
    const RTTI* type = object.GetType();
    TypeTreeTransfer transfer(flags, tree, &object, type->size);
    if (IsScriptBehaviourType(object.GetType()))
    {
        const ScriptBehaviourHooks& hooks = GetScriptBehaviourHooks();
        ScriptingObjectPtr instance = hooks.managedInstance(object);
        // A script behaviour's fields can lie in its managed instance, outside the native object's
        // size, so the transfer is told about that second memory range.
        if (instance != nullptr)
            transfer.SetSecondaryRange(instance, hooks.managedInstanceSize(instance));
    }
    transfer.BeginTransfer("Base", object.GetClassName(), &object, 0);
    object.VirtualTransferTypeTree(transfer);
    transfer.EndTransfer();
}

// Only reports; the caller decides what the mismatch means for the result. The wording depends on
// whether the type is a script behaviour, absent, or a class with or without a factory.
void SerializedFile::ReportReadSizeMismatch(const RTTI* type, uint64_t expected, uint64_t read, Object& object)
{
    const int32_t id = object.GetInstanceID();
    if (IsScriptBehaviourType(type))
    {
        core::string name("script unknown or not yet loaded");
        core::string scriptName = ScriptNameForReport(object);
        if (!scriptName.empty())
            name = Format("probably %s?", scriptName.c_str());
        ErrorStringObject(Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\nDid you #ifdef ZELKO_EDITOR a section of your serialized properties in any of your scripts?",
                                 name.c_str(), int32_t(read), int32_t(expected)).c_str(), id);
    }
    else if (type == nullptr)
        ErrorStringObject(Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", int32_t(read), int32_t(expected)).c_str(), id);
    else if (type->factory != nullptr)
        ErrorStringObject(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", type->className, int32_t(read), int32_t(expected)).c_str(), id);
    else
        ErrorStringObject(Format("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)", type->persistentTypeID, int32_t(read), int32_t(expected)).c_str(), id);
}

// Reads one object by one of two routes: directly when the stored layout and byte order are the
// native ones, or field by field through the stored tree when they may differ. The result is false
// after a read error or size mismatch. For an ID not in the file it is true, with the object and
// outTypeTree untouched.
bool SerializedFile::ReadObject(int64_t localID, int readMode, bool isPersistent, TypeTree** outTypeTree, bool* outReadTolerantly, Object& object)
{
    *outReadTolerantly = false;
    const ObjectInfo* o = FindObject(localID);
    if (o == nullptr)
        return true;
    SerializedType& t = m_Types[o->typeIndex];
    // The comparison is made once per type, with the first object read, and kept in layoutState: 0
    // for an equal layout, 1 for a different one.
    if (m_TypeTreesStored && t.comparable && t.layoutState == -1)
    {
        TypeTree native(kMemTypeTree);
        GenerateTypeTree(object, native, m_Flags | kTransferInternalPass);
        t.layoutState = t.tree != nullptr && TypeTree::Equals(t.tree, &native) ? 0 : 1;
    }
    uint32_t flags = m_Flags | kTransferPersistentIDs;
    if (m_Swap)
        flags |= kTransferSwapBytes;
    if (readMode == 1)
        flags |= kTransferResolveFromMemory;
    // Set before any field is transferred, so the object's transfer code already sees the flag.
    object.SetIsPersistent(isPersistent);
    const uint64_t position = uint64_t(m_StartOffset) + o->byteStart;
    const uint64_t size = o->byteSize;
    bool whole = true;

    // A tree is used for a layout that differs or was never compared, and also for an equal layout
    // in the other byte order.
    if (t.tree != nullptr && (t.layoutState != 0 || m_Swap))
    {
        SafeReadTransfer transfer;
        transfer.Prepare(t.tree->Root(), position, flags, object.GetMemoryLabel()).Init(*m_Reader, position, size);
        // Fields that the stored tree lacks are not filled by the transfer, so the object is reset
        // first.
        object.Reset();
        if (transfer.BeginTransfer("Base", object.GetClassName(), nullptr, kMatchAnyType) != kSafeReadNotStored)
        {
            object.VirtualTransferSafeRead(transfer);
            transfer.EndTransfer();
        }
        const uint64_t consumed = transfer.GetCache().End() - position;
        whole = !transfer.GetCache().HasError();
        // Stopping short is fine here, since the tree may hold fields the class no longer reads;
        // only running past the object's bytes is a mismatch.
        if (consumed > size)
        {
            ReportReadSizeMismatch(t.type, size, consumed, object);
            whole = false;
        }
        *outReadTolerantly = true;
    }
    else if (t.tree == nullptr && m_Swap)
    {
        // Without a tree the bytes of the other byte order can't be told apart: the object stays
        // as it was created.
    }
    else
    {
        BinaryReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetCache().Init(*m_Reader, position, size);
        transfer.GetCache().m_ResourceImageGroup = m_ResourceImages;
        object.VirtualTransferRead(transfer);
        const uint64_t consumed = transfer.GetCache().End() - position;
        whole = !transfer.GetCache().HasError();
        // The direct read has no field names to go by, so the byte count has to match exactly:
        // reading 60 or 68 bytes of a 64-byte object shows that the layouts disagree.
        if (consumed != size)
        {
            ReportReadSizeMismatch(t.type, size, consumed, object);
            whole = false;
        }
    }
    *outTypeTree = t.tree;
    if (m_Flags & kTransferBuiltinResources)
        object.SetHideFlags(63);
    return whole;
}

void BuildClassIDRemap()
{
    // Dropping an earlier table first lets this be called again without leaking it or keeping old
    // entries.
    ClearClassIDRemap();
    s_ClassIDRemap = ZELKO_NEW(ClassIDMap, kMemSerialization)();
    RuntimeTypeTable& table = GetRuntimeTypeTable();
    for (int32_t i = 0; i < table.count; ++i)
    {
        const RTTI* type = table.types[i];
        if (type == nullptr)
            continue;
        for (uint64_t a = 0; a < type->attributeCount; ++a)
        {
            const TypeAttribute& attribute = type->attributes[a];
            const int32_t* data = static_cast<const int32_t*>(attribute.attributeData);
            if (data == nullptr)
                continue;
            // The list form starts with its length: the data 2, 50, 51 maps both 50 and 51 to this
            // class. The single form below holds just the one ID. If two classes claim the same
            // former ID, the one later in the type table wins.
            if (attribute.attributeType == &kFormerClassIDsAttribute)
                for (int32_t k = 0; k < data[0]; ++k)
                    (*s_ClassIDRemap)[data[1 + k]] = type->persistentTypeID;
            else if (attribute.attributeType == &kFormerClassIDAttribute)
                (*s_ClassIDRemap)[data[0]] = type->persistentTypeID;
        }
    }
}

void ClearClassIDRemap()
{
    if (s_ClassIDRemap != nullptr)
        ZELKO_DELETE(s_ClassIDRemap, kMemSerialization);
    // Resetting the pointer makes a second call harmless and lets RemapClassID fall back to
    // unchanged IDs.
    s_ClassIDRemap = nullptr;
}

// Every negative ID becomes -1. The lookup is a single step: if 50 maps to 60 and 60 maps to 70,
// then 50 gives 60.
int32_t RemapClassID(int32_t classID)
{
    if (classID < 0)
        return -1;
    if (s_ClassIDRemap != nullptr)
    {
        ClassIDMap::const_iterator it = s_ClassIDRemap->find(classID);
        if (it != s_ClassIDRemap->end())
            return it->second;
    }
    return classID;
}
