/*
 * Turns live engine objects into stored layouts and field values, and finds script classes by
 * name. A layout comes from a throwaway object: its type tree is generated, its own transfer
 * writes it to bytes, and those bytes are decoded by that same tree, so tree and defaults agree.
 * Layouts are kept by class and script together, and the pointers handed out stay good until the
 * ClassLayouts that made them is destroyed. DecodeObjectFields also serves a caller that has
 * filled an object itself and holds its tree.
 */
#include "Tools/DataBuilder/ClassLayouts.h"
#include "Tools/DataBuilder/BuildMemory.h"
#include <cstring>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/DataBuilder/TypeTreeJson.h"

ClassLayouts::~ClassLayouts()
{
    for (ClassLayout* layout : m_Layouts)
        ZELKO_DELETE(layout, kMemBuildRecords);
}

const ClassLayout* ClassLayouts::Of(const RTTI* type, ScriptingClassPtr script)
{
    for (const ClassLayout* layout : m_Layouts)
        if (layout->type == type && layout->script == script)
            return layout;
    // A manager made to be described takes its slot of the manager table on construction and
    // empties it when destroyed: the table is put back as it was, so the running managers stay.
    GameManagerTable& managers = GetGameManagerTable();
    GameManager* slots[kManagerSlotCount];
    std::memcpy(slots, managers.managers, sizeof(slots));
    // The destructor runs on each way out from here on, early returns included, and after the
    // object is destroyed, so a slot the object emptied is filled again.
    struct RestoreSlots
    {
        GameManagerTable& table;
        // A reference to the array rather than a pointer, so sizeof(saved) covers every slot.
        GameManager* (&saved)[kManagerSlotCount];
        ~RestoreSlots() { std::memcpy(table.managers, saved, sizeof(saved)); }
    } restore{managers, slots};
    Object* object = CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    if (script != nullptr)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object);
        if (behaviour != nullptr)
            behaviour->SetScriptClass(script);
        // With a script asked for, an object that can't carry it fails here; otherwise a layout
        // without the script would be kept under that script.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
        {
            DestroyObjectImmediately(object);
            return nullptr;
        }
    }
    ClassLayout* layout = ZELKO_NEW(ClassLayout, kMemBuildRecords)();
    layout->type = type;
    layout->script = script;
    SerializedFile::GenerateTypeTree(*object, layout->tree, 0);
    const bool decoded = DecodeObjectFields(*object, layout->tree, layout->defaults, layout->defaults.GetAllocator());
    DestroyObjectImmediately(object);
    // A failure is not kept, so the next call for the same class tries again. The defaults live in
    // the layout's own document and go with it.
    if (!decoded)
    {
        ZELKO_DELETE(layout, kMemBuildRecords);
        return nullptr;
    }
    m_Layouts.push_back(layout);
    return layout;
}

bool DecodeObjectFields(Object& object, const TypeTree& tree, JSONValue& out, JSONAllocator& allocator)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    object.VirtualTransferWrite(transfer);
    transfer.GetCache().End();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The sink holds its bytes in blocks, while the decoder takes one continuous range, so they
    // are copied together first.
    bytes.resize_uninitialized(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, bytes.data(), 0, bytes.size());
    return DecodeStoredData(tree, bytes.data(), bytes.size(), out, allocator);
}

ScriptingClassPtr FindBehaviourScriptClass(const char* name)
{
    core::string namespaze;
    core::string className(name);
    // The last dot splits the name: "A.B.Door" gives namespace "A.B" and class "Door"; without a
    // dot the namespace stays empty.
    if (const char* dot = strrchr(name, '.'))
    {
        namespaze.assign(name, size_t(dot - name));
        className = dot + 1;
    }
    const char* const kAssemblies[] = {"Assembly-CSharp.dll", "ZelkoEngine.CoreModule.dll", "ZelkoEngine.dll",
                                       "ZelkoEngine.IMGUIModule.dll"};
    ScriptingClassPtr klass = nullptr;
    for (const char* assembly : kAssemblies)
        if (klass == nullptr)
            klass = FindScriptingClass(assembly, namespaze.c_str(), className.c_str());
    // Asked for alone: the whole core record logs every class the runtime does not have yet.
    // Scriptable objects are stored as behaviours too.
    for (const char* base : {"MonoBehaviour", "ScriptableObject"})
    {
        // The two base classes themselves are refused; only a class derived from one of them
        // counts.
        ScriptingClassPtr root = FindScriptingClass("ZelkoEngine.CoreModule.dll", "ZelkoEngine", base);
        if (klass != nullptr && root != nullptr && klass != root && ScriptingClassIsSubclassOf(klass, root))
            return klass;
    }
    return nullptr;
}

core::string StoredAssemblyName(ScriptingClassPtr klass)
{
    core::string name(GetScriptingClassAssemblyName(klass));
    const size_t n = name.size();
    // "Assembly-CSharp.dll" has 19 characters and is cut to 15; a name that is only ".dll" stays
    // whole.
    if (n > 4 && strcmp(name.c_str() + n - 4, ".dll") == 0)
        name.resize(n - 4);
    return name;
}
