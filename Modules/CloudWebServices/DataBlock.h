#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class DataProducer;
struct DataRecord;

// The five outcomes of a failed folder deletion, reported to the service.
struct DataBlockDeleteDiagnostics
{
    uint8_t folderLocked = 0;
    uint8_t eventsResult = 0;
    uint8_t eventsLocked = 0;
    uint8_t headerResult = 0;
    uint8_t headerLocked = 0;
};

// A batch of event records and its folder in the archive: "<id>.<xxh32 of the header>" holding
// "s" (the header), "g" (the group, when there is one), "e" (one record a line, "(flags)" before
// the text of a record with flags) and "d" (present: the folder could not be deleted and is never
// loaded again). Every file is written whole under a temporary name and renamed into place, so an
// interrupted save leaves the previous content. Used on one thread at a time (the cloud worker,
// or the main thread when a producer stops with no job pending); it holds one reference to each
// record.
class DataBlock
{
public:
    DataBlock() = default;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock();

    void Reset();
    void AppendRecord(DataRecord* record);
    void RemoveFirst(size_t count);
    // Assigns the id (and the folder name) when missing, creates the folder, writes "s" and "g"
    // when the header changed and "e"; true when either step succeeded.
    bool Save();
    // Rewrites "e" when the records changed.
    bool SaveEvents();
    // Reads the folder's "e", "s" and "g" through buffer (chunks of bufferSize bytes).
    bool Load(const core::string& folderName, char* buffer, size_t bufferSize);
    bool IsMarkedDeleted(const core::string& folderName) const;
    void MarkDeleted(const core::string& folderName);
    // Deletes the folder (three tries); between them fills the deletion diagnostics.
    bool DeleteFolder(const core::string& folderName);

    core::string GetFolderPath(const core::string& folderName) const;
    size_t GetRecordCount() const { return records.size(); }

    core::string archiveFolder;
    core::string name;
    DataProducer* producer = nullptr;
    core::string group;
    core::string header;
    std::vector<DataRecord*> records;
    bool inUse = false;
    bool eventsDirty = false;
    bool headerDirty = false;
    bool held = false;
    bool timerArmed = false;
    bool flushRequested = false;
    uint64_t id = 0;
    uint16_t index = 0;
    uint32_t createdAt = 0;
    uint16_t sequence = 0;
    DataBlockDeleteDiagnostics deleteDiagnostics;

private:
    void AssignId();
    bool WriteEvents();
};

// The block folder's name for an id and a header text.
core::string MakeBlockFolderName(uint64_t id, const core::string& header);
// The id at the start of a block folder's name (leading blanks skipped, "-" gives 0), and the
// creation time and sequence it holds.
uint64_t ParseBlockFolderName(const core::string& folderName, uint32_t* createdAt, uint16_t* sequence);
// One "e" line as a record (flags from a leading "(n)"), null for an empty line.
DataRecord* ParseEventLine(const char* line, size_t length);

// Cuts text fed in chunks into "e" lines; a last line without its "\n" is never handed out.
class EventLineReader
{
public:
    // Appends a record for each complete non-empty line of the chunk (with the text before it).
    void Feed(const char* data, size_t size, std::vector<DataRecord*>& out);

private:
    core::string m_Pending;
};
}
}
