#pragma once
// The arguments of one managed call: 12 fixed slots on the caller's stack, so an invocation
// allocates nothing (string arguments excepted, which create their managed string). By-value
// arguments live in the value slots; references are stored in the pointer slots directly.
// Owned by one invocation on one thread.
#include "Runtime/Scripting/ScriptingTypes.h"
#include <cstddef>
#include <cstring>

class ScriptingArguments
{
public:
    static constexpr int kMaxArguments = 12;

    enum Kind
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kEightByte = 3,
        kString = 4,
        kObject = 5,
        kStruct = 6,
        kArray = 7,
        kEnum = 8,
        kInt64 = 9,
        kIntPtr = 10,
        kUInt64 = 11,
        kOutArgument = 12
    };

    ScriptingArguments() { Clear(); }
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Inline: engine callers fill an argument list on every call.
    void AddBoolean(bool value) { AppendValue(kBoolean, &value, sizeof(value)); }
    void AddInt(int32_t value) { AppendValue(kInt, &value, sizeof(value)); }
    void AddFloat(float value) { AppendValue(kFloat, &value, sizeof(value)); }
    void AddString(const char* utf8);
    void AddScriptingString(ScriptingStringPtr string) { AppendPointer(kString, string); }
    void AddObject(ScriptingObjectPtr object) { AppendPointer(kObject, object); }
    void AddStruct(void* data) { AppendPointer(kStruct, data); }
    void AddArray(ScriptingArrayPtr array) { AppendPointer(kArray, array); }
    void AddEnum(int32_t value) { AppendValue(kEnum, &value, sizeof(value)); }
    void AddInt64(int64_t value) { AppendValue(kInt64, &value, sizeof(value)); }
    void AddIntPtr(void* value) { AppendValue(kIntPtr, &value, sizeof(value)); }
    void AddUInt64(uint64_t value) { AppendValue(kUInt64, &value, sizeof(value)); }
    void AddOutArgument(void* variable) { AppendPointer(kOutArgument, variable); }

    int GetCount() const { return m_Count; }
    int GetKind(int index) const { return m_Kinds[index]; }
    void** InArgs() { return m_Arguments; }
    // An argument beyond the 12 slots was refused; the call must not be made.
    bool HasOverflowed() const { return m_Overflowed; }
    void AdjustArgumentCount(int parameterCount);
    // Values and kinds are written when an argument is appended; only the pointers must read null.
    void Clear()
    {
        std::memset(m_Arguments, 0, sizeof(m_Arguments));
        m_Count = 0;
        m_Overflowed = false;
    }

private:
    bool Append(int kind)
    {
        if (__builtin_expect(m_Count >= kMaxArguments, 0))
            return Refuse();
        m_Kinds[m_Count] = kind;
        return true;
    }
    void AppendValue(int kind, const void* value, size_t size)
    {
        if (!Append(kind))
            return;
        m_Values[m_Count] = 0;
        std::memcpy(&m_Values[m_Count], value, size);
        m_Arguments[m_Count] = &m_Values[m_Count];
        ++m_Count;
    }
    void AppendPointer(int kind, void* pointer)
    {
        if (!Append(kind))
            return;
        m_Arguments[m_Count] = pointer;
        ++m_Count;
    }
    // An argument past the last slot: logged once, and the call is refused; false.
    bool Refuse();
    void CopyFrom(const ScriptingArguments& other);

    uint64_t m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
    bool m_Overflowed;
};
