#pragma once
#include <cstring>
#include <map>
#include <set>
#include <utility>

struct FieldRenameNameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int c = strcmp(a.first, b.first);
        return c < 0 || (c == 0 && strcmp(a.second, b.second) < 0);
    }
};

// The allowed renames of stored fields: for (type name, current field name) the set of old names
// under which the field may be stored. Names are static strings, kept as pointers. Filled by
// module initialisers at start-up and only read afterwards; no lock.
class FieldRenameRegistry
{
public:
    typedef std::set<const char*, FieldRenameNameLess> OldNames;

    void Add(const char* typeName, const char* oldName, const char* newName);
    // The old names of (typeName, newName), or null; also null when registry is null.
    static const OldNames* Find(const FieldRenameRegistry* registry, const char* typeName, const char* newName);

private:
    std::map<std::pair<const char*, const char*>, OldNames, FieldRenameNameLess> m_Renames;
};

// The process-wide registry; null before the initialize pass and after cleanup.
FieldRenameRegistry* GetFieldRenameRegistry();
void RegisterAllowedFieldRename(const char* typeName, const char* oldName, const char* newName);
