#pragma once
// System.Text.RegularExpressions.Regex, the least the scripts use: a pattern in the ECMAScript
// syntax compiled once when the object is made, and whether it matches somewhere in a text. A
// pattern that does not compile raises ArgumentException. The compiled form is native memory,
// freed by the finalizer. Immutable once made; any attached thread. Lives in "System.dll".
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace System
{
namespace Text
{
namespace RegularExpressions
{
    struct Regex : ManagedObject
    {
        ManagedString* m_Pattern;
        void* m_Compiled; // a std::regex

        void Ctor(ManagedString* pattern);
        static Regex* New(ManagedString* pattern);
        // A null text raises ArgumentNullException.
        bool IsMatch(ManagedString* input);
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
}
}
}
