#include "Runtime/Shaders/FastPropertyName.h"
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Threading/ReadWriteSpinLock.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
const char* const kNoninitName = "<noninit>";
constexpr uint32_t kNameHashMask = 0x0FFFFFFFu;

// Names are compared as text, so two names are one entry only when their bytes are equal. Most
// start alike ("_"), so no first-byte shortcut: strcmp at once.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, NameLess, StlAllocator<std::pair<const char* const, int32_t>, kMemShaderId>> NameMap;

// The map owns every name copy; idToName points into the same copies for the dynamic IDs.
struct PropertyNameTable
{
    NameMap names;
    dynamic_array<const char*> idToName{kMemDynamicArray};
};
PropertyNameTable* s_Table = nullptr;
int32_t s_NextID = 0;
ReadWriteSpinLock s_Lock;

struct PendingName
{
    FastPropertyName* out;
    const char* name;
};
constexpr int kMaxPendingNames = 500;
PendingName s_Pending[kMaxPendingNames];
int s_PendingCount = 0;

// -1 when the name is none of the device's.
int32_t FindBuiltinName(const char* name)
{
    int builtin = 0;
    if (FindBuiltinVector(name, builtin))
        return kBuiltinVectorNameTag | builtin;
    if (FindBuiltinMatrix(name, builtin))
        return kBuiltinMatrixNameTag | builtin;
    if (FindBuiltinTexture(name, builtin))
        return kBuiltinTextureNameTag | builtin;
    return -1;
}

InitCleanupRegistry::Node s_Node;
void InitializeNames(void*) { FastPropertyName::StaticInitialize(); }
void CleanupNames(void*) { FastPropertyName::StaticCleanup(); }
RegisterInitCleanup s_Registration(s_Node, &InitializeNames, &CleanupNames, 0);
}

void FastPropertyName::InitByName(FastPropertyName& out, const char* name)
{
    if (s_Table == nullptr)
    {
        // Static initializers run before threads exist; their names wait for StaticInitialize.
        ZELKO_FAIL_IF_VOID(s_PendingCount >= kMaxPendingNames, "Too many shader property names registered before start-up.");
        s_Pending[s_PendingCount++] = PendingName{&out, name};
        return;
    }
    if (name == nullptr)
    {
        out.index = -1;
        return;
    }
    {
        ReadSpinLockScope read(s_Lock);
        NameMap::const_iterator it = s_Table->names.find(name);
        if (it != s_Table->names.end())
        {
            out.index = it->second;
            return;
        }
    }
    // "<noninit>" never enters the map, so testing it after a miss spares known names the test.
    if (strcmp(name, kNoninitName) == 0)
    {
        out.index = -1;
        return;
    }
    int32_t id = FindBuiltinName(name);
    // The copy is made outside the lock, so that the writer holds it only for the insertion.
    const size_t size = strlen(name) + 1;
    char* copy = static_cast<char*>(ZELKO_MALLOC(kMemShader, size));
    memcpy(copy, name, size);

    s_Lock.WriteLock();
    const bool dynamic = id == -1;
    if (dynamic)
        id = s_NextID++;
    std::pair<NameMap::iterator, bool> inserted = s_Table->names.insert(std::make_pair(static_cast<const char*>(copy), id));
    if (!inserted.second)
    {
        // Another thread interned the name between the two locks: its ID holds.
        if (dynamic)
            --s_NextID;
        id = inserted.first->second;
    }
    else if (dynamic)
    {
        Assert(size_t(id) == s_Table->idToName.size());
        s_Table->idToName.push_back(copy);
    }
    s_Lock.WriteUnlock();
    if (!inserted.second)
        ZELKO_FREE(kMemShader, copy);
    out.index = id;
}

int32_t FastPropertyName::Make(const char* name)
{
    // The answer is returned at once, so it cannot wait in the pending table (which would keep a
    // pointer to this local): the table is made first.
    if (s_Table == nullptr)
        StaticInitialize();
    FastPropertyName id;
    InitByName(id, name);
    return id.index;
}

const char* FastPropertyName::GetName(int32_t id)
{
    if (id == -1)
        return kNoninitName;
    const int32_t index = id & ~kBuiltinNameTagMask;
    switch (id & kBuiltinNameTagMask)
    {
        case kBuiltinVectorNameTag:
            return GetBuiltinVectorName(index);
        case kBuiltinMatrixNameTag:
            return GetBuiltinMatrixName(index);
        case kBuiltinTextureNameTag:
            return GetBuiltinTextureName(index);
        default:
            break;
    }
    ReadSpinLockScope read(s_Lock);
    if (s_Table == nullptr || size_t(id) >= s_Table->idToName.size())
        return kNoninitName;
    return s_Table->idToName[size_t(id)];
}

uint32_t FastPropertyName::HashName(const char* name)
{
    return ComputeCRC32(name, strlen(name)) & kNameHashMask;
}

int32_t FastPropertyName::FindByHash(uint32_t hash)
{
    ReadSpinLockScope read(s_Lock);
    if (s_Table == nullptr)
        return -1;
    int32_t found = -1;
    for (const NameMap::value_type& entry : s_Table->names)
        if (HashName(entry.first) == hash)
            found = entry.second;
    return found;
}

void FastPropertyName::StaticInitialize()
{
    if (s_Table != nullptr)
        return;
    BuiltinShaderParamNames::Create();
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
    s_Lock.WriteLock();
    PropertyNameTable* table = s_Table;
    s_Table = nullptr;
    s_NextID = 0;
    s_Lock.WriteUnlock();
    for (const NameMap::value_type& entry : table->names)
        ZELKO_FREE(kMemShader, const_cast<char*>(entry.first));
    ZELKO_DELETE(table, kMemShader);
    BuiltinShaderParamNames::Destroy();
}

void FastPropertyName::TransferTypeTree(TypeTreeTransfer& transfer, const char* name)
{
    core::string text;
    transfer.Transfer(text, name);
    transfer.Align();
}

void FastPropertyName::TransferSafeRead(SafeReadTransfer& transfer, const char* name)
{
    core::string text;
    transfer.Transfer(text, name);
    // A name the data does not hold leaves the ID as it was.
    if (transfer.DidReadLastField())
        InitByName(*this, text.c_str());
}

void FastPropertyName::TransferRead(BinaryReadTransfer& transfer, const char* name)
{
    core::string text;
    transfer.Transfer(text, name);
    transfer.Align();
    InitByName(*this, text.c_str());
}

void FastPropertyName::TransferWrite(BinaryWriteTransfer& transfer, const char* name)
{
    core::string text(GetName(index));
    transfer.Transfer(text, name);
    transfer.Align();
}
