#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Threading/ReaderWriterLock.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
const char* const kNoninitName = "<noninit>";

// Names are compared as text, so two names are one entry only when their bytes are equal.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, NameLess, StlAllocator<std::pair<const char* const, int32_t>, kMemShaderId>> NameMap;

struct PropertyNameTable
{
    NameMap names;
    dynamic_array<const char*> idToName{kMemDynamicArray};
    int32_t nextID = 0;
    ReaderWriterLock lock;
};
PropertyNameTable* s_Table = nullptr;

struct PendingName
{
    FastPropertyName* out;
    const char* name;
};
constexpr int kMaxPendingNames = 500;
PendingName s_Pending[kMaxPendingNames];
int s_PendingCount = 0;

InitCleanupRegistry::Node s_Node;
void InitializeNames(void*) { FastPropertyName::StaticInitialize(); }
void CleanupNames(void*) { FastPropertyName::StaticCleanup(); }
RegisterInitCleanup s_Registration(s_Node, &InitializeNames, &CleanupNames, 0);
}

void FastPropertyName::InitByName(FastPropertyName& out, const char* name)
{
    // Device-owned properties answer with their kind in the top bits, table or not.
    int builtin = 0;
    if (name != nullptr)
    {
        if (FindBuiltinVector(name, builtin))
        {
            out.index = kBuiltinVectorNameTag | builtin;
            return;
        }
        if (FindBuiltinMatrix(name, builtin))
        {
            out.index = kBuiltinMatrixNameTag | builtin;
            return;
        }
        if (FindBuiltinTexture(name, builtin))
        {
            out.index = kBuiltinTextureNameTag | builtin;
            return;
        }
    }
    if (s_Table == nullptr)
    {
        if (s_PendingCount >= kMaxPendingNames)
        {
            ErrorString("Too many shader property names registered before start-up.");
            return;
        }
        s_Pending[s_PendingCount++] = PendingName{&out, name};
        return;
    }
    if (name == nullptr || strcmp(name, kNoninitName) == 0)
    {
        out.index = -1;
        return;
    }
    {
        ReadLockScope read(s_Table->lock);
        NameMap::const_iterator it = s_Table->names.find(name);
        if (it != s_Table->names.end())
        {
            out.index = it->second;
            return;
        }
    }
    s_Table->lock.WriteLock();
    NameMap::const_iterator it = s_Table->names.find(name);
    if (it != s_Table->names.end())
        out.index = it->second;
    else
    {
        size_t size = strlen(name) + 1;
        char* copy = static_cast<char*>(ZELKO_MALLOC(kMemShader, size));
        memcpy(copy, name, size);
        out.index = s_Table->nextID++;
        s_Table->names.insert(std::make_pair(static_cast<const char*>(copy), out.index));
        s_Table->idToName.push_back(copy);
    }
    s_Table->lock.WriteUnlock();
}

int32_t FastPropertyName::Make(const char* name)
{
    FastPropertyName id;
    InitByName(id, name);
    return id.index;
}

const char* FastPropertyName::GetName(int32_t id)
{
    switch (id & kBuiltinNameTagMask)
    {
        case kBuiltinVectorNameTag:
            return GetBuiltinVectorName(id & ~kBuiltinNameTagMask);
        case kBuiltinMatrixNameTag:
            return GetBuiltinMatrixName(id & ~kBuiltinNameTagMask);
        default:
            break;
    }
    if (id == -1)
        return kNoninitName;
    if ((id & kBuiltinNameTagMask) == kBuiltinTextureNameTag)
        return GetBuiltinTextureName(id & ~kBuiltinNameTagMask);
    if (s_Table == nullptr)
        return kNoninitName;
    ReadLockScope read(s_Table->lock);
    return size_t(id) < s_Table->idToName.size() ? s_Table->idToName[size_t(id)] : kNoninitName;
}

void FastPropertyName::StaticInitialize()
{
    if (s_Table != nullptr)
        return;
    s_Table = ZELKO_NEW(PropertyNameTable, kMemShader)();
    Make("");
    for (int i = 0; i < s_PendingCount; ++i)
        InitByName(*s_Pending[i].out, s_Pending[i].name);
    s_PendingCount = 0;
}

void FastPropertyName::StaticCleanup()
{
    if (s_Table == nullptr)
        return;
    for (const char* name : s_Table->idToName)
        ZELKO_FREE(kMemShader, const_cast<char*>(name));
    ZELKO_DELETE(s_Table, kMemShader);
}
