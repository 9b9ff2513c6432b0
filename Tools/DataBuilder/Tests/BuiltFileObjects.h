#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"

// Reads back what the builder wrote, through the player's persistent manager: the tests of built
// files name objects by file and local ID as the player does.
namespace BuiltFileObjects
{
    // The object of that file and local ID, loaded on first use; null when it is not of class T.
    template<class T>
    T* Load(const char* file, int64_t localID)
    {
        const int32_t id = GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string(file), localID);
        return dynamic_pptr_cast<T>(Object::IDToPointer(id));
    }

    // What the file holds for a loaded object, before the object processed it at load (a shader's
    // parsed form and program blob, which its runtime model replaces): the stored fields read
    // into a new object of the class, without the after-load steps and without resolving its
    // references. Null when the object has no stored location or does not read.
    template<class T>
    T* ReadStored(const T& loaded)
    {
        PersistentManager& persistent = GetPersistentManager();
        SerializedObjectIdentifier where;
        where.serializedFileIndex = -1;
        persistent.InstanceIDToFileLocal(loaded.GetInstanceID(), where);
        if (where.serializedFileIndex < 0)
            return nullptr;
        SerializedFile* file = persistent.GetSerializedFileByPath(persistent.FileIndexToPathName(where.serializedFileIndex));
        if (file == nullptr)
            return nullptr;
        T* object = CreateObject<T>();
        TypeTree* tree = nullptr;
        bool tolerant = false;
        if (!file->ReadObject(where.localIdentifierInFile, 1, false, &tree, &tolerant, *object))
        {
            DeleteObject(object);
            return nullptr;
        }
        return object;
    }

    // The objects of a built file in order, by local ID and class name ("?" for an unknown class).
    inline std::vector<std::pair<int64_t, std::string> > ListObjects(const char* file)
    {
        dynamic_array<int64_t> ids(kMemTempAlloc);
        dynamic_array<const RTTI*> types(kMemTempAlloc);
        GetPersistentManager().ListFileObjectsWithTypes(core::string(file), ids, types);
        std::vector<std::pair<int64_t, std::string> > objects;
        for (size_t i = 0; i < ids.size(); ++i)
            objects.emplace_back(ids[i], types[i] != nullptr ? types[i]->className : "?");
        return objects;
    }
}
