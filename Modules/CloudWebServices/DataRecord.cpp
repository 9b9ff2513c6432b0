/*
 * Creates records and frees them by reference count, and derives the group text by which
 * DataProducer separates blocks.
 */
#include "Modules/CloudWebServices/DataRecord.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
DataRecord* DataRecord::Create(const core::string& text, uint32_t flags, uint32_t kind, const core::string& url)
{
    DataRecord* record = ZELKO_NEW(DataRecord, kMemCloudService)();
    record->text = text;
    record->url = url;
    record->flags = flags;
    record->kind = kind;
    return record;
}

void DataRecord::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        DataRecord* self = this;
        ZELKO_DELETE(self, kMemCloudService);
    }
}

core::string DataRecord::GetGroup() const
{
    if (kind == 3)
        return Format("%u|%s", 3u, url.c_str());
    if (kind == 2)
        return IntToString(2);
    // Kinds 0 and 1 have no group and so can share a block.
    return core::string();
}
}
}
