#pragma once
#include <pthread.h>
#include <cstdint>
#include <cstring>
#include <type_traits>

// One POSIX thread-specific key: each thread sees its own pointer-sized word, zero until that
// thread sets it. Recreate drops every thread's word at once (the engine's clean-up uses it so
// that per-thread state starts over); it must not race with readers.
class PlatformThreadSpecificValue
{
public:
    PlatformThreadSpecificValue();
    ~PlatformThreadSpecificValue();
    PlatformThreadSpecificValue(const PlatformThreadSpecificValue&) = delete;
    PlatformThreadSpecificValue& operator=(const PlatformThreadSpecificValue&) = delete;

    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }
    void Recreate();

private:
    pthread_key_t m_Key;
};

// A typed per-thread value of at most pointer size (an integer, a pointer, an enum).
template<class T>
class ThreadLocalValue
{
    static_assert(sizeof(T) <= sizeof(void*) && std::is_trivially_copyable<T>::value,
                  "a thread-local value holds one pointer-sized word");
public:
    T GetValue() const
    {
        void* raw = m_Value.GetValue();
        T value;
        memcpy(&value, &raw, sizeof(T));
        return value;
    }
    void SetValue(T value)
    {
        void* raw = nullptr;
        memcpy(&raw, &value, sizeof(T));
        m_Value.SetValue(raw);
    }
    operator T() const { return GetValue(); }
    ThreadLocalValue& operator=(T value) { SetValue(value); return *this; }
    void Recreate() { m_Value.Recreate(); }

private:
    PlatformThreadSpecificValue m_Value;
};
