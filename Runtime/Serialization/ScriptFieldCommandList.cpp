/*
 * Turns a managed class into a flat list of field commands and runs that list against an instance
 * and a transfer. Callback tables, one per transfer kind, are registered first; the build looks up
 * the class of each serializable field in the table of its kind. A nested class places its
 * commands directly behind its own command, which holds their count. Running moves one cursor
 * through the list, and nested callbacks take their sub-commands from it, so building and running
 * must agree on that layout. TransferScriptFields uses the list cached on the script, or builds a
 * temporary one.
 */
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptFieldClassHelpers.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/Utilities/CoreString.h"
#include <cstring>

namespace
{
// Indexed by transfer kind, with null where a kind has no table. The registry owns the tables it
// points to.
dynamic_array<ScriptFieldTransferTable*>* s_Registry = nullptr;

// The class-library record the script manager holds; without a script manager nothing was looked
// up and every member is null.
const CommonScriptingClasses& CommonClasses()
{
    static const CommonScriptingClasses s_None = {};
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses() : s_None;
}
// Builders run when the cache of a script is first built, so one registered later does not reach
// caches that already exist.
dynamic_array<ScriptCommandListBuilder>* s_Builders = nullptr;

// The register functions also call this directly, so they may run before the init registry does.
// The null tests keep arrays that already hold entries.
void InitScriptFieldRegistry(void*)
{
    if (s_Registry == nullptr)
        s_Registry = ZELKO_NEW(dynamic_array<ScriptFieldTransferTable*>, kMemSerialization)(kMemSerialization);
    if (s_Builders == nullptr)
        s_Builders = ZELKO_NEW(dynamic_array<ScriptCommandListBuilder>, kMemSerialization)(kMemSerialization);
}

void CleanupScriptFieldRegistry(void*)
{
    // The tables have to go before the array that points to them. With the pointers null
    // afterwards, a late lookup returns null instead of reading freed memory.
    DestroyScriptFieldTransferTables();
    ZELKO_DELETE(s_Registry, kMemSerialization);
    s_Registry = nullptr;
    ZELKO_DELETE(s_Builders, kMemSerialization);
    s_Builders = nullptr;
}

InitCleanupRegistry::Node s_RegistryNode;
RegisterInitCleanup s_RegistryRegistration(s_RegistryNode, &InitScriptFieldRegistry, &CleanupScriptFieldRegistry, 0);

// The keys a script's cache is built for, as far as their tables are registered. A key has the
// transfer kind in its low byte, and a non-zero high byte asks for a references-only list: 0x0103
// would be kind 3, references only.
const uint16_t kBuiltinKeys[5] = {kTransferKindBinaryRead, kTransferKindBinaryWrite, kTransferKindTypeTree,
                                  kScriptFieldRemapKey, kTransferKindSafeRead};
}

// ---- tables ---------------------------------------------------------------------------------

ScriptFieldTransferTable::ScriptFieldTransferTable() : entries(kMemSerialization) {}
ScriptFieldTransferTable::~ScriptFieldTransferTable() = default;

void ScriptFieldTransferTable::Fill(const ScriptFieldRowCallbacks (&rows)[kScriptFieldRowCount],
                                    ScriptFieldCommandCallback serialization, ScriptFieldCommandCallback array,
                                    ScriptFieldRowCallbacks nested, ScriptFieldRowCallbacks object)
{
    const CommonScriptingClasses& s = CommonClasses();
    const CoreScriptingClasses& c = GetCoreScriptingClasses();
    // The order here is the row order of the callbacks: classes[i] is served by rows[i]. Moving or
    // adding a class needs the same change in the rows and in the row numbers tested below.
    const ScriptingClassPtr classes[kScriptFieldRowCount - 1] = {
        s.int32Class, s.booleanClass, s.singleClass, s.stringClass, c.vector3, c.vector3Int, c.vector2,
        c.vector2Int, c.quaternion, c.color, c.bounds, c.boundsInt, s.byteClass, s.int16Class, s.int64Class,
        s.charClass, c.vector4, c.rect, c.rectInt, c.matrix4x4, c.color32, c.layerMask, c.propertyName,
        c.animationCurve, c.gradient, c.rectOffset, s.sbyteClass, s.uint16Class, s.uint32Class, s.uint64Class,
        s.doubleClass};
    // Starting from empty lets a table be filled again without doubling its rows.
    entries.clear();
    for (int row = 0; row < kScriptFieldRowCount; ++row)
    {
        ScriptFieldTransferEntry entry;
        if (row < kScriptFieldRowCount - 1)
            entry.klass = classes[row];
        else
        {
            // Row 32, the GUI style, belongs to the immediate-mode GUI module: without it (or
            // without its managed style class) the tables keep the 31 rows of the core.
            IIMGUI* gui = GetIIMGUI();
            entry.klass = gui != nullptr ? gui->GetGUIStyleClass() : nullptr;
            if (entry.klass == nullptr)
                break;
            // A style's states and font are references.
            entry.holdsReferences = 1;
        }
        entry.valueCallback = rows[row].valueCallback;
        entry.arrayCallback = rows[row].arrayCallback;
        entry.fixedBufferCallback = rows[row].fixedBufferCallback;
        // Counted from zero, row 1 is the Boolean class and row 15 the Char class; only these two
        // rows add meta flags to the commands of their fields.
        entry.metaFlags = row == 1 ? 256u : row == 15 ? 0x2000000u : 0u;
        entries.push_back(entry);
    }
    serializationCallback = serialization;
    arrayField = array;
    // The nested and object entries stay outside entries, because no exact class match selects
    // them: the object entry is chosen by a subclass test and the nested one by
    // IsSerializableScriptClass, after the rows have been searched.
    nestedEntry = ScriptFieldTransferEntry();
    nestedEntry.valueCallback = nested.valueCallback;
    nestedEntry.arrayCallback = nested.arrayCallback;
    objectEntry = ScriptFieldTransferEntry();
    objectEntry.klass = c.object;
    objectEntry.valueCallback = object.valueCallback;
    objectEntry.arrayCallback = object.arrayCallback;
    objectEntry.holdsReferences = 1;
}

void RegisterScriptFieldTransferTable(int kindId, ScriptFieldTransferTable* table)
{
    InitScriptFieldRegistry(nullptr);
    // A negative kind is ignored, and the table then stays with the caller.
    if (kindId < 0)
        return;
    if (size_t(kindId) >= s_Registry->size())
    {
        // Slots between the old end and the new kind are filled with null, so lookups report those
        // kinds as having no table. Registering kind 5 in an empty registry makes six slots, five
        // of them null.
        s_Registry->reserve(size_t(kindId) + 1);
        s_Registry->resize_initialized(size_t(kindId) + 1, nullptr);
    }
    ScriptFieldTransferTable*& slot = (*s_Registry)[size_t(kindId)];
    // Ownership passes to the registry: a table that is replaced is destroyed, while registering
    // the same pointer again leaves it alive.
    if (slot != nullptr && slot != table)
        ZELKO_DELETE(slot, kMemSerialization);
    slot = table;
}

// Filling copies class pointers out of the script manager and the core class record, so both have
// to be looked up before this runs. A row filled too early keeps a null class and matches no
// field.
void RegisterScriptFieldTransferTables()
{
    typedef void (*Filler)(ScriptFieldTransferTable&);
    static const struct { int kind; Filler fill; } kKinds[5] = {
        {kTransferKindBinaryRead, &ScriptFieldTransferTable::FillBinaryRead},
        {kTransferKindBinaryWrite, &ScriptFieldTransferTable::FillBinaryWrite},
        {kTransferKindTypeTree, &ScriptFieldTransferTable::FillTypeTree},
        {kTransferKindPPtrRemap, &ScriptFieldTransferTable::FillRemapPPtrs},
        {kTransferKindSafeRead, &ScriptFieldTransferTable::FillSafeRead}};
    for (const auto& kind : kKinds)
    {
        ScriptFieldTransferTable* table = ZELKO_NEW(ScriptFieldTransferTable, kMemSerialization)();
        kind.fill(*table);
        RegisterScriptFieldTransferTable(kind.kind, table);
    }
}

ScriptFieldTransferTable* GetScriptFieldTransferTable(uint16_t kindKey)
{
    // Dropping the high byte makes the normal and the references-only key of a kind share one
    // table; the difference matters only while a list is built.
    const size_t kind = kindKey & 0xFF;
    return s_Registry != nullptr && kind < s_Registry->size() ? (*s_Registry)[kind] : nullptr;
}

void DestroyScriptFieldTransferTables()
{
    if (s_Registry == nullptr)
        return;
    for (ScriptFieldTransferTable*& table : *s_Registry)
    {
        ZELKO_DELETE(table, kMemSerialization);
        table = nullptr;
    }
    // The array itself stays allocated, so tables can be registered again later.
    s_Registry->clear();
}

// ---- building -------------------------------------------------------------------------------

namespace
{
// The state of one class walk. Going to a base class changes only walkedClass; entering a nested
// class replaces both classes and raises depth.
struct BuildContext
{
    ScriptingClassPtr walkedClass;
    ScriptingClassPtr mostDerivedClass;
    const CoreScriptingClasses* coreClasses;
    int32_t depth;
    uint16_t kindKey;
    const ScriptFieldTransferTable* table;
};

struct FieldDescriptor
{
    ScriptingFieldPtr field;
    ScriptingClassPtr fieldClass;
    ScriptingTypePtr type;
    uint32_t typeKind;
    uint16_t attributes;
    const char* name;
    uint8_t kindId;
    uint8_t referencesOnly;
    uint32_t metaFlags;
    int32_t depth;
    // Points to a descriptor in an outer stack frame of the running build, so it must not be kept
    // after the build returns.
    const FieldDescriptor* parent;
    // Arrays: the element.
    ScriptingClassPtr elementClass;
    uint32_t elementTypeKind;
};

ScriptingClassPtr GetScriptingElementClassOfArray(ScriptingClassPtr arrayClass)
{
    ScriptingTypePtr element = GetScriptingArrayElementType(arrayClass);
    return element != nullptr ? GetScriptingClassFromType(element) : nullptr;
}

bool IsReferencesOnly(uint16_t key) { return (key >> 8) != 0; }

void BuildClass(const BuildContext& context, bool baseWalk, const FieldDescriptor* parent, ScriptFieldCommandList& list);

void AddSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr klass,
                                     ScriptFieldCommandList& list, const ScriptFieldTransferTable& table, bool isBefore)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (interfaceMethod == nullptr || core.iSerializationCallbackReceiver == nullptr ||
        !ScriptingClassIsSubclassOf(klass, core.iSerializationCallbackReceiver))
        return;
    // The virtual lookup needs an object, so an instance is made just to find the method the class
    // really runs. Getting the interface method itself back counts as having no implementation.
    ScriptingObjectPtr probe = NewScriptingObject(klass);
    ScriptingMethodPtr method = probe != nullptr ? GetScriptingVirtualMethod(probe, interfaceMethod) : nullptr;
    if (method == nullptr || method == interfaceMethod)
        return;
    ScriptFieldCommand command;
    // Fields not set below stay null or 0. Clearing by memset is valid only while
    // ScriptFieldCommand remains a plain struct.
    std::memset(&command, 0, sizeof(command));
    command.callback = table.serializationCallback;
    command.data.method = method;
    command.data.isBeforeSerialize = isBefore ? 1 : 0;
    command.data.isAfterDeserialize = isBefore ? 0 : 1;
    list.commands.push_back(command);
}

// Gives, for example, "Game::Player.speed", or "Player.speed" when the declaring class has no
// namespace.
core::string GetScriptFieldFullName(const FieldDescriptor& descriptor)
{
    ScriptingClassPtr declaring = GetScriptingFieldClass(descriptor.field);
    const char* namespaze = GetScriptingClassNamespace(declaring);
    if (namespaze != nullptr && namespaze[0] != 0)
        return Format("%s::%s.%s", namespaze, GetScriptingClassName(declaring), descriptor.name);
    return Format("%s.%s", GetScriptingClassName(declaring), descriptor.name);
}

void ReportDepthLimit(const FieldDescriptor& refused, ScriptFieldCommandList& list)
{
    // Only the first refusal is logged. AddNested passes depthError into and out of nested lists,
    // and the cache passes it from one kind to the next, so a cyclic class does not log the same
    // warning for each path and kind.
    if (list.depthError)
        return;
    core::string hierarchy;
    // Numbers count down from the refused field: it gets 8, the field holding its class 7, and so
    // on outward. The chain ends early at a field that was reached through a base class, because
    // such fields have no parent.
    int number = 8;
    for (const FieldDescriptor* d = &refused; d != nullptr; d = d->parent, --number)
    {
        hierarchy += Format("%i: %s\n", number, GetScriptFieldFullName(*d).c_str());
    }
    core::string message = Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition "
                                  "cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                                  7, GetScriptFieldFullName(refused).c_str(), hierarchy.c_str());
    DebugStringToFile(message.c_str(), "", 76, kScriptingWarning, 0);
    list.depthError = 1;
}

bool CheckFieldSerializable(ScriptFieldCommandList& list, const FieldDescriptor& d)
{
    const CommonScriptingClasses& common = CommonClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // These attribute bits rule a field out first, so neither its visibility nor an attribute
    // further down can bring it back.
    if ((d.attributes & (0x10 | 0x20 | 0x80)) != 0)
        return false;
    if (IsGenericDictionaryClass(d.fieldClass))
        return false;
    if (d.typeKind == 18 && d.fieldClass != nullptr)
    {
        if (common.multicastDelegateClass != nullptr && ScriptingClassIsSubclassOf(d.fieldClass, common.multicastDelegateClass))
            return false;
        // A field of its own declaring class, such as a Node inside Node, would nest without end.
        // Classes derived from core.object pass, because they are handled as references and their
        // fields are not walked.
        if (d.fieldClass == GetScriptingFieldClass(d.field) &&
            !(core.object != nullptr && ScriptingClassIsSubclassOf(d.fieldClass, core.object)))
            return false;
    }
    // This ends the recursion for classes that contain each other, such as A holding B holding A.
    // Only kinds that can lead deeper are refused, so a plain number at depth 8 is still accepted.
    if (d.depth >= 8 && (d.typeKind == 18 || d.typeKind == 29 || IsGenericListClass(d.fieldClass)))
    {
        ReportDepthLimit(d, list);
        return false;
    }
    if (std::strchr(d.name, '.') != nullptr)
        return false;
    // What is left to decide is whether the field was opted in: by these attribute bits alone, by
    // an attribute on the declaring class, or by one on the field itself.
    if ((d.attributes & 7) == 6)
        return true;
    ScriptingClassPtr declaring = GetScriptingFieldClass(d.field);
    if (core.serializePrivateVariables != nullptr && ScriptingClassHasAttribute(declaring, core.serializePrivateVariables))
        return true;
    return core.serializeField != nullptr && ScriptingFieldHasAttribute(d.field, core.serializeField);
}

bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || (GetScriptingClassFlags(klass) & 0x2000) == 0 || IsScriptingClassAbstract(klass) ||
        IsScriptingClassInterface(klass))
        return false;
    ScriptingImagePtr image = GetScriptingClassImage(klass);
    // Classes of the core library are never nested, so a field of such a class gets a command only
    // through a table row.
    if (image == nullptr || image == GetScriptingCorlibImage())
        return false;
    // Once an assembly table exists, a class qualifies only if its image is listed there. Without
    // a table, images other than the core library's are accepted.
    if (const ScriptingAssemblyTable* assemblies = GetScriptingAssemblyTable())
    {
        for (ScriptingImagePtr loaded : assemblies->images)
            if (loaded == image)
                return true;
        return false;
    }
    return true;
}

const ScriptFieldTransferEntry* FindScriptFieldTransferEntry(const ScriptFieldTransferTable& table, ScriptingClassPtr klass,
                                                             const FieldDescriptor& d)
{
    if (klass == nullptr)
        return nullptr;
    // An enum is looked up by its underlying class, so one based on a byte uses the byte row. The
    // underlying kinds 10 and 11 are reported as an error and get no entry.
    if (IsScriptingClassEnum(klass))
    {
        ScriptingTypePtr underlyingType = GetScriptingClassElementType(klass);
        ScriptingClassPtr underlying = underlyingType != nullptr ? GetScriptingClassFromType(underlyingType) : nullptr;
        const uint8_t code = underlyingType != nullptr ? GetScriptingTypeKind(underlyingType) : 0;
        if (code == 10 || code == 11)
        {
            const core::string message = FormatUnsupportedEnumFieldMessage(d.field);
            DebugStringToFile(message.c_str(), "", 115, kError, 0);
            return nullptr;
        }
        klass = underlying;
    }
    // Rows match the exact class, so a class derived from a listed one does not get its row. They
    // are searched before the subclass test below, which lets a row win over the general object
    // entry.
    for (const ScriptFieldTransferEntry& entry : table.entries)
        if (entry.klass == klass)
            return &entry;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (GetScriptingTypeKind(GetScriptingTypeOfClass(klass)) == 18 && core.object != nullptr && ScriptingClassIsSubclassOf(klass, core.object))
        return &table.objectEntry;
    return nullptr;
}

// Sets up the parts shared by the field commands. The callback is still null when this returns,
// and Execute skips null callbacks, so the caller has to choose one. For arrays and lists the
// caller also replaces valueClass and valueTypeKind with those of the element.
ScriptFieldCommand MakeFieldCommand(const FieldDescriptor& d)
{
    ScriptFieldCommand command;
    std::memset(&command, 0, sizeof(command));
    command.data.field = d.field;
    command.data.fieldName = d.name;
    command.data.fieldClass = d.fieldClass;
    command.data.fieldClassName = d.fieldClass != nullptr ? GetScriptingClassName(d.fieldClass) : nullptr;
    command.data.typeKind = d.typeKind;
    command.data.fieldOffset = uint32_t(GetScriptingFieldOffset(d.field));
    command.data.metaFlags = d.metaFlags;
    command.data.valueClass = d.fieldClass;
    command.data.valueTypeKind = d.typeKind;
    command.data.isValueType = d.fieldClass != nullptr && IsScriptingClassValueType(d.fieldClass) ? 1 : 0;
    return command;
}

// Builds the sub-list of a nested class and appends command + sub-commands unless the list is
// references-only and the sub-list is empty.
void AddNested(const BuildContext& context, ScriptingClassPtr klass, int32_t depth, const FieldDescriptor& parent,
               ScriptFieldCommand command, ScriptFieldCommandList& list)
{
    ScriptFieldCommandList sub;
    sub.depthError = list.depthError;
    BuildContext subContext = context;
    subContext.walkedClass = klass;
    subContext.mostDerivedClass = klass;
    subContext.depth = depth;
    BuildClass(subContext, false, &parent, sub);
    list.depthError |= sub.depthError;
    if (IsReferencesOnly(context.kindKey) && sub.commands.empty())
        return;
    // The count covers the nested commands at every level below. If the class has two ints and a
    // struct of three floats, it is 6: two ints, the struct's own command and its three floats.
    // The struct's command in turn holds a count of 3.
    command.data.subCommandCount = uint32_t(sub.commands.size());
    list.commands.push_back(command);
    for (const ScriptFieldCommand& c : sub.commands)
        list.commands.push_back(c);
}

void AddFieldTransferCommands(const BuildContext& context, const FieldDescriptor& d, ScriptFieldCommandList& list)
{
    const ScriptFieldTransferTable& table = *context.table;
    const bool referencesOnly = IsReferencesOnly(context.kindKey);
    const CommonScriptingClasses& common = CommonClasses();
    ScriptFieldCommand command = MakeFieldCommand(d);

    if (d.typeKind == 29 || IsGenericListClass(d.fieldClass))
    {
        ScriptFieldArrayInfo info;
        // With no holder, Init only works out the classes, and it finds the element class the same
        // way for arrays and lists.
        ScriptFieldArrayInfo::Init(info, ScriptingInstanceRef(), d.field);
        ScriptingClassPtr element = info.elementClass;
        if (element == nullptr)
            return;
        FieldDescriptor copy = d;
        // The array and its element class together cost one level: the fields of a class held in
        // an array at depth 0 are at depth 1, the same as for a class held directly.
        copy.depth = d.depth + 1;
        copy.elementClass = element;
        copy.elementTypeKind = GetScriptingTypeKind(GetScriptingTypeOfClass(element));
        command.callback = table.arrayField;
        command.data.valueClass = element;
        command.data.valueTypeKind = copy.elementTypeKind;
        const ScriptFieldTransferEntry* row = FindScriptFieldTransferEntry(table, element, copy);
        if (row != nullptr)
            command.data.metaFlags |= row->metaFlags;
        if (row != nullptr && row->arrayCallback != nullptr)
        {
            // A references-only pass has nothing to visit in elements of such a row, so the field
            // gets no command.
            if (referencesOnly && row->holdsReferences == 0)
                return;
            command.data.elementCallback = row->arrayCallback;
            list.commands.push_back(command);
            return;
        }
        // Only these two element kinds can be nested, so an array of arrays, which has no row
        // either, ends up without a command.
        if ((copy.elementTypeKind == 17 || copy.elementTypeKind == 18) && IsSerializableScriptClass(element))
        {
            command.data.elementCallback = table.nestedEntry.arrayCallback;
            command.data.elementClassName = GetScriptingClassName(element);
            AddNested(context, element, copy.depth, copy, command, list);
        }
        return;
    }

    // C# allows fixed buffers only inside a struct, so the field always has a parent, namely the
    // field that holds the struct.
    if (d.typeKind == 17 && d.parent != nullptr && common.fixedBufferAttributeClass != nullptr &&
        ScriptingFieldHasAttribute(d.field, common.fixedBufferAttributeClass))
    {
        ScriptingFieldPtr elementField = FindScriptingFieldByName(d.fieldClass, "FixedElementField");
        ScriptingClassPtr element = elementField != nullptr ? GetScriptingClassFromType(GetScriptingFieldType(elementField)) : nullptr;
        // The search decides the matter: a buffer whose element class has no row, or no fixed
        // buffer callback, gets no command and does not fall through to the nested case.
        for (const ScriptFieldTransferEntry& entry : table.entries)
            if (entry.klass == element && element != nullptr)
            {
                if (entry.fixedBufferCallback == nullptr)
                    return;
                command.callback = entry.fixedBufferCallback;
                command.data.metaFlags |= entry.metaFlags | 0x8000000u;
                list.commands.push_back(command);
                return;
            }
        return;
    }

    // Rows are tried before nesting, so a class that has a row is transferred by it even if its
    // fields could be walked.
    const ScriptFieldTransferEntry* row = FindScriptFieldTransferEntry(table, d.fieldClass, d);
    if (row != nullptr && row->valueCallback != nullptr)
    {
        if (referencesOnly && row->holdsReferences == 0)
            return;
        command.callback = row->valueCallback;
        command.data.metaFlags |= row->metaFlags;
        list.commands.push_back(command);
        return;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Generic instances of kind 21 are not nested otherwise. The exposed reference is let through
    // by comparing the name of its generic definition, not the class pointer.
    const bool exposed = d.typeKind == 21 && core.exposedReference_1 != nullptr && d.fieldClass != nullptr &&
                         GetScriptingGenericClassDefinition(d.fieldClass) != nullptr &&
                         std::strcmp(GetScriptingClassName(GetScriptingGenericClassDefinition(d.fieldClass)),
                                     GetScriptingClassName(core.exposedReference_1)) == 0;
    if ((d.typeKind == 17 || d.typeKind == 18 || exposed) && IsSerializableScriptClass(d.fieldClass))
    {
        command.callback = table.nestedEntry.valueCallback;
        AddNested(context, d.fieldClass, d.depth + 1, d, command, list);
    }
}

// The walk stops below the engine's base classes, so their fields add no commands to a derived
// script. Only bases are tested, not the class the walk starts from.
bool EndsFieldWalk(ScriptingClassPtr base)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    return base == nullptr || base == core.monoBehaviour || base == core.scriptableObject || base == core.object ||
           base == CommonClasses().objectClass || IsScriptingClassGenericDictionary(base);
}

void BuildClass(const BuildContext& context, bool baseWalk, const FieldDescriptor* parent, ScriptFieldCommandList& list)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // This command comes first and the after-deserialize one last, so the object can prepare its
    // fields before they are written and rebuild its state once they have all been read. Base
    // walks add neither, or the same object would be called once per base class.
    if (!baseWalk)
        AddSerializationCallbackCommand(core.iSerializationCallbackReceiver_OnBeforeSerialize, context.walkedClass, list, *context.table, true);
    ScriptingClassPtr base = GetScriptingClassParent(context.walkedClass);
    // Base class fields go in ahead of the class's own. Commands run in list order, so this is
    // also the order of the fields in a binary stream, and changing it would change the stored
    // format.
    if (!EndsFieldWalk(base))
    {
        BuildContext baseContext = context;
        baseContext.walkedClass = base;
        BuildClass(baseContext, true, nullptr, list);
    }
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    GetScriptingClassFields(context.walkedClass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        FieldDescriptor d;
        std::memset(&d, 0, sizeof(d));
        d.field = field;
        d.type = GetScriptingFieldType(field);
        d.fieldClass = GetScriptingClassFromType(d.type);
        d.typeKind = GetScriptingTypeKind(d.type);
        d.attributes = GetScriptingFieldFlags(field);
        d.name = GetScriptingFieldName(field);
        d.kindId = uint8_t(context.kindKey & 0xFF);
        d.referencesOnly = uint8_t(context.kindKey >> 8);
        d.depth = context.depth;
        d.parent = baseWalk ? nullptr : parent;
        if (CheckFieldSerializable(list, d))
            AddFieldTransferCommands(context, d, list);
    }
    if (!baseWalk)
        AddSerializationCallbackCommand(core.iSerializationCallbackReceiver_OnAfterDeserialize, context.walkedClass, list, *context.table, false);
}
}

void BuildScriptTransferCommands(ScriptingClassPtr klass, uint16_t kindKey, const ScriptFieldTransferTable& table,
                                 ScriptFieldCommandList& list)
{
    BuildContext context = {klass, klass, &GetCoreScriptingClasses(), 0, kindKey, &table};
    BuildClass(context, false, nullptr, list);
}

// ---- builders and the per-script cache --------------------------------------------------------

void RegisterScriptCommandListBuilder(ScriptCommandListBuilder builder)
{
    InitScriptFieldRegistry(nullptr);
    // A builder listed twice would run twice for a cache and use up two of its limited slots for
    // the same key.
    for (ScriptCommandListBuilder existing : *s_Builders)
        if (existing == builder)
            return;
    s_Builders->push_back(builder);
}

bool UnregisterScriptCommandListBuilder(ScriptCommandListBuilder builder)
{
    if (s_Builders == nullptr)
        return false;
    for (size_t i = 0; i < s_Builders->size(); ++i)
        if ((*s_Builders)[i] == builder)
        {
            s_Builders->erase(s_Builders->begin() + i);
            return true;
        }
    return false;
}

bool AddKindToCommandListCache(uint16_t kindKey, ScriptingClassPtr klass, ScriptCommandListCache& cache,
                               uint8_t& depthErrorFlag)
{
    const ScriptFieldTransferTable* table = GetScriptFieldTransferTable(kindKey);
    // A kind that finds no free slot can still be transferred: the cache lookup returns null for
    // it, and TransferScriptFields builds a temporary list on each call.
    ZELKO_FAIL_IF(cache.count >= kScriptCommandListCacheSlots || table == nullptr, false,
                  "Script command list cache: no room or no table for kind key %u", unsigned(kindKey));
    ScriptCommandListCache::Slot& slot = cache.slots[cache.count];
    slot.key = kindKey;
    // The flag goes in and comes back out, so a depth warning logged for one kind is not repeated
    // when the next kind is built.
    slot.list.depthError = depthErrorFlag;
    BuildScriptTransferCommands(klass, kindKey, *table, slot.list);
    slot.list.commands.shrink_to_fit();
    depthErrorFlag |= slot.list.depthError;
    ++cache.count;
    return true;
}

void DestroyScriptCommandListCache(ScriptCommandListCache* cache)
{
    if (cache != nullptr)
        ZELKO_DELETE(cache, kMemMono);
}

const ScriptFieldCommandList* GetScriptCommandListCache(MonoScriptCache* script, uint16_t kindKey)
{
    if (script == nullptr)
        return nullptr;
    // Acquire pairs with the release side of the exchange below, so a thread that sees the pointer
    // also sees the finished lists behind it.
    ScriptCommandListCache* cache = script->commandListCache.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        ScriptCommandListCache* built = ZELKO_NEW_ALIGNED(ScriptCommandListCache, kMemMono, 16)();
        uint8_t depthError = 0;
        for (uint16_t key : kBuiltinKeys)
            if (GetScriptFieldTransferTable(key) != nullptr)
                AddKindToCommandListCache(key, script->klass, *built, depthError);
        if (s_Builders != nullptr)
            for (ScriptCommandListBuilder builder : *s_Builders)
                builder(script->klass, *built, depthError);
        ScriptCommandListCache* expected = nullptr;
        // Several threads may build a cache for the same script at once. The first exchange wins;
        // a thread that loses destroys its own copy and uses the winner's, which the failed
        // exchange has left in expected.
        if (script->commandListCache.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
            cache = built;
        else
        {
            DestroyScriptCommandListCache(built);
            cache = expected;
        }
    }
    // The result points into the cache, so it is valid only as long as the cache is.
    for (int i = 0; i < cache->count; ++i)
        if (cache->slots[i].key == kindKey)
            return &cache->slots[i].list;
    return nullptr;
}

// ---- running ---------------------------------------------------------------------------------

ScriptFieldCommandList::ScriptFieldCommandList() : commands(kMemDynamicArray) {}

// Both begin and next start at the first command, which is what later allows a cursor over
// sub-commands to be rewound.
ScriptFieldCommandCursor ScriptFieldCommandCursor::Over(const ScriptFieldCommand* first, uint32_t count)
{
    return ScriptFieldCommandCursor{first, first, first + count, int32_t(count), int32_t(count)};
}

ScriptFieldCommandCursor ScriptFieldCommandCursor::TakeSubCommands(uint32_t count)
{
    // A count above what is left is cut down, so next cannot pass end: with 4 commands left,
    // asking for 6 takes 4.
    const uint32_t available = next <= end ? uint32_t(end - next) : 0;
    if (count > available)
        count = available;
    ScriptFieldCommandCursor sub = Over(next, count);
    // Moving past the range hands it over to the sub-cursor. Otherwise the loop that owns this
    // cursor would run the same commands again on the outer object.
    next += count;
    remaining = int32_t(end - next);
    return sub;
}

void ScriptFieldCommandList::Execute(ScriptFieldCommandCursor& cursor, void* transfer, const ScriptingInstanceRef& instance)
{
    ScriptFieldExecContext context = {instance, &cursor, transfer, nullptr};
    while (cursor.next < cursor.end)
    {
        const ScriptFieldCommand* command = cursor.next;
        // The cursor has to be past the command before its callback runs, because a nested
        // callback takes its sub-commands starting at next.
        cursor.next = command + 1;
        cursor.remaining = int32_t(cursor.end - cursor.next);
        if (command->callback != nullptr)
            command->callback(command->data, context);
    }
}

void ExecuteScriptFieldCommands(const ScriptFieldCommandList& list, void* transfer, const ScriptingInstanceRef& instance)
{
    // All progress is kept in this local cursor and the list is only read, so one cached list can
    // serve overlapping runs.
    ScriptFieldCommandCursor cursor = ScriptFieldCommandCursor::Over(list.commands.data(), uint32_t(list.commands.size()));
    ScriptFieldCommandList::Execute(cursor, transfer, instance);
}

bool TransferScriptFields(void* transfer, uint16_t kindKey, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* script)
{
    const ScriptFieldTransferTable* table = GetScriptFieldTransferTable(kindKey);
    ZELKO_FAIL_IF(table == nullptr, false, "No script field transfer table is registered for kind %u", unsigned(kindKey & 0xFF));
    ScriptingInstanceRef instanceRef;
    instanceRef.data = instance;
    instanceRef.klass = klass;
    // Null comes back for a null script and for a key without a slot; the list built below then
    // lives for this call only.
    const ScriptFieldCommandList* cached = GetScriptCommandListCache(script, kindKey);
    if (cached != nullptr)
    {
        ExecuteScriptFieldCommands(*cached, transfer, instanceRef);
        return true;
    }
    ScriptFieldCommandList temporary;
    BuildScriptTransferCommands(klass, kindKey, *table, temporary);
    ExecuteScriptFieldCommands(temporary, transfer, instanceRef);
    return true;
}

// ---- shared operations -----------------------------------------------------------------------

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags)
{
    // ID 0 is the null reference and needs no lookup.
    if (instanceID == 0)
        return nullptr;
    // As the engine's own references are resolved while a file loads: an object of the same
    // file is still pending then, and only the loader finds it.
    return GetOrCreateScriptingWrapper(ResolveInstanceIDForTransfer(instanceID, (transferFlags & kTransferResolveFromMemory) != 0));
}

ScriptingObjectPtr NewConstructedScriptingObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = klass != nullptr ? NewScriptingObject(klass) : nullptr;
    if (object != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        // A constructor that throws does not stop the caller: the exception is taken up here and
        // the object is still returned.
        RunScriptingDefaultConstructor(object, &exception);
    }
    return object;
}

ScriptingObjectPtr GetFieldObject(const ScriptingInstanceRef& holder, ScriptingFieldPtr field)
{
    if (!holder.HasData())
        return nullptr;
    return *static_cast<ScriptingObjectPtr*>(holder.FieldAddress(uint32_t(GetScriptingFieldOffset(field))));
}

ScriptingInstanceRef GetOrCreateFieldObject(ScriptingFieldPtr field, const ScriptingInstanceRef& holder, bool store)
{
    ScriptingInstanceRef result;
    if (!holder.HasData())
        return result;
    ScriptingClassPtr klass = GetScriptingClassFromType(GetScriptingFieldType(field));
    ScriptingObjectPtr object = GetFieldObject(holder, field);
    if (object == nullptr)
    {
        object = NewConstructedScriptingObject(klass);
        if (object == nullptr)
            return result;
        // With store false the new object is not yet in the holder. List handling relies on this:
        // a null list field stays null on a write, and on a read SetArray puts the list in place
        // once its array is ready.
        if (store)
            *static_cast<ScriptingObjectPtr*>(holder.FieldAddress(uint32_t(GetScriptingFieldOffset(field)))) = object;
    }
    result.data = object;
    // The class is taken from the object and not from the field, so an instance of a derived class
    // keeps its own class.
    result.klass = GetScriptingObjectClass(object);
    return result;
}

bool ScriptFieldArrayInfo::Init(ScriptFieldArrayInfo& info, const ScriptingInstanceRef& holder, ScriptingFieldPtr field)
{
    info = ScriptFieldArrayInfo();
    ScriptingTypePtr type = GetScriptingFieldType(field);
    ScriptingClassPtr klass = GetScriptingClassFromType(type);
    if (GetScriptingTypeKind(type) == 29)
    {
        info.arrayField = field;
        info.arrayHolder = holder;
        info.elementClass = klass != nullptr ? GetScriptingElementClassOfArray(klass) : nullptr;
        return true;
    }
    if (!IsGenericListClass(klass))
        return false;
    // A list keeps its elements in an array inside the list object. So arrayHolder becomes the
    // list, and listField and listHolder remember where the list itself belongs.
    info.isList = 1;
    info.listField = field;
    info.listHolder = holder;
    info.arrayField = GetListItemsField(klass);
    if (info.arrayField == nullptr)
        return false;
    ScriptingClassPtr arrayClass = GetScriptingClassFromType(GetScriptingFieldType(info.arrayField));
    info.elementClass = arrayClass != nullptr ? GetScriptingElementClassOfArray(arrayClass) : nullptr;
    // The build step passes no holder and needs only the classes. With a holder, a null list field
    // gives a new list that is not stored yet.
    if (holder.HasData())
    {
        info.arrayHolder = GetOrCreateFieldObject(field, holder, false);
        return info.arrayHolder.HasData();
    }
    return true;
}

ScriptFieldArraySlot ScriptFieldArrayInfo::GetArray(const ScriptFieldArrayInfo& info)
{
    ScriptFieldArraySlot slot;
    // The untouched slot tells callers that there is no array, which they test for as
    // kScriptFieldNoArray; an existing empty array reports length 0 instead.
    if (!info.arrayHolder.HasData() || info.arrayField == nullptr)
        return slot;
    slot.array = GetFieldObject(info.arrayHolder, info.arrayField);
    if (slot.array == nullptr)
        return slot;
    // The length of a list is its own element count, read from the list object, and not the length
    // of its backing array: a list of 3 elements may have an array with room for 4.
    if (info.isList)
        slot.length = uint32_t(*reinterpret_cast<const int32_t*>(static_cast<char*>(info.arrayHolder.data) + 24));
    else
        slot.length = uint32_t(GetScriptingArrayLength(slot.array));
    return slot;
}

void ScriptFieldArrayInfo::SetArray(const ScriptFieldArrayInfo& info, const ScriptFieldArraySlot& slot)
{
    if (!info.arrayHolder.HasData() || info.arrayField == nullptr)
        return;
    *static_cast<ScriptingObjectPtr*>(info.arrayHolder.FieldAddress(uint32_t(GetScriptingFieldOffset(info.arrayField)))) = slot.array;
    // The count has to change together with the array, or the list would show too few elements or
    // read past the new array.
    if (info.isList)
    {
        *reinterpret_cast<int32_t*>(static_cast<char*>(info.arrayHolder.data) + 24) = int32_t(slot.length);
        // Needed when Init had to create the list, since the field does not point to it until now.
        // For a list that was already there, this stores the same pointer again.
        if (info.listHolder.HasData())
            *static_cast<ScriptingObjectPtr*>(info.listHolder.FieldAddress(uint32_t(GetScriptingFieldOffset(info.listField)))) =
                static_cast<ScriptingObjectPtr>(info.arrayHolder.data);
    }
}

ScriptingInstanceRef GetNestedScriptObjectTarget(const ScriptFieldCommandData& command, const ScriptingInstanceRef& holder)
{
    ScriptingInstanceRef target;
    if (holder.HasData())
    {
        if (command.isValueType)
        {
            // An embedded struct is not an object of its own, so the target keeps the holder's
            // data pointer and differs only in its offset.
            target.isObject = 0;
            target.data = holder.data;
            target.klass = command.fieldClass;
            // Field offsets include a 16-byte object header that an embedded struct does not have.
            // For a struct at offset 40 in a class the result is 40; for a field at 24 inside that
            // struct it is 24 + 40 - 16 = 48.
            target.extraOffset = int32_t(command.fieldOffset) + (holder.isObject ? 0 : holder.extraOffset - 16);
            return target;
        }
        // An object already in the field is reused, so values that are not transferred survive; a
        // null field gets a new object, stored at once.
        return GetOrCreateFieldObject(command.field, holder, true);
    }
    target.klass = command.fieldClass;
    // Without a holder a struct still gets a fresh instance to work on. A class target stays
    // empty, and RunNestedScriptFieldCommands then runs none of its commands.
    if (command.isValueType)
        target.data = NewScriptingObject(command.fieldClass);
    return target;
}

void ScriptFieldArrayElementIterator::Init(ScriptFieldArraySlot* arraySlot, ScriptingClassPtr klass,
                                           const ScriptFieldCommandCursor& sub)
{
    slot = arraySlot;
    elementClass = klass;
    isValueType = klass != nullptr && IsScriptingClassValueType(klass) ? 1 : 0;
    // Only value type elements are placed by this size; class elements are reached through their
    // references.
    elementSize = klass != nullptr ? uint32_t(GetScriptingArrayElementSizeOfClass(klass)) : 8;
    index = 0;
    // This points into the iterator itself, so a copy of the iterator would still refer to the
    // original's subCursor.
    cursor = &subCursor;
    subCursor = sub;
    element = ScriptingInstanceRef();
}

bool ScriptFieldArrayElementIterator::MoveTo(uint32_t elementIndex)
{
    index = elementIndex;
    // After an element next stands at the end of the range, so without the rewind nothing would
    // run for the following ones.
    subCursor.next = subCursor.begin;
    subCursor.remaining = subCursor.total;
    element = ScriptingInstanceRef();
    element.klass = elementClass;
    if (isValueType)
    {
        element.isObject = 0;
        element.data = slot->array;
        // Struct elements lie inline, starting 32 bytes into the array object: with 12-byte
        // elements, index 2 is at 2 * 12 + 32 = 56.
        element.extraOffset = int32_t(elementIndex * elementSize + 32);
        return true;
    }
    ScriptingObjectPtr* address = GetScriptingArrayObjectElementPtr(slot->array, int32_t(elementIndex));
    // Sub-commands need an instance, so a null element is filled with a new object that stays in
    // the array. Existing elements are reused as they are.
    if (*address == nullptr)
    {
        ScriptingObjectPtr created = NewConstructedScriptingObject(elementClass);
        if (created == nullptr)
            return false;
        *address = created;
    }
    element.data = *address;
    return true;
}

void ReadScriptFieldArrayOrList(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    ScriptFieldArrayInfo info;
    ScriptFieldArraySlot slot;
    if (context.instance.HasData() && ScriptFieldArrayInfo::Init(info, context.instance, command.field))
        slot = ScriptFieldArrayInfo::GetArray(info);
    ScriptFieldExecContext elementContext = context;
    elementContext.slot = &slot;
    command.elementCallback(command, elementContext);
    // The callback may have swapped the array or changed the length, so the slot goes back into
    // the field. If there was no instance, info is still empty and SetArray does nothing.
    if (slot.length != kScriptFieldNoArray)
        ScriptFieldArrayInfo::SetArray(info, slot);
}

void RunNestedScriptFieldCommands(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    ScriptingInstanceRef target = GetNestedScriptObjectTarget(command, context.instance);
    // The sub-commands are taken even when there is no target; otherwise the outer loop would run
    // them on the holder.
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    if (target.HasData())
        ScriptFieldCommandList::Execute(sub, context.transfer, target);
}

void InvokeScriptFieldSerializationCallback(const ScriptFieldCommandData& command, const ScriptFieldExecContext& context)
{
    if (command.method == nullptr || !context.instance.HasData())
        return;
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(command.method, context.instance.InvocationTarget(), nullptr, &exception);
    // An exception from the script is logged and goes no further, so the transfer carries on with
    // the next command.
    if (exception != nullptr)
        ErrorString(GetScriptingExceptionMessage(exception).c_str());
}
