/*
 * Names the resource file that goes with a data file and reserves aligned, zeroed ranges in its
 * bytes for callers to fill.
 */
#include "Tools/DataBuilder/ResourceFile.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr size_t kRangeAlignment = 16;
constexpr uint64_t kMaxResourceFileSize = uint64_t(1) << 30;
}

core::string ResourceFileName(const core::string& dataFile)
{
    return dataFile + ".resS";
}

bool ReserveResourceRange(dynamic_array<uint8_t>& resource, uint64_t size, const core::string& resourceFile, size_t& offset,
                          core::string& error)
{
    // Rounds up to a multiple of 16: 20 bytes so far give 32, while 32 stays 32.
    const size_t start = (resource.size() + kRangeAlignment - 1) / kRangeAlignment * kRangeAlignment;
    if (start + size > kMaxResourceFileSize)
    {
        error = Format("%s would grow past %llu bytes", resourceFile.c_str(), (unsigned long long)kMaxResourceFileSize);
        return false;
    }
    resource.resize_initialized(start + size_t(size), 0);
    offset = start;
    return true;
}
