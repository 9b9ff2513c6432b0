/*
 * Wraps the standard C++ regex engine as a managed object. The constructor converts the pattern to
 * UTF-8 and compiles it to a heap-allocated std::regex, matching converts the input the same way
 * and searches it with that compiled form, and the finalizer deletes it. Matching therefore needs
 * a finished constructor.
 */
#include "Platform/ManagedRuntime/ManagedRegex.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include <regex>
#include <string>

using System::Text::RegularExpressions::Regex;

void Regex::Ctor(ManagedString* pattern)
{
    if (pattern == nullptr)
        RaiseManagedExceptionByName("System", "ArgumentNullException", "pattern");
    // Compiled before the object holds anything, so a refused pattern leaves nothing to free.
    std::regex* compiled = nullptr;
    try
    {
        compiled = new std::regex(ManagedStringToUtf8(pattern), std::regex::ECMAScript);
    }
    catch (const std::regex_error& error)
    {
        // The raise does not return, so a refused pattern never reaches the field assignments
        // below.
        const std::string message = "Invalid pattern '" + ManagedStringToUtf8(pattern) + "': " + error.what();
        RaiseManagedExceptionByName("System", "ArgumentException", message.c_str());
    }
    m_Pattern = pattern;
    m_Compiled = compiled;
}

Regex* Regex::New(ManagedString* pattern)
{
    // Lets C++ code make a regex in the two steps of managed construction: allocate, then run the
    // constructor.
    Regex* regex = static_cast<Regex*>(AllocateManagedObject(&s_ManagedClass));
    regex->Ctor(pattern);
    return regex;
}

bool Regex::IsMatch(ManagedString* input)
{
    if (input == nullptr)
        RaiseManagedExceptionByName("System", "ArgumentNullException", "input");
    // A search, not a full match: the pattern "b+" is found in "abc".
    return std::regex_search(ManagedStringToUtf8(input), *static_cast<const std::regex*>(m_Compiled));
}

void Regex::Finalize()
{
    // Plain native memory: freed where the finalizer runs.
    delete static_cast<std::regex*>(m_Compiled);
    // Cleared so that a second run would delete null, which does nothing.
    m_Compiled = nullptr;
}

ZELKO_BEGIN_MANAGED_CLASS(Regex, "System.dll", "System.Text.RegularExpressions", "Regex", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Pattern, kManagedFieldPrivate)
    ZELKO_FIELD(m_Compiled, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(IsMatch, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
