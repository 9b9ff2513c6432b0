/*
 * Holds the parts of the argument list that are not inline: copying, the refusal path, string
 * creation and trimming. A by-value argument is reached through a pointer into the list's own
 * value slots, so a copy must aim it at its own slots, while a reference argument keeps the
 * pointer it was given.
 */
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstring>

namespace
{
    // A kind appended through AppendValue must be listed here, or its copies keep pointing into
    // the source list.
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
    // Until the loop below runs, by-value pointers still lead into other and would dangle once it
    // is gone.
    std::memcpy(m_Arguments, other.m_Arguments, sizeof(m_Arguments));
    m_Count = other.m_Count;
    m_Overflowed = other.m_Overflowed;
    // By-value arguments point at this copy's own slots.
    for (int i = 0; i < m_Count; ++i)
        if (IsByValueKind(m_Kinds[i]))
            m_Arguments[i] = &m_Values[i];
}

bool ScriptingArguments::Refuse()
{
    if (!m_Overflowed)
        ErrorString("ScriptingArguments: more than 12 arguments; the call will not be made");
    m_Overflowed = true;
    return false;
}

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
    // Trims but does not extend: with 3 arguments, 2 leaves 2, 5 leaves 3 and -1 leaves 0.
    if (m_Count > parameterCount)
        m_Count = parameterCount < 0 ? 0 : parameterCount;
}
