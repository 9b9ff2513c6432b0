/*
 * Ties a pthread key's lifetime to its owning object.
 */
#include "Runtime/Threading/ThreadLocalValue.h"
#include "Runtime/Logging/LogAssert.h"

PlatformThreadSpecificValue::PlatformThreadSpecificValue()
{
    // With no destructor registered, thread exit frees nothing the word points to.
    if (pthread_key_create(&m_Key, nullptr) != 0)
        ErrorString("Failed to create a thread-local key");
}

PlatformThreadSpecificValue::~PlatformThreadSpecificValue()
{
    pthread_key_delete(m_Key);
}

void PlatformThreadSpecificValue::Recreate()
{
    pthread_key_delete(m_Key);
    // A new key reads null in every thread, already running ones included.
    if (pthread_key_create(&m_Key, nullptr) != 0)
        ErrorString("Failed to create a thread-local key");
}
