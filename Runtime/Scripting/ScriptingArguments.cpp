#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstring>

namespace
{
    bool IsByValueKind(int kind)
    {
        switch (kind)
        {
            case ScriptingArguments::kBoolean:
            case ScriptingArguments::kInt:
            case ScriptingArguments::kFloat:
            case ScriptingArguments::kEightByte:
            case ScriptingArguments::kEnum:
            case ScriptingArguments::kInt64:
            case ScriptingArguments::kIntPtr:
            case ScriptingArguments::kUInt64:
                return true;
            default:
                return false;
        }
    }
}

ScriptingArguments::ScriptingArguments()
{
    Clear();
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    CopyFrom(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
    std::memcpy(m_Kinds, other.m_Kinds, sizeof(m_Kinds));
    std::memcpy(m_Arguments, other.m_Arguments, sizeof(m_Arguments));
    m_Count = other.m_Count;
    m_Overflowed = other.m_Overflowed;
    // By-value arguments point at this copy's own slots.
    for (int i = 0; i < m_Count; ++i)
        if (IsByValueKind(m_Kinds[i]))
            m_Arguments[i] = &m_Values[i];
}

// Values and kinds are written when an argument is appended; only the pointers must read null.
void ScriptingArguments::Clear()
{
    for (void*& argument : m_Arguments)
        argument = nullptr;
    m_Count = 0;
    m_Overflowed = false;
}

bool ScriptingArguments::Append(int kind)
{
    if (m_Count >= kMaxArguments)
    {
        if (!m_Overflowed)
            ErrorString("ScriptingArguments: more than 12 arguments; the call will not be made");
        m_Overflowed = true;
        return false;
    }
    m_Kinds[m_Count] = kind;
    return true;
}

void ScriptingArguments::AppendValue(int kind, const void* value, size_t size)
{
    if (!Append(kind))
        return;
    m_Values[m_Count] = 0;
    std::memcpy(&m_Values[m_Count], value, size);
    m_Arguments[m_Count] = &m_Values[m_Count];
    ++m_Count;
}

void ScriptingArguments::AppendPointer(int kind, void* pointer)
{
    if (!Append(kind))
        return;
    m_Arguments[m_Count] = pointer;
    ++m_Count;
}

void ScriptingArguments::AddBoolean(bool value) { AppendValue(kBoolean, &value, sizeof(value)); }
void ScriptingArguments::AddInt(int32_t value) { AppendValue(kInt, &value, sizeof(value)); }
void ScriptingArguments::AddFloat(float value) { AppendValue(kFloat, &value, sizeof(value)); }
void ScriptingArguments::AddEnum(int32_t value) { AppendValue(kEnum, &value, sizeof(value)); }
void ScriptingArguments::AddInt64(int64_t value) { AppendValue(kInt64, &value, sizeof(value)); }
void ScriptingArguments::AddIntPtr(void* value) { AppendValue(kIntPtr, &value, sizeof(value)); }
void ScriptingArguments::AddUInt64(uint64_t value) { AppendValue(kUInt64, &value, sizeof(value)); }
void ScriptingArguments::AddScriptingString(ScriptingStringPtr string) { AppendPointer(kString, string); }
void ScriptingArguments::AddObject(ScriptingObjectPtr object) { AppendPointer(kObject, object); }
void ScriptingArguments::AddStruct(void* data) { AppendPointer(kStruct, data); }
void ScriptingArguments::AddArray(ScriptingArrayPtr array) { AppendPointer(kArray, array); }
void ScriptingArguments::AddOutArgument(void* variable) { AppendPointer(kOutArgument, variable); }

void ScriptingArguments::AddString(const char* utf8)
{
    if (m_Count >= kMaxArguments)
    {
        Append(kString); // refuses and logs without creating the string
        return;
    }
    AppendPointer(kString, CreateScriptingString(utf8));
}

void ScriptingArguments::AdjustArgumentCount(int parameterCount)
{
    if (m_Count > parameterCount)
        m_Count = parameterCount < 0 ? 0 : parameterCount;
}
