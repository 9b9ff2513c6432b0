/*
 * Keeps one process-wide map from a type's current field name to the older names it may be stored
 * under. An init and cleanup pair creates and destroys the map, and registrations must come
 * between the two.
 */
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
FieldRenameRegistry* s_Registry = nullptr;

void CreateFieldRenameRegistry(void*)
{
    s_Registry = ZELKO_NEW(FieldRenameRegistry, kMemSerialization)();
}

void DestroyFieldRenameRegistry(void*)
{
    ZELKO_DELETE(s_Registry, kMemSerialization);
}

// Declared before s_Registration, whose constructor receives it.
InitCleanupRegistry::Node s_RegistryNode;
RegisterInitCleanup s_Registration(s_RegistryNode, &CreateFieldRenameRegistry, &DestroyFieldRenameRegistry, 0);
}

void FieldRenameRegistry::Add(const char* typeName, const char* oldName, const char* newName)
{
    // Keys compare by text, so registering the same rename twice changes nothing. The three
    // pointers are stored as they are and must outlive the registry.
    m_Renames[std::make_pair(typeName, newName)].insert(oldName);
}

const FieldRenameRegistry::OldNames* FieldRenameRegistry::Find(const FieldRenameRegistry* registry, const char* typeName, const char* newName)
{
    if (registry == nullptr || typeName == nullptr)
        return nullptr;
    // newName must not be null, since the key comparison passes it to strcmp.
    auto found = registry->m_Renames.find(std::make_pair(typeName, newName));
    return found != registry->m_Renames.end() ? &found->second : nullptr;
}

FieldRenameRegistry* GetFieldRenameRegistry()
{
    return s_Registry;
}

void RegisterAllowedFieldRename(const char* typeName, const char* oldName, const char* newName)
{
    ZELKO_FAIL_IF_VOID(s_Registry == nullptr, "RegisterAllowedFieldRename called before the rename registry was created");
    s_Registry->Add(typeName, oldName, newName);
}
