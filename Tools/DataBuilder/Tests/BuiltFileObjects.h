#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialization/PersistentManager.h"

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
