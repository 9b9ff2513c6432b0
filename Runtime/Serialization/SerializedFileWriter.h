#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class TypeTree;

// Lays out a serialized file from its parts in the exact form SerializedFile reads: header,
// metadata (type table with trees in the version's form, object table, script types, externals,
// user information) and object data, for format versions 2 to 17 in either byte order. The caller
// gives each object's data already in the file's byte order. Types keep pointers to trees that
// must outlive Build. One thread at a time.
class SerializedFileWriter
{
public:
    struct Type
    {
        // The stored class ID; before version 16 a negative ID denotes a script type.
        int32_t classID = 0;
        uint8_t stripped = 0;
        int16_t scriptTypeIndex = -1;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t typeHash[4] = {0, 0, 0, 0};
        const TypeTree* tree = nullptr;
    };
    struct ScriptType
    {
        int32_t fileIndex = 0;
        int64_t localID = 0;
    };
    struct External
    {
        core::string path;
        uint32_t guid[4] = {0, 0, 0, 0};
        int32_t type = 0;
        core::string dropped;
    };

    SerializedFileWriter();

    int32_t version = 17;
    bool bigEndian = false;
    core::string engineVersion;
    uint32_t targetPlatform = 9;
    bool typeTreesStored = true;
    core::string userInformation;

    int32_t AddType(const Type& type);
    // Objects are stored in the order added; readers expect ascending local IDs. classID16 is the
    // object's own class field of versions up to 15 (-1: the type's class, 114 for script types);
    // scriptTypeIndex and stripped are the object's fields of versions 11 to 16 (-1: the type's).
    void AddObject(int64_t localID, int32_t typeIndex, const void* data, size_t size, int32_t classID16 = -1,
                   int32_t scriptTypeIndex = -1, int32_t stripped = -1);
    void AddScriptType(int32_t fileIndex, int64_t localID);
    void AddExternal(const External& external);

    // The whole file image. False, with an error, when a value can't be stored in the version's
    // form (a version outside 2-17, a local ID over 32 bits before 14, a type index out of range).
    bool Build(dynamic_array<uint8_t>& out) const;
    // Build, then write the image to path (replacing the file).
    bool WriteToFile(const core::string& path) const;

    const dynamic_array<Type>& GetTypes() const { return m_Types; }

private:
    struct ObjectEntry
    {
        int64_t localID;
        int32_t typeIndex;
        int32_t classID16;
        int32_t scriptTypeIndex;
        int32_t stripped;
        uint64_t dataStart;
        uint64_t size;
    };

    bool BuildMetadata(dynamic_array<uint8_t>& meta, const dynamic_array<uint32_t>& starts) const;

    dynamic_array<Type> m_Types;
    dynamic_array<ObjectEntry> m_Objects;
    dynamic_array<ScriptType> m_ScriptTypes;
    dynamic_array<External> m_Externals;
    dynamic_array<uint8_t> m_Data;
};
