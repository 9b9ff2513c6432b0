#pragma once
// The serialization of managed script fields: a script class is turned once, per transfer kind,
// into a flat list of commands (nested objects are followed by their sub-commands), and a list is
// run against a managed instance and a transfer. What a command does for a value type comes from
// the kind's ScriptFieldTransferTable. Tables and the builder set change only while scripting is
// set up or torn down on the main thread; built lists are immutable and shared by any thread.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <cstdint>

struct MonoScriptCache;

// The managed data commands address: an object, or a block holding an unboxed value at extraOffset.
struct ScriptingInstanceRef
{
    uint8_t isObject = 1;
    void* data = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t extraOffset = -1;

    bool HasData() const { return data != nullptr; }
    // Field offsets count the 16-byte object header.
    void* FieldAddress(uint32_t fieldOffset) const
    {
        return isObject ? static_cast<char*>(data) + fieldOffset
                        : static_cast<char*>(data) + extraOffset + fieldOffset - 16;
    }
    // The address methods of the value run on: the object, or the value in place.
    void* InvocationTarget() const { return isObject ? data : static_cast<char*>(data) + extraOffset; }
};

constexpr uint32_t kScriptFieldNoArray = 0xFFFFFFFFu;

// The array an array or list field holds, with its length (a list's count); kScriptFieldNoArray
// when there is none. Lives for one command on the transfer's thread.
struct ScriptFieldArraySlot
{
    ScriptingArrayPtr array = nullptr;
    uint32_t length = kScriptFieldNoArray;
};

struct ScriptFieldCommand;
struct ScriptFieldCommandData;
struct ScriptFieldExecContext;
typedef void (*ScriptFieldCommandCallback)(const ScriptFieldCommandData& command, ScriptFieldExecContext& context);

// What a command knows of its field, fixed when the list is built. Fields a kind of command does
// not use are zero.
struct ScriptFieldCommandData
{
    ScriptingFieldPtr field;
    const char* fieldName;
    const char* fieldClassName;
    ScriptingClassPtr fieldClass;
    uint32_t typeKind;
    uint32_t fieldOffset;
    uint32_t metaFlags;
    ScriptingClassPtr valueClass;
    uint32_t valueTypeKind;
    const char* elementClassName;
    ScriptFieldCommandCallback elementCallback;
    uint32_t subCommandCount;
    uint8_t isValueType;
    ScriptingMethodPtr method;
    uint8_t isBeforeSerialize;
    uint8_t isAfterDeserialize;
};

struct ScriptFieldCommand
{
    ScriptFieldCommandCallback callback;
    ScriptFieldCommandData data;
};

// The running position in a command range; a nested command moves next past its sub-commands.
// Owned by one run on one thread.
struct ScriptFieldCommandCursor
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* next;
    const ScriptFieldCommand* end;
    int32_t remaining;
    int32_t total;

    // A cursor over count commands from first.
    static ScriptFieldCommandCursor Over(const ScriptFieldCommand* first, uint32_t count);
    // The sub-commands of the running command; the running cursor moves past them.
    ScriptFieldCommandCursor TakeSubCommands(uint32_t count);
};

// What every callback gets: the addressed instance, the running cursor, the transfer and, for
// element callbacks, the array slot. One run, one thread.
struct ScriptFieldExecContext
{
    ScriptingInstanceRef instance;
    ScriptFieldCommandCursor* cursor;
    void* transfer;
    ScriptFieldArraySlot* slot;

    template<class T> T& Transfer() const { return *static_cast<T*>(transfer); }
};

// One value type's callbacks in a kind's table; read-only once the table is filled.
struct ScriptFieldTransferEntry
{
    ScriptingClassPtr klass = nullptr;
    ScriptFieldCommandCallback valueCallback = nullptr;
    ScriptFieldCommandCallback arrayCallback = nullptr;
    ScriptFieldCommandCallback fixedBufferCallback = nullptr;
    uint32_t metaFlags = 0;
    uint8_t holdsReferences = 0;
};

// The callbacks of one row, as a kind's filler gives them.
struct ScriptFieldRowCallbacks
{
    ScriptFieldCommandCallback valueCallback;
    ScriptFieldCommandCallback arrayCallback;
    ScriptFieldCommandCallback fixedBufferCallback;
};

enum { kScriptFieldRowCount = 32 };

// A kind's table: rows in the same order in every kind, plus the array, nested, object and
// serialization-callback slots. Filled once at scripting start-up, then shared read-only.
struct ScriptFieldTransferTable
{
    dynamic_array<ScriptFieldTransferEntry> entries;
    ScriptFieldCommandCallback serializationCallback = nullptr;
    ScriptFieldCommandCallback arrayField = nullptr;
    ScriptFieldTransferEntry nestedEntry;
    ScriptFieldTransferEntry objectEntry;

    ScriptFieldTransferTable();
    ~ScriptFieldTransferTable();

    // Empties the entries and appends the rows in their fixed order with the classes of the
    // scripting records, the given callbacks and the row meta flags; then sets the four special
    // slots. Row 32 (GUIStyle) comes from the immediate-mode GUI module and is left out without it.
    void Fill(const ScriptFieldRowCallbacks (&rows)[kScriptFieldRowCount], ScriptFieldCommandCallback serialization,
              ScriptFieldCommandCallback array, ScriptFieldRowCallbacks nested, ScriptFieldRowCallbacks object);

    static void FillBinaryRead(ScriptFieldTransferTable& table);
    static void FillBinaryWrite(ScriptFieldTransferTable& table);
    static void FillTypeTree(ScriptFieldTransferTable& table);
    static void FillRemapPPtrs(ScriptFieldTransferTable& table);
    static void FillSafeRead(ScriptFieldTransferTable& table);
    static void FillJsonRead(ScriptFieldTransferTable& table);
};

// A class's flat command list for one kind key; immutable once built, run by any thread.
struct ScriptFieldCommandList
{
    dynamic_array<ScriptFieldCommand> commands;
    uint8_t depthError = 0;

    ScriptFieldCommandList();
    // Runs the commands of the cursor against the instance.
    static void Execute(ScriptFieldCommandCursor& cursor, void* transfer, const ScriptingInstanceRef& instance);
};

void ExecuteScriptFieldCommands(const ScriptFieldCommandList& list, void* transfer, const ScriptingInstanceRef& instance);

enum { kScriptCommandListCacheSlots = 9 };
constexpr uint16_t kScriptFieldRemapKey = 0x107;

// The lists of one script class, one slot per kind key (at most 9); built once, then read-only.
struct ScriptCommandListCache
{
    struct Slot
    {
        uint16_t key = 0;
        ScriptFieldCommandList list;
    };
    int32_t count = 0;
    Slot slots[kScriptCommandListCacheSlots];
};

// Registry of the kinds' tables.
void RegisterScriptFieldTransferTable(int kindId, ScriptFieldTransferTable* table);
void RegisterScriptFieldTransferTables();
ScriptFieldTransferTable* GetScriptFieldTransferTable(uint16_t kindKey);
// Destroys every registered table (the registry's clean-up; also for tests that start again).
void DestroyScriptFieldTransferTables();

// Builds the list of a class for a kind key with the key's table; the flag carries the
// depth-limit report from one build to the next.
void BuildScriptTransferCommands(ScriptingClassPtr klass, uint16_t kindKey, const ScriptFieldTransferTable& table,
                                 ScriptFieldCommandList& list);

typedef void (*ScriptCommandListBuilder)(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t& depthErrorFlag);
void RegisterScriptCommandListBuilder(ScriptCommandListBuilder builder);
bool UnregisterScriptCommandListBuilder(ScriptCommandListBuilder builder);
// False (logged, nothing added) when the cache has no free slot or the key has no table.
bool AddKindToCommandListCache(uint16_t kindKey, ScriptingClassPtr klass, ScriptCommandListCache& cache,
                               uint8_t& depthErrorFlag);

// The list for the key from the script's cache, building the cache on first use; null without a
// script cache record.
const ScriptFieldCommandList* GetScriptCommandListCache(MonoScriptCache* script, uint16_t kindKey);
void DestroyScriptCommandListCache(ScriptCommandListCache* cache);

// Runs the cached list of the key (or a temporary one) over the instance. False, logged, when the
// kind has no registered table.
bool TransferScriptFields(void* transfer, uint16_t kindKey, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* script);

// ---- operations the kind callbacks share ----

// The wrapper of the engine object with the ID (null for 0 or a missing object).
ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags);

// Resolves an array field, or a List<T> field through its items array (at 16) and count (at 24).
// Lives for one command.
struct ScriptFieldArrayInfo
{
    ScriptingFieldPtr arrayField = nullptr;
    ScriptingInstanceRef arrayHolder;
    ScriptingClassPtr elementClass = nullptr;
    uint32_t isList = 0;
    ScriptingFieldPtr listField = nullptr;
    ScriptingInstanceRef listHolder;

    // False when a list object was needed and could not be created.
    static bool Init(ScriptFieldArrayInfo& info, const ScriptingInstanceRef& holder, ScriptingFieldPtr field);
    static ScriptFieldArraySlot GetArray(const ScriptFieldArrayInfo& info);
    static void SetArray(const ScriptFieldArrayInfo& info, const ScriptFieldArraySlot& slot);
    static ScriptingClassPtr GetElementClass(const ScriptFieldArrayInfo& info) { return info.elementClass; }
};

ScriptingObjectPtr GetFieldObject(const ScriptingInstanceRef& holder, ScriptingFieldPtr field);
// A null field yields a new constructed object, stored only when store is set; a failed
// allocation yields an empty reference.
ScriptingInstanceRef GetOrCreateFieldObject(ScriptingFieldPtr field, const ScriptingInstanceRef& holder, bool store);
ScriptingInstanceRef GetNestedScriptObjectTarget(const ScriptFieldCommandData& command, const ScriptingInstanceRef& holder);
// A new object of the class whose default constructor has run; null when allocation failed.
ScriptingObjectPtr NewConstructedScriptingObject(ScriptingClassPtr klass);

// Walks the elements of an array of nested objects, restarting the element run for each; a null
// class element is replaced by a new object first. One command, one thread.
struct ScriptFieldArrayElementIterator
{
    ScriptFieldArraySlot* slot;
    uint8_t isValueType;
    uint32_t elementSize;
    uint32_t index;
    ScriptingClassPtr elementClass;
    ScriptFieldCommandCursor* cursor;
    ScriptingInstanceRef element;
    ScriptFieldCommandCursor subCursor;

    void Init(ScriptFieldArraySlot* arraySlot, ScriptingClassPtr klass, const ScriptFieldCommandCursor& sub);
    // False when a null class element could not be replaced by a new object.
    bool MoveTo(uint32_t elementIndex);
};

// A nested-object command's run: its target, the running cursor moved past its sub-commands, and
// those run against the target. A target that could not be created (failed allocation) runs
// nothing, so no value is read or written through it.
void RunNestedScriptFieldCommands(const ScriptFieldCommandData& command, ScriptFieldExecContext& context);
// The array-or-list step of the reading kinds: the element callback reads into the field's array
// (made or replaced as it needs), which is then stored back into the field.
void ReadScriptFieldArrayOrList(const ScriptFieldCommandData& command, ScriptFieldExecContext& context);

// Runs a serialization-callback command's method on the context's instance.
void InvokeScriptFieldSerializationCallback(const ScriptFieldCommandData& command, const ScriptFieldExecContext& context);
