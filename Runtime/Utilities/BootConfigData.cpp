#include "Runtime/Utilities/BootConfigData.h"
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include <sys/stat.h>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

// Constant-initialized, so the store is usable from any static initializer. It is filled before
// the runtime starts, so only the clean-up is registered: it empties the store for the next run.
static BootConfigData s_BootConfigData;

static void ClearBootConfigData(void*)
{
    s_BootConfigData.Clear();
}

static InitCleanupRegistry::Node s_BootConfigNode;
static RegisterInitCleanup s_BootConfigRegistration(s_BootConfigNode, nullptr, &ClearBootConfigData, 0);

BootConfigData& GetBootConfigData()
{
    return s_BootConfigData;
}

static bool IsWhiteSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

static bool IsLineEnd(char c)
{
    return c == 0 || (c != ' ' && c != '\t' && IsWhiteSpace(c));
}

static bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

void BootConfigData::FreeValues(KeyEntry* entry)
{
    for (ValueEntry* v = entry->values; v != nullptr;)
    {
        ValueEntry* next = v->next;
        free(v);
        v = next;
    }
    entry->values = nullptr;
}

void BootConfigData::Clear()
{
    for (KeyEntry* k = m_Keys; k != nullptr;)
    {
        KeyEntry* next = k->next;
        FreeValues(k);
        free(k);
        k = next;
    }
    m_Keys = nullptr;
}

BootConfigData::KeyEntry* BootConfigData::FindKey(const char* key, size_t length) const
{
    for (KeyEntry* k = m_Keys; k != nullptr; k = k->next)
        if (strlen(k->key) == length && memcmp(k->key, key, length) == 0)
            return k;
    return nullptr;
}

BootConfigData::KeyEntry* BootConfigData::FindOrAddKey(const char* key, size_t length)
{
    KeyEntry* found = FindKey(key, length);
    if (found != nullptr)
        return found;
    KeyEntry* entry = static_cast<KeyEntry*>(malloc(offsetof(KeyEntry, key) + length + 1));
    if (entry == nullptr)
        return nullptr;
    entry->next = nullptr;
    entry->values = nullptr;
    memcpy(entry->key, key, length);
    entry->key[length] = 0;
    KeyEntry** tail = &m_Keys;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = entry;
    return entry;
}

void BootConfigData::AppendValue(KeyEntry* entry, const char* value, size_t length)
{
    ValueEntry* v = static_cast<ValueEntry*>(malloc(offsetof(ValueEntry, value) + length + 1));
    if (v == nullptr)
        return;
    v->next = nullptr;
    memcpy(v->value, value, length);
    v->value[length] = 0;
    ValueEntry** tail = &entry->values;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = v;
}

void BootConfigData::Append(const char* key, const char* value)
{
    KeyEntry* entry = FindOrAddKey(key, strlen(key));
    if (entry != nullptr && value != nullptr)
        AppendValue(entry, value, strlen(value));
}

void BootConfigData::Set(const char* key, const char* value)
{
    KeyEntry* entry = FindOrAddKey(key, strlen(key));
    if (entry == nullptr)
        return;
    FreeValues(entry);
    if (value != nullptr)
        AppendValue(entry, value, strlen(value));
}

bool BootConfigData::HasKey(const char* key) const
{
    return FindKey(key, strlen(key)) != nullptr;
}

const char* BootConfigData::GetValue(const char* key, size_t index) const
{
    const KeyEntry* entry = FindKey(key, strlen(key));
    if (entry == nullptr)
        return nullptr;
    const ValueEntry* v = entry->values;
    for (; v != nullptr && index > 0; --index)
        v = v->next;
    return v != nullptr ? v->value : nullptr;
}

void BootConfigData::AddArguments(const char* const* argv, int argc)
{
    const char* key = "";
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] != 0 && !(argument[1] >= '0' && argument[1] <= '9'))
        {
            key = argument + 1;
            Set(key, nullptr);
        }
        else
            Append(key, argument);
    }
}

void BootConfigData::ParseTextLines(const char* p)
{
    for (;;)
    {
        while (*p != 0 && IsWhiteSpace(*p))
            ++p;
        if (*p == 0)
            return;

        const char* keyStart = p;
        while (*p != '=' && !IsLineEnd(*p))
            ++p;
        const char* keyEnd = p;
        while (keyEnd > keyStart && IsSpaceOrTab(keyEnd[-1]))
            --keyEnd;
        const size_t keyLength = size_t(keyEnd - keyStart);

        if (*p != '=')
        {
            // A key without '=' has no value; the next line is a line of its own.
            if (keyLength > 0)
                FindOrAddKey(keyStart, keyLength);
            continue;
        }
        ++p;
        while (IsSpaceOrTab(*p))
            ++p;
        const char* valueStart = p;
        while (!IsLineEnd(*p))
            ++p;
        const char* valueEnd = p;
        while (valueEnd > valueStart && IsSpaceOrTab(valueEnd[-1]))
            --valueEnd;
        KeyEntry* entry = FindOrAddKey(keyStart, keyLength);
        if (entry != nullptr)
            AppendValue(entry, valueStart, size_t(valueEnd - valueStart));
    }
}

void BootConfigData::InitFromArguments(const char* const* argv, int argc)
{
    Clear();
    AddArguments(argv, argc);
}

void BootConfigData::ParseText(const char* const* argv, int argc, const char* text)
{
    Clear();
    ParseTextLines(text != nullptr ? text : "");
    AddArguments(argv, argc);
}

bool BootConfigData::LoadFile(const char* const* argv, int argc, const char* path)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    // Only a regular file has a size to read: the end of a directory, a pipe or a device is no
    // such size (a directory's can be 2^63). The file is a few lines of options; anything
    // beyond the cap is not one.
    struct stat status;
    long size = -1;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxFileSize
        && fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size < 0 || size > kMaxFileSize || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return false;
    }

    const long kStackBufferLimit = 1998;
    char stackBuffer[kStackBufferLimit + 1];
    char* buffer = size <= kStackBufferLimit ? stackBuffer : static_cast<char*>(ZELKO_MALLOC(kMemTempAlloc, size_t(size) + 1));
    if (buffer == nullptr)
    {
        fclose(file);
        return false;
    }
    size_t read = fread(buffer, 1, size_t(size), file);
    buffer[read] = 0;
    fclose(file);
    ParseText(argv, argc, buffer);
    if (buffer != stackBuffer)
        ZELKO_FREE(kMemTempAlloc, buffer);
    return true;
}

bool BootConfigData::LoadFormattedPath(const char* const* argv, int argc, const char* format, ...)
{
    // Paths longer than the system's limit cannot name a file; they are refused, not cut.
    char path[4096];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(path, sizeof(path), format, arguments);
    va_end(arguments);
    if (length < 0 || size_t(length) >= sizeof(path))
        return false;
    return LoadFile(argv, argc, path);
}

bool BootConfigData::ParseBool(const char* value, bool defaultValue)
{
    if (value == nullptr || value[0] == 0)
        return true;
    static const char* const kTrue[] = { "true", "yes", "1", "on" };
    static const char* const kFalse[] = { "false", "no", "0", "off" };
    for (const char* word : kTrue)
        if (StrICmp(value, word) == 0)
            return true;
    for (const char* word : kFalse)
        if (StrICmp(value, word) == 0)
            return false;
    return defaultValue;
}
