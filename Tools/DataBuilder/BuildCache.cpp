/*
 * Remembers between builds which inputs each made file came from, so that unchanged files need not
 * be made again. Load reads the previous build's list into m_Last, which Find and Has consult;
 * Record and CarryUnrecorded gather this build's entries in m_Now. MatchesLastBuild compares the
 * two, and Save brings the folder in line with m_Now. An entry is known by its key, and its
 * fingerprint tells whether the input is still the same. Anything doubtful on disk counts as not
 * cached, which costs a rebuild but gives no stale image.
 */
#include "Tools/DataBuilder/BuildCache.h"
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <xxhash.h>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace fs = std::filesystem;

namespace
{
const char kListName[] = "list";
// Bumped whenever the builder's output for the same sources changes.
const char kCacheFormat[] = "zelko-data-build-cache 1";
}

uint64_t BuildFingerprint(const void* data, size_t size, uint64_t seed)
{
    return XXH64(data, size, seed);
}

namespace
{
// Feeds each event of a JSON walk to the hash: a kind byte, then the payload (strings and names
// with their length, so that no two different documents give the same stream). The stream goes
// to the hash in large pieces (the digest of a stream does not depend on how it is cut), since a
// document's events are mostly a few bytes each.
class FingerprintHandler
{
public:
    // The state is a heap object owned by the handler and freed by its destructor, which is why
    // copying is deleted: a copy would free it twice.
    explicit FingerprintHandler(uint64_t seed) : m_State(XXH64_createState()) { XXH64_reset(m_State, seed); }
    ~FingerprintHandler() { XXH64_freeState(m_State); }
    FingerprintHandler(const FingerprintHandler&) = delete;
    FingerprintHandler& operator=(const FingerprintHandler&) = delete;
    uint64_t Digest()
    {
        // Without this the events still in the buffer would be missing from the digest, and a
        // small document would hash like an empty stream.
        Flush();
        return XXH64_digest(m_State);
    }

    bool Null() { return Kind('n'); }
    bool Bool(bool b) { return Kind(b ? 't' : 'f'); }
    // Int, Uint and Int64 are widened to one form under one kind byte, so 5 gives the same nine
    // bytes whichever of them reports it. Uint64 and Double have their own kinds, so 1 and 1.0
    // give different fingerprints.
    bool Int(int i) { return Number('i', int64_t(i)); }
    bool Uint(unsigned u) { return Number('i', int64_t(u)); }
    bool Int64(int64_t i) { return Number('i', i); }
    bool Uint64(uint64_t u) { return Number('u', u); }
    bool Double(double d) { return Number('d', d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) { return Text('r', text, length); }
    bool String(const char* text, rapidjson::SizeType length, bool) { return Text('s', text, length); }
    bool StartObject() { return Kind('{'); }
    bool Key(const char* text, rapidjson::SizeType length, bool) { return Text('k', text, length); }
    bool EndObject(rapidjson::SizeType) { return Kind('}'); }
    bool StartArray() { return Kind('['); }
    bool EndArray(rapidjson::SizeType) { return Kind(']'); }

private:
    void Flush()
    {
        XXH64_update(m_State, m_Buffer, m_Used);
        m_Used = 0;
    }
    void Append(const void* bytes, size_t size)
    {
        // With 4000 bytes waiting, 200 more do not fit in 4096: the buffer is flushed and the new
        // bytes start it afresh. A piece of 5000 bytes goes straight to the hash, but after the
        // flush, so that the order of the stream is kept.
        if (m_Used + size > sizeof(m_Buffer))
        {
            Flush();
            if (size > sizeof(m_Buffer))
            {
                XXH64_update(m_State, bytes, size);
                return;
            }
        }
        memcpy(m_Buffer + m_Used, bytes, size);
        m_Used += size;
    }
    bool Kind(char kind)
    {
        Append(&kind, 1);
        // The handlers return true throughout, since a false would make the JSON walk stop early.
        return true;
    }
    // The value's bytes go in as they lie in memory, so fingerprints are comparable between
    // machines of the same byte order.
    template <typename T>
    bool Number(char kind, T value)
    {
        char bytes[1 + sizeof(T)];
        bytes[0] = kind;
        memcpy(bytes + 1, &value, sizeof(T));
        Append(bytes, sizeof(bytes));
        return true;
    }
    bool Text(char kind, const char* text, rapidjson::SizeType length)
    {
        // The length goes first: the strings "ab", "c" and "a", "bc" hold the same letters in a
        // row but give different streams.
        Number(kind, uint32_t(length));
        Append(text, length);
        return true;
    }

    XXH64_state_t* m_State;
    size_t m_Used = 0;
    char m_Buffer[4096];
};
}

// Members are hashed in the order they are stored, so the same object with its members rearranged
// gets another fingerprint.
uint64_t BuildFingerprint(const JSONValue& value, uint64_t seed)
{
    FingerprintHandler handler(seed);
    value.Accept(handler);
    return handler.Digest();
}

// The folder is a hidden sibling of the output: "build/game.data" gives
// "build/.game.data.build-cache". An output without a parent path puts it in the current
// directory.
BuildCache::BuildCache(const fs::path& output)
{
    const fs::path parent = output.has_parent_path() ? output.parent_path() : fs::path(".");
    m_Folder = parent / ("." + output.filename().string() + ".build-cache");
}

// The key is hashed because it may hold characters such as slashes that a file name can't. Sixteen
// hex digits, ".image" and the terminator take 23 of the 32 bytes.
fs::path BuildCache::ImagePath(const core::string& key) const
{
    char name[32];
    snprintf(name, sizeof(name), "%016" PRIx64 ".image", XXH64(key.c_str(), key.size(), 0));
    return m_Folder / name;
}

void BuildCache::Load()
{
    // Cleared first, so a missing list leaves an empty last build, for which Find and Has return
    // false.
    m_Last.clear();
    FILE* file = fopen((m_Folder / kListName).c_str(), "rb");
    if (file == nullptr)
        return;
    char line[4096];
    bool valid = fgets(line, sizeof(line), file) != nullptr && strncmp(line, kCacheFormat, strlen(kCacheFormat)) == 0;
    while (valid && fgets(line, sizeof(line), file) != nullptr)
    {
        Entry entry;
        unsigned long long fingerprint = 0;
        unsigned long long size = 0;
        unsigned long objects = 0;
        int hasImage = 0;
        int consumed = 0;
        // sscanf does not count %n, so four conversions make a full line and consumed is where the
        // key begins. In "00000000000000ff 12 3 1 a b.x" it is 24, and the rest of the line is the
        // key, spaces included.
        if (sscanf(line, "%llx %llu %lu %d %n", &fingerprint, &size, &objects, &hasImage, &consumed) != 4 || consumed <= 0)
        {
            valid = false;
            break;
        }
        core::string key(line + consumed);
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
            key.resize(key.size() - 1);
        entry.key = key;
        entry.fingerprint = fingerprint;
        entry.size = size;
        entry.objects = objects;
        entry.hasImage = hasImage != 0;
        m_Last.push_back(entry);
    }
    fclose(file);
    // One line that can't be read discards the whole list, as the entries before it can't be
    // relied on either.
    if (!valid)
        m_Last.clear();
}

// On false the caller must ignore image and objects, since both may have been changed before the
// read failed.
bool BuildCache::Find(const core::string& key, uint64_t fingerprint, dynamic_array<uint8_t>& image, size_t& objects) const
{
    for (const Entry& entry : m_Last)
    {
        if (entry.key != key)
            continue;
        if (entry.fingerprint != fingerprint || !entry.hasImage)
            return false;
        std::error_code error;
        const fs::path path = ImagePath(key);
        // The size is compared before reading, so an image that is missing, cut short or grown is
        // turned down without being loaded.
        if (fs::file_size(path, error) != entry.size || error)
            return false;
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
            return false;
        image.resize_uninitialized(size_t(entry.size));
        const bool read = entry.size == 0 || fread(image.data(), 1, size_t(entry.size), file) == size_t(entry.size);
        fclose(file);
        objects = entry.objects;
        return read;
    }
    return false;
}

// Unlike Find, this also answers for entries recorded without an image, and it does not look at
// the disk.
bool BuildCache::Has(const core::string& key, uint64_t fingerprint) const
{
    for (const Entry& entry : m_Last)
        if (entry.key == key)
            return entry.fingerprint == fingerprint;
    return false;
}

void BuildCache::Record(const core::string& key, uint64_t fingerprint, const dynamic_array<uint8_t>* image, size_t objects)
{
    Entry entry;
    entry.key = key;
    entry.fingerprint = fingerprint;
    entry.hasImage = image != nullptr;
    // Only the pointer is kept, so the caller's image must stay alive and unchanged until Save has
    // written it.
    entry.image = image;
    entry.size = image != nullptr ? image->size() : 0;
    entry.objects = objects;
    m_Now.push_back(entry);
}

// Call it after the entries under this prefix have been recorded: a later Record of a carried key
// would add a second entry for it.
void BuildCache::CarryUnrecorded(const core::string& prefix)
{
    for (const Entry& last : m_Last)
    {
        if (last.key.size() < prefix.size() || memcmp(last.key.c_str(), prefix.c_str(), prefix.size()) != 0)
            continue;
        bool recorded = false;
        for (const Entry& now : m_Now)
            recorded = recorded || now.key == last.key;
        if (!recorded)
        {
            Entry carried = last;
            // The carried entry keeps its hasImage and size but has no bytes in memory. Save
            // therefore leaves its file on disk alone, neither writing nor removing it.
            carried.image = nullptr;
            m_Now.push_back(carried);
        }
    }
}

bool BuildCache::MatchesLastBuild() const
{
    // With distinct keys, equal counts and a partner for each new entry mean that nothing was
    // added or dropped. Order does not matter, and size and object count are not compared.
    if (m_Now.size() != m_Last.size())
        return false;
    for (const Entry& now : m_Now)
    {
        bool found = false;
        for (const Entry& last : m_Last)
            found = found || (last.key == now.key && last.fingerprint == now.fingerprint && last.hasImage == now.hasImage);
        if (!found)
            return false;
    }
    return true;
}

bool BuildCache::IsKeptImage(const Entry& entry) const
{
    // The last build's image of the same input is on disk already, unless it went missing.
    for (const Entry& last : m_Last)
        if (last.key == entry.key)
        {
            std::error_code error;
            return last.hasImage && last.fingerprint == entry.fingerprint && last.size == entry.size &&
                   fs::file_size(ImagePath(entry.key), error) == entry.size && !error;
        }
    return false;
}

// The images are written before the list, and the list only if all of them succeeded, so a list on
// disk does not name an image whose writing failed.
bool BuildCache::Save()
{
    std::error_code error;
    fs::create_directories(m_Folder, error);
    // Images of files no longer made are dropped with the list that named them.
    for (const Entry& last : m_Last)
    {
        bool kept = false;
        for (const Entry& now : m_Now)
            kept = kept || (now.key == last.key && now.hasImage);
        if (!kept)
            fs::remove(ImagePath(last.key), error);
    }
    bool ok = true;
    for (const Entry& entry : m_Now)
    {
        if (entry.image == nullptr || IsKeptImage(entry))
            continue;
        const fs::path path = ImagePath(entry.key);
        // Writing beside the target and renaming means that an interrupted write leaves the
        // earlier file in place.
        const fs::path temporary = path.string() + ".new";
        FILE* file = fopen(temporary.c_str(), "wb");
        bool written = file != nullptr && (entry.image->empty() || fwrite(entry.image->data(), 1, entry.image->size(), file) == entry.image->size());
        // fclose stands on the left so that it runs even after a failed write; it also reports
        // bytes that could not be flushed.
        if (file != nullptr)
            written = fclose(file) == 0 && written;
        fs::rename(temporary, path, error);
        ok = ok && written && !error;
    }
    const fs::path list = m_Folder / kListName;
    const fs::path temporary = list.string() + ".new";
    FILE* file = ok ? fopen(temporary.c_str(), "wb") : nullptr;
    ok = file != nullptr;
    if (ok)
    {
        fprintf(file, "%s\n", kCacheFormat);
        // The key comes last on its line because Load takes everything after the four numbers as
        // the key.
        for (const Entry& entry : m_Now)
            fprintf(file, "%016" PRIx64 " %" PRIu64 " %zu %d %s\n", entry.fingerprint, entry.size, entry.objects, entry.hasImage ? 1 : 0,
                    entry.key.c_str());
        ok = fclose(file) == 0;
        fs::rename(temporary, list, error);
        ok = ok && !error;
    }
    if (!ok)
    {
        // Image files may already have been removed or replaced, so the old list no longer
        // describes the folder. Without a list the next Load starts empty.
        fs::remove(list, error);
        WarningString(Format("%s: the build cache can't be written; the next build makes every file again", m_Folder.c_str()).c_str());
    }
    return ok;
}
