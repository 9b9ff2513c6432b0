#include "Modules/CloudWebServices/DataBlock.h"
#include <atomic>
#include <cstdio>
#include <ctime>
#include "Modules/CloudWebServices/DataRecord.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace
{
const uint32_t kFolderHashSeed = 0x8F37154B;
const uint64_t kIdsPerSecond = 100000;

// One counter for every handler's blocks: several workers may make blocks at once.
std::atomic<uint16_t> s_NextSequence{0};

bool ReadWhole(const core::string& path, core::string& out)
{
    File file;
    if (!file.Open(path, kFileAccessRead))
        return false;
    const uint64_t length = file.GetFileLength();
    bool read = false;
    if (length != 0)
    {
        core::string text;
        text.resize(size_t(length));
        read = file.Read(0, &text[0], length) == length;
        if (read)
            out = text;
    }
    file.Close();
    return read;
}

// The deletion outcome of one file of a folder that would not go.
void DiagnoseFile(const core::string& path, uint8_t& result, uint8_t& locked)
{
    if (!FileExists(path) || DeletePath(path.c_str(), false))
    {
        result = 1;
        locked = 0;
        return;
    }
    locked = IsFileLocked(path) ? 1 : 0;
    // Its first line can no longer be read as a record, should the folder be loaded again.
    {
        FileAccessor accessor;
        if (accessor.OpenPath(ResolveFilePath(path).c_str(), kFileAccessReadWrite))
        {
            const char newline = '\n';
            uint64_t written = 0;
            accessor.WriteAt(0, 1, &newline, &written);
        }
        accessor.Close();
    }
    result = DeletePath(path.c_str(), false) ? 1 : 0;
}
}

DataBlock::~DataBlock()
{
    Reset();
}

void DataBlock::Reset()
{
    name.clear();
    group.clear();
    header.clear();
    for (DataRecord* record : records)
        record->Release();
    records.clear();
    id = 0;
    createdAt = 0;
    sequence = 0;
    inUse = eventsDirty = headerDirty = held = false;
    timerArmed = flushRequested = false;
}

void DataBlock::AssignId()
{
    createdAt = uint32_t(time(nullptr));
    sequence = s_NextSequence.fetch_add(1, std::memory_order_relaxed);
    id = uint64_t(createdAt) * kIdsPerSecond + sequence;
}

void DataBlock::AppendRecord(DataRecord* record)
{
    record->Retain();
    records.push_back(record);
    if (id == 0)
        AssignId();
    eventsDirty = true;
}

void DataBlock::RemoveFirst(size_t count)
{
    if (records.empty())
        return;
    if (count > records.size())
        count = records.size();
    for (size_t i = 0; i < count; ++i)
        records[i]->Release();
    records.erase(records.begin(), records.begin() + ptrdiff_t(count));
    eventsDirty = true;
}

core::string DataBlock::GetFolderPath(const core::string& folderName) const
{
    return AppendPathName(archiveFolder, folderName);
}

bool DataBlock::WriteEvents()
{
    core::string text;
    for (const DataRecord* record : records)
    {
        if (record->flags != 0)
            text += Format("(%u)", record->flags);
        text += record->text;
        text += '\n';
    }
    const core::string path = AppendPathName(GetFolderPath(name), "e");
    SetFileExcludedFromBackup(path);
    return WriteFileReplacing(path, text.c_str(), text.size()) && !records.empty();
}

bool DataBlock::Save()
{
    if (name.empty())
    {
        if (id == 0)
            AssignId();
        name = MakeBlockFolderName(id, header);
    }
    const core::string folder = GetFolderPath(name);
    if (!DirectoryExists(folder) && !CreateDirectory(folder))
        return false;
    bool headerSaved = true;
    if (headerDirty)
    {
        const core::string headerPath = AppendPathName(folder, "s");
        SetFileExcludedFromBackup(headerPath);
        headerSaved = WriteFileReplacing(headerPath, header.c_str(), header.size());
        if (!group.empty())
        {
            const core::string groupPath = AppendPathName(folder, "g");
            SetFileExcludedFromBackup(groupPath);
            WriteFileReplacing(groupPath, group.c_str(), group.size());
        }
    }
    const bool eventsSaved = WriteEvents();
    if (!headerSaved && !eventsSaved)
        return false;
    eventsDirty = false;
    headerDirty = false;
    return true;
}

bool DataBlock::SaveEvents()
{
    if (!eventsDirty)
        return false;
    if (!WriteEvents())
        return false;
    eventsDirty = false;
    return true;
}

bool DataBlock::Load(const core::string& folderName, char* buffer, size_t bufferSize)
{
    const core::string folder = GetFolderPath(folderName);
    id = ParseBlockFolderName(folderName, &createdAt, &sequence);
    name = folderName;

    bool eventsRead = false;
    File events;
    if (buffer != nullptr && bufferSize != 0 && events.Open(AppendPathName(folder, "e"), kFileAccessRead))
    {
        const uint64_t length = events.GetFileLength();
        EventLineReader reader;
        uint64_t position = 0;
        while (position < length)
        {
            const uint64_t chunk = length - position < bufferSize ? length - position : bufferSize;
            if (events.Read(position, buffer, chunk) != chunk)
                break;
            reader.Feed(buffer, size_t(chunk), records);
            position += chunk;
        }
        eventsRead = length != 0 && position == length;
        events.Close();
    }
    const bool headerRead = ReadWhole(AppendPathName(folder, "s"), header);
    ReadWhole(AppendPathName(folder, "g"), group);
    if (!eventsRead && !headerRead)
        return false;
    eventsDirty = false;
    headerDirty = false;
    return true;
}

bool DataBlock::IsMarkedDeleted(const core::string& folderName) const
{
    return FileExists(AppendPathName(GetFolderPath(folderName), "d"));
}

void DataBlock::MarkDeleted(const core::string& folderName)
{
    const core::string path = AppendPathName(GetFolderPath(folderName), "d");
    SetFileExcludedFromBackup(path);
    WriteFileReplacing(path, "", 0);
}

bool DataBlock::DeleteFolder(const core::string& folderName)
{
    const core::string folder = GetFolderPath(folderName);
    deleteDiagnostics = DataBlockDeleteDiagnostics();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        DeletePath(folder.c_str(), true);
        if (!DirectoryExists(folder))
            return true;
    }
    deleteDiagnostics.folderLocked = IsFileLocked(folder) ? 1 : 0;
    DiagnoseFile(AppendPathName(folder, "e"), deleteDiagnostics.eventsResult, deleteDiagnostics.eventsLocked);
    DiagnoseFile(AppendPathName(folder, "s"), deleteDiagnostics.headerResult, deleteDiagnostics.headerLocked);
    DeletePath(folder.c_str(), true);
    return !DirectoryExists(folder);
}

core::string MakeBlockFolderName(uint64_t id, const core::string& header)
{
    const uint32_t hash = ComputeXXH32(header.c_str(), header.size(), kFolderHashSeed);
    return Format("%llu.%08x", static_cast<unsigned long long>(id), hash);
}

uint64_t ParseBlockFolderName(const core::string& folderName, uint32_t* createdAt, uint16_t* sequence)
{
    const uint64_t id = StringToUInt64(folderName.c_str(), folderName.size());
    if (createdAt != nullptr)
        *createdAt = uint32_t(id / kIdsPerSecond);
    if (sequence != nullptr)
        *sequence = uint16_t(id % kIdsPerSecond);
    return id;
}

DataRecord* ParseEventLine(const char* line, size_t length)
{
    if (length == 0)
        return nullptr;
    if (line[0] == '(')
    {
        const void* close = memchr(line, ')', length);
        unsigned flags = 0;
        size_t digits = 1;
        while (digits < length && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        // "(%u)": a decimal number right after the parenthesis.
        if (close != nullptr && digits > 1)
        {
            core::string number(line + 1, digits - 1);
            if (sscanf(number.c_str(), "%u", &flags) == 1)
            {
                const size_t after = size_t(static_cast<const char*>(close) - line) + 1;
                return DataRecord::Create(core::string(line + after, length - after), flags);
            }
        }
    }
    return DataRecord::Create(core::string(line, length), 0);
}

void EventLineReader::Feed(const char* data, size_t size, std::vector<DataRecord*>& out)
{
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != '\n')
            continue;
        DataRecord* record;
        if (m_Pending.empty())
            record = ParseEventLine(data + start, i - start);
        else
        {
            m_Pending.append(data + start, i - start);
            record = ParseEventLine(m_Pending.c_str(), m_Pending.size());
            m_Pending.clear();
        }
        if (record != nullptr)
            out.push_back(record);
        start = i + 1;
    }
    m_Pending.append(data + start, size - start);
}
}
}
