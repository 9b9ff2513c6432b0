// The JSON read transfer over any text: into a record that holds every value form the transfer
// reads (each scalar width and its meta-flag forms, strings, arrays of values, of strings, of arrays
// and of records, pairs, object references and the math value types with members), read once copied
// and once in place with its top-level members looked up by name; then into managed script
// objects through the JSON script-field kind, as a script's fields are filled from JSON text.
#include <cstring>
#include <utility>
#include <vector>
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/JSON/ScriptFieldJsonRead.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Serialization/SafeReadConverterTable.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/ScriptFieldTestClasses.h"

namespace JsonReadFuzz
{
// A script with the value types of the scripting API beside the test scripts' fields.
struct ValueScript : ZelkoEngine::MonoBehaviour
{
    int8_t tiny;
    uint16_t wide;
    int64_t big;
    uint64_t huge;
    double precise;
    bool flag;
    ManagedString* text;
    ZelkoEngine::Vector2 point;
    ZelkoEngine::Vector3Int cell;
    ZelkoEngine::Quaternion rotation;
    ZelkoEngine::Color color;
    ZelkoEngine::Rect area;
    ZelkoEngine::Bounds bounds;
    ZelkoEngine::Matrix4x4 matrix;
    ScriptFieldTests::ExampleData data;
    ScriptFieldTests::CycleA* cycle;
    ZELKO_MANAGED_CLASS();
};
}

ZELKO_BEGIN_MANAGED_CLASS(JsonReadFuzz::ValueScript, "Assembly-CSharp.dll", "", "JsonReadFuzzValueScript", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(tiny, kManagedFieldPublic)
    ZELKO_FIELD(wide, kManagedFieldPublic)
    ZELKO_FIELD(big, kManagedFieldPublic)
    ZELKO_FIELD(huge, kManagedFieldPublic)
    ZELKO_FIELD(precise, kManagedFieldPublic)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(text, kManagedFieldPublic)
    ZELKO_FIELD(point, kManagedFieldPublic)
    ZELKO_FIELD(cell, kManagedFieldPublic)
    ZELKO_FIELD(rotation, kManagedFieldPublic)
    ZELKO_FIELD(color, kManagedFieldPublic)
    ZELKO_FIELD(area, kManagedFieldPublic)
    ZELKO_FIELD(bounds, kManagedFieldPublic)
    ZELKO_FIELD(matrix, kManagedFieldPublic)
    ZELKO_FIELD(data, kManagedFieldPublic)
    ZELKO_FIELD(cycle, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
struct FuzzPoint
{
    static const char* GetTypeString() { return "FuzzPoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(2);
        t.Transfer(x, "x");
        t.Transfer(name, "name");
        t.Transfer(children, "children");
    }
    float x = 0;
    core::string name;
    dynamic_array<int32_t> children;
};

struct FuzzRecord
{
    static const char* GetTypeString() { return "FuzzRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(m_Bool, "m_Bool");
        t.Transfer(m_Char, "m_Char");
        t.Transfer(m_SByte, "m_SByte");
        t.Transfer(m_Byte, "m_Byte");
        t.Transfer(m_FlagByte, "m_FlagByte", kMetaBit8);
        t.Transfer(m_Short, "m_Short");
        t.Transfer(m_UShort, "m_UShort");
        t.Transfer(m_Int, "m_Int");
        t.Transfer(m_UInt, "m_UInt");
        t.Transfer(m_Long, "m_Long");
        t.Transfer(m_HexLong, "m_HexLong", kMetaBit24);
        t.Transfer(m_ULong, "m_ULong");
        t.Transfer(m_HexULong, "m_HexULong", kMetaBit24);
        t.Transfer(m_Float, "m_Float");
        t.Transfer(m_Double, "m_Double");
        t.Transfer(m_Skipped, "m_Skipped", kMetaSkippable);
        t.Transfer(m_Name, "m_Name");
        t.Transfer(m_Values, "m_Values");
        t.Transfer(m_Bytes, "m_Bytes");
        t.Transfer(m_Names, "m_Names");
        t.Transfer(m_Nested, "m_Nested");
        t.Transfer(m_Points, "m_Points");
        t.Transfer(m_Pair, "m_Pair");
        t.Transfer(m_Ref, "m_Ref");
        t.Transfer(m_Refs, "m_Refs");
        t.Transfer(m_Vector2, "m_Vector2");
        t.Transfer(m_Vector3, "m_Vector3");
        t.Transfer(m_Vector4, "m_Vector4");
        t.Transfer(m_Rotation, "m_Rotation");
        t.Transfer(m_Color, "m_Color");
        t.Transfer(m_Color32, "m_Color32");
        t.Transfer(m_Matrix, "m_Matrix");
        t.Transfer(m_Curve, "m_Curve");
        t.Transfer(m_Gradient, "m_Gradient");
        t.Transfer(m_Point, "m_Point");
    }
    bool m_Bool = false;
    char m_Char = 0;
    int8_t m_SByte = 0;
    uint8_t m_Byte = 0;
    uint8_t m_FlagByte = 0;
    int16_t m_Short = 0;
    uint16_t m_UShort = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    int64_t m_Long = 0;
    int64_t m_HexLong = 0;
    uint64_t m_ULong = 0;
    uint64_t m_HexULong = 0;
    float m_Float = 0;
    double m_Double = 0;
    int32_t m_Skipped = 0;
    core::string m_Name;
    dynamic_array<int32_t> m_Values;
    dynamic_array<uint8_t> m_Bytes;
    std::vector<core::string> m_Names;
    std::vector<dynamic_array<float> > m_Nested;
    std::vector<FuzzPoint> m_Points;
    std::pair<int32_t, core::string> m_Pair;
    PPtr<Object> m_Ref;
    dynamic_array<PPtr<Object> > m_Refs;
    Vector2f m_Vector2;
    Vector3f m_Vector3;
    Vector4f m_Vector4;
    Quaternionf m_Rotation;
    ColorRGBAf m_Color;
    ColorRGBA32 m_Color32;
    Matrix4x4f m_Matrix;
    AnimationCurve m_Curve;
    Gradient m_Gradient;
    FuzzPoint m_Point;
};

void ReadRecord(const char* text, bool inSitu, uint32_t flags)
{
    JsonReadTransfer transfer(text, flags, kMemTempAlloc, inSitu);
    FuzzRecord record;
    record.Transfer(transfer);
    // The top level as a record of its own: the whole document under one name.
    FuzzRecord outer;
    transfer.Transfer(outer, "record");
    transfer.GetSerializedVersion();
    for (const char* name : {"m_Int", "record", "", "0"})
        transfer.FindCurrentMember(name);
}
}

namespace
{
struct ScriptTarget
{
    ScriptingClassPtr klass;
    MonoScriptCache* script;
};
// A plain array: the scripts live for the whole run and stay reachable after static destruction,
// so the leak check at exit does not count them.
ScriptTarget s_Scripts[8];
size_t s_ScriptCount = 0;

void ReadScripts(const char* text)
{
    for (size_t i = 0; i < s_ScriptCount; ++i)
    {
        const ScriptTarget& target = s_Scripts[i];
        ScriptingObjectPtr instance = NewScriptingObject(target.klass);
        if (instance == nullptr)
            continue;
        JsonReadTransfer transfer(text, kTransferPersistentIDs);
        TransferScriptFields(&transfer, kTransferKindJsonRead, instance, target.klass, target.script);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    // The scripting side as the player starts it: the managed runtime, the script manager with
    // the common classes, and the script-field kinds with the JSON one.
    if (!InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration"))
        return 0;
    SafeReadConverterTable::Build();
    MonoManager* manager = CreateObject<MonoManager>();
    ScriptingClassPtr coreObject = GetCoreScriptingClasses().object;
    SetUpScriptingClasses(manager->GetCommonClasses(), coreObject != nullptr ? GetScriptingClassImage(coreObject) : nullptr);
    RegisterScriptFieldTransferTables();
    RegisterJSONScriptFieldTables();
    const ScriptingClassPtr classes[] = {
        &JsonReadFuzz::ValueScript::s_ManagedClass, &ScriptFieldTests::ExampleScript::s_ManagedClass,
        &ScriptFieldTests::MixedScript::s_ManagedClass, &ScriptFieldTests::MaskScript::s_ManagedClass,
        &ScriptFieldTests::NewLayout::s_ManagedClass, &ScriptFieldTests::CallbackScript::s_ManagedClass,
    };
    static_assert(sizeof(classes) / sizeof(classes[0]) <= sizeof(s_Scripts) / sizeof(s_Scripts[0]), "room for each script");
    for (ScriptingClassPtr klass : classes)
        s_Scripts[s_ScriptCount++] = ScriptTarget{klass, CreateMonoScriptCache(klass, nullptr, 0)};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The transfer takes zero-terminated text: the input up to its first zero byte.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    ReadRecord(text.data(), false, kTransferPersistentIDs);
    ReadRecord(text.data(), true, kTransferSkipMetaMarked);
    ReadScripts(text.data());
    return 0;
}
