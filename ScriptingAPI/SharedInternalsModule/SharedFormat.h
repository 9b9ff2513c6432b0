#pragma once
// The formatting entry the engine's managed code uses for its texts: composite formatting of a
// format text with an array of boxed items, without a format provider. Any attached thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
    struct SharedFormat : ManagedObject
    {
        static ManagedString* Format(ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
        ZELKO_MANAGED_CLASS();
    };

    // Boxes each value into a new object array and formats the fixed text with it: the shape of
    // every value type's ToString.
    template<class... T>
    ManagedString* FormatBoxed(const char* format, const T&... values);
    ManagedString* FormatBoxedValues(const char* format, ManagedClass* const* classes, const void* const* values, int count);

    template<class... T>
    ManagedString* FormatBoxed(const char* format, const T&... values)
    {
        ManagedClass* const classes[] = {ManagedClassOf<T>::Get()...};
        const void* const addresses[] = {static_cast<const void*>(&values)...};
        return FormatBoxedValues(format, classes, addresses, static_cast<int>(sizeof...(T)));
    }
}
