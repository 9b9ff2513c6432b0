/*
 * Writes a call's arguments as one line of text and gives it to the installed observer. KIT_CALL
 * loads the observer pointer and, when it is set, has FormatCallArguments clear a stack buffer and
 * run AppendCallArgument over the arguments from left to right, each adding to what is already
 * there. The buffer lives for one call, so the observer must copy text it wants to keep.
 */
#pragma once
// Reports a kit call to the system's call observer (KitCallObserver.h): KIT_CALL(system, name,
// arguments...) at the top of a call answers the observer's result when it is not FMOD_OK. With no
// observer installed it costs one load.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include "Platform/AudioKit/KitCallObserver.h"

namespace audiokit
{
template<class T>
void AppendCallArgument(char* text, size_t size, const T& value)
{
    const size_t used = strlen(text);
    // A full buffer drops the rest without an error: with size 512, a text of 510 characters takes
    // nothing more, and snprintf cuts a long argument and still terminates it.
    if (used + 2 >= size)
        return;
    char* at = text + used;
    const size_t left = size - used;
    const char* separator = used == 0 ? "" : ", ";
    // The order of the tests matters: char pointers must come before other pointers, and bool
    // before the integers, since bool is an integral type too.
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
        snprintf(at, left, "%s\"%s\"", separator, value == nullptr ? "(null)" : value);
    else if constexpr (std::is_same_v<T, bool>)
        snprintf(at, left, "%s%s", separator, value ? "true" : "false");
    else if constexpr (std::is_floating_point_v<T>)
        snprintf(at, left, "%s%.9g", separator, double(value));
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        snprintf(at, left, "%s%lld", separator, (long long)value);
    else if constexpr (std::is_pointer_v<T>)
        snprintf(at, left, "%s%p", separator, reinterpret_cast<const void*>(value));
    else
        snprintf(at, left, "%s?", separator);
}

template<class... Args>
void FormatCallArguments(char* text, size_t size, const Args&... args)
{
    // AppendCallArgument finds its place with strlen, so the text must be terminated before the
    // first one.
    text[0] = 0;
    (void)size; // a call without arguments formats nothing
    (AppendCallArgument(text, size, args), ...);
}
} // namespace audiokit

// Needs a member function that returns FMOD_RESULT, since it uses this and may return. The
// arguments are evaluated only while an observer is installed, so they must have no side effects.
#define KIT_CALL(system, name, ...)                                                                    \
    do                                                                                                 \
    {                                                                                                  \
        if (::audiokit::KitCallObserver* observer_ = (system)->observer.load())                        \
        {                                                                                              \
            char arguments_[512];                                                                      \
            ::audiokit::FormatCallArguments(arguments_, sizeof(arguments_) __VA_OPT__(, ) __VA_ARGS__); \
            const ::audiokit::FMOD_RESULT answer_ = observer_->OnCall(this, name, arguments_);         \
            if (answer_ != ::audiokit::FMOD_OK)                                                        \
                return answer_;                                                                        \
        }                                                                                              \
    } while (false)
