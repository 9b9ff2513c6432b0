#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class DataProducer;

enum DataRecordFlags : uint32_t
{
    // The block is finished after this record.
    kDataRecordFinishBlock = 1,
    // The block is saved as soon as this record is in it.
    kDataRecordSaveBlock = 2,
};

// One queued event of a cloud service: its JSON text and flags, and for kind 3 its own URL (kind 2
// travels in blocks of its own group, kinds 0 and 1 are ordinary). Shared by an atomic reference
// count that starts at 1; the last Release frees it. Made with Create (label CloudService).
struct DataRecord
{
    static DataRecord* Create(const core::string& text, uint32_t flags, uint32_t kind = 0, const core::string& url = core::string());

    void Retain() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
    // The group text of the blocks that may hold the record: "3|<url>", "2" or empty.
    core::string GetGroup() const;

    core::string text;
    core::string url;
    uint32_t flags = 0;
    DataProducer* producer = nullptr;
    uint32_t kind = 0;
    std::atomic<int32_t> refCount{1};
};
}
}
