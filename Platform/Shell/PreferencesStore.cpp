#include "Platform/Shell/PreferencesStore.h"
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/TextFormatting.h"

// The file: a header line, one line per value ("s", "i" or "f", the key, the value, separated by
// tabs), and a closing line with the value count and the CRC-32 of every byte before it, so a cut
// or altered file is told from a good one. Keys and strings escape backslash, tab, line breaks
// and the other control bytes; everything else, UTF-8 included, is written as it is.
namespace
{
const char kHeaderLine[] = "ZelkoPreferences 1\n";
const char kEndTag[] = "end";
const char kFileName[] = "preferences.txt";

void AppendEscaped(core::string& out, const core::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : text)
    {
        switch (c)
        {
            case '\\': out.append("\\\\"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            default:
                if (c < 0x20 || c == 0x7F)
                {
                    const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
                    out.append(escape, 4);
                }
                else
                    out.append(reinterpret_cast<const char*>(&c), 1);
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(const char* begin, const char* end, core::string& out)
{
    out.clear();
    for (const char* p = begin; p < end; ++p)
    {
        if (*p != '\\')
        {
            out.append(p, 1);
            continue;
        }
        if (++p == end)
            return false;
        char c;
        switch (*p)
        {
            case '\\': c = '\\'; break;
            case 't': c = '\t'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 'x':
            {
                if (end - p < 3 || HexDigit(p[1]) < 0 || HexDigit(p[2]) < 0)
                    return false;
                c = static_cast<char>(HexDigit(p[1]) * 16 + HexDigit(p[2]));
                p += 2;
                break;
            }
            default: return false;
        }
        out.append(&c, 1);
    }
    return true;
}

// Splits one line (without its newline) into exactly `count` tab-separated fields.
bool SplitFields(const char* begin, const char* end, const char** fields, const char** fieldEnds, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const char* tab = i + 1 < count ? static_cast<const char*>(memchr(begin, '\t', end - begin)) : nullptr;
        if (i + 1 < count && tab == nullptr)
            return false;
        fields[i] = begin;
        fieldEnds[i] = tab != nullptr ? tab : end;
        begin = fieldEnds[i] + 1;
    }
    return memchr(fields[count - 1], '\t', fieldEnds[count - 1] - fields[count - 1]) == nullptr;
}

bool ParseInteger(const core::string& text, int64_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

bool ParseFloat(const core::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    if (*end != '\0')
        return false;
    out = value;
    return true;
}

bool ReadWholeFile(const core::string& path, core::string& out, int& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        return false;
    }
    char buffer[16384];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = errno;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

core::string DefaultStorePath()
{
    const core::string folder = GetPersistentDataPathApplicationSpecific();
    if (folder.empty())
        return folder;
    core::string path(folder);
    path.append("/");
    path.append(kFileName);
    return path;
}

struct StandardPreferences
{
    PreferencesStore store;
    StandardPreferences() : store(DefaultStorePath()) {}
};

LazyStaticObject<StandardPreferences> s_StandardPreferences(kMemDefault, "Shell", "StandardPreferences", false);
PreferencesStore* s_StandardPreferencesOverride = nullptr;
}

PreferencesStore::PreferencesStore(const core::string& filePath)
    : m_FilePath(filePath), m_Values(kMemDefault), m_Loaded(false), m_Dirty(false)
{
}

void PreferencesStore::EnsureLoaded()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    if (m_FilePath.empty())
        return;

    core::string text;
    int error = 0;
    if (!ReadWholeFile(m_FilePath, text, error))
    {
        if (error != ENOENT)
        {
            // A file that is there but unreadable may still hold values: the store keeps nothing
            // rather than replacing it with a save.
            ErrorString(Format("Could not read the preferences file '%s' (%s); preferences are not kept this run",
                               m_FilePath.c_str(), strerror(error)).c_str());
            m_FilePath.clear();
        }
        return;
    }

    const char* damage = nullptr;
    StringHashMap<Value> values(kMemDefault);
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    const size_t headerLength = sizeof(kHeaderLine) - 1;
    if (text.size() < headerLength || memcmp(begin, kHeaderLine, headerLength) != 0)
        damage = "unknown header";
    bool ended = false;
    for (const char* line = begin + headerLength; damage == nullptr && line < end;)
    {
        const char* newline = static_cast<const char*>(memchr(line, '\n', end - line));
        if (newline == nullptr)
        {
            damage = "cut short";
            break;
        }
        const char* fields[3];
        const char* fieldEnds[3];
        if (newline - line > 4 && memcmp(line, "end\t", 4) == 0)
        {
            unsigned long long count = 0;
            unsigned int crc = 0;
            char tail = 0;
            const core::string closing(line, newline);
            if (sscanf(closing.c_str(), "end\t%llu\t%8x%c", &count, &crc, &tail) != 2 || newline + 1 != end)
                damage = "malformed closing line";
            else if (count != static_cast<unsigned long long>(values.Size()))
                damage = "wrong value count";
            else if (crc != ComputeCRC32(begin, line - begin))
                damage = "checksum mismatch";
            ended = true;
            break;
        }
        Value value;
        core::string key;
        core::string rawValue;
        if (!SplitFields(line, newline, fields, fieldEnds, 3) || fieldEnds[0] - fields[0] != 1 ||
            !Unescape(fields[1], fieldEnds[1], key) || !Unescape(fields[2], fieldEnds[2], rawValue))
            damage = "malformed line";
        else if (fields[0][0] == 's')
        {
            value.kind = kString;
            value.text = rawValue;
        }
        else if (fields[0][0] == 'i' && ParseInteger(rawValue, value.integer))
            value.kind = kInteger;
        else if (fields[0][0] == 'f' && ParseFloat(rawValue, value.real))
            value.kind = kFloat;
        else
            damage = "malformed value";
        if (damage == nullptr && !values.Insert(key, value).second)
            damage = "a key appears twice";
        line = newline + 1;
    }
    if (damage == nullptr && !ended)
        damage = "cut short";

    if (damage != nullptr)
    {
        // Kept aside rather than overwritten by the next save, so nothing is silently destroyed.
        core::string aside(m_FilePath);
        aside.append(".damaged");
        const bool moved = rename(m_FilePath.c_str(), aside.c_str()) == 0;
        ErrorString(Format("The preferences file '%s' is damaged (%s); starting with no preferences%s%s",
                           m_FilePath.c_str(), damage, moved ? ", the file was moved to " : "",
                           moved ? aside.c_str() : "").c_str());
        return;
    }
    m_Values.swap(values);
}

bool PreferencesStore::Store(const core::string& key, const Value& value)
{
    EnsureLoaded();
    if (m_FilePath.empty())
    {
        ErrorString(Format("Could not store the preference '%s': the preferences store has no file to keep it in",
                           key.c_str()).c_str());
        return false;
    }
    m_Values[key] = value;
    m_Dirty = true;
    return true;
}

bool PreferencesStore::SetString(const core::string& key, const core::string& value)
{
    Value stored;
    stored.kind = kString;
    stored.text = value;
    return Store(key, stored);
}

bool PreferencesStore::SetInteger(const core::string& key, int64_t value)
{
    Value stored;
    stored.kind = kInteger;
    stored.integer = value;
    return Store(key, stored);
}

bool PreferencesStore::SetFloat(const core::string& key, double value)
{
    Value stored;
    stored.kind = kFloat;
    stored.real = value;
    return Store(key, stored);
}

const PreferencesStore::Value* PreferencesStore::Find(const core::string& key, ValueKind kind)
{
    EnsureLoaded();
    auto it = m_Values.Find(key);
    return it != m_Values.end() && it->second.kind == kind ? &it->second : nullptr;
}

bool PreferencesStore::GetString(const core::string& key, core::string& out)
{
    const Value* value = Find(key, kString);
    if (value != nullptr)
        out = value->text;
    return value != nullptr;
}

bool PreferencesStore::GetInteger(const core::string& key, int64_t& out)
{
    const Value* value = Find(key, kInteger);
    if (value != nullptr)
        out = value->integer;
    return value != nullptr;
}

bool PreferencesStore::GetFloat(const core::string& key, double& out)
{
    const Value* value = Find(key, kFloat);
    if (value != nullptr)
        out = value->real;
    return value != nullptr;
}

bool PreferencesStore::HasKey(const core::string& key)
{
    EnsureLoaded();
    return m_Values.Find(key) != m_Values.end();
}

size_t PreferencesStore::GetKeyCount()
{
    EnsureLoaded();
    return static_cast<size_t>(m_Values.Size());
}

void PreferencesStore::DeleteKey(const core::string& key)
{
    EnsureLoaded();
    if (m_Values.Erase(key))
        m_Dirty = true;
}

void PreferencesStore::DeleteAllKeys()
{
    EnsureLoaded();
    if (!m_Values.Empty())
        m_Dirty = true;
    m_Values.Clear();
}

bool PreferencesStore::Synchronize()
{
    EnsureLoaded();
    if (!m_Dirty || m_FilePath.empty())
        return true;

    // Sorted, so the file reads the same for the same values.
    dynamic_array<const StringHashMap<Value>::value_type*> sorted(kMemTempAlloc);
    for (const auto& entry : m_Values)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    core::string text(kHeaderLine);
    for (const auto* entry : sorted)
    {
        const Value& value = entry->second;
        text.append(value.kind == kString ? "s\t" : value.kind == kInteger ? "i\t" : "f\t");
        AppendEscaped(text, entry->first);
        text.append("\t");
        if (value.kind == kString)
            AppendEscaped(text, value.text);
        else if (value.kind == kInteger)
            text.append(Format("%" PRId64, value.integer));
        else
            text.append(Format("%.17g", value.real));
        text.append("\n");
    }
    text.append(Format("%s\t%zu\t%08x\n", kEndTag, sorted.size(),
                       ComputeCRC32(text.c_str(), text.size())));

    core::string temporary(m_FilePath);
    temporary.append(".XXXXXX");
    const int fd = mkstemp(temporary.data());
    const char* failedStep = nullptr;
    int error = 0;
    if (fd < 0)
    {
        failedStep = "create a temporary file";
        error = errno;
    }
    else
    {
        if (!WriteAll(fd, text.c_str(), text.size()))
            failedStep = "write";
        else if (fsync(fd) != 0)
            failedStep = "flush";
        if (failedStep != nullptr)
            error = errno;
        if (close(fd) != 0 && failedStep == nullptr)
        {
            failedStep = "close";
            error = errno;
        }
        if (failedStep == nullptr && rename(temporary.c_str(), m_FilePath.c_str()) != 0)
        {
            failedStep = "replace the file";
            error = errno;
        }
        if (failedStep != nullptr)
            unlink(temporary.c_str());
    }
    if (failedStep != nullptr)
    {
        ErrorString(Format("Could not save the preferences to '%s': failed to %s (%s)", m_FilePath.c_str(), failedStep,
                           strerror(error)).c_str());
        return false;
    }
    m_Dirty = false;
    return true;
}

PreferencesStore& GetStandardPreferences()
{
    if (s_StandardPreferencesOverride != nullptr)
        return *s_StandardPreferencesOverride;
    return s_StandardPreferences.GetOrCreate().store;
}

void SetStandardPreferences(PreferencesStore* store)
{
    s_StandardPreferencesOverride = store;
}
