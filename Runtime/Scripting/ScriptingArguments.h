#pragma once
// The arguments of one managed call: 12 fixed slots on the caller's stack, so an invocation
// allocates nothing (string arguments excepted, which create their managed string). By-value
// arguments live in the value slots; references are stored in the pointer slots directly.
// Owned by one invocation on one thread.
#include "Runtime/Scripting/ScriptingTypes.h"
#include <cstddef>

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

    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* utf8);
    void AddScriptingString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    void AddStruct(void* data);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    void AddUInt64(uint64_t value);
    void AddOutArgument(void* variable);

    int GetCount() const { return m_Count; }
    int GetKind(int index) const { return m_Kinds[index]; }
    void** InArgs() { return m_Arguments; }
    // An argument beyond the 12 slots was refused; the call must not be made.
    bool HasOverflowed() const { return m_Overflowed; }
    void AdjustArgumentCount(int parameterCount);
    void Clear();

private:
    bool Append(int kind);
    void AppendValue(int kind, const void* value, size_t size);
    void AppendPointer(int kind, void* pointer);
    void CopyFrom(const ScriptingArguments& other);

    uint64_t m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
    bool m_Overflowed;
};
