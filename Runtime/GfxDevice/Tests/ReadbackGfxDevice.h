#pragma once
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

// The recording device with asynchronous readback of its buffers and 2D textures: a request whose
// source is a live buffer's unique id copies from the buffer's CPU copy when it completes; one of
// kind 1 whose source is an uploaded texture's handle, in the texture's own graphics format,
// copies the region's rows from that mip of the last upload. A request completes on the first
// update after CompleteRequests was called (or at once when an update waits). A request for
// anything else fails with status kAsyncReadbackError. Records "RequestAsyncReadback" and
// "UpdateAsyncReadback" (with the wait flag) like its other calls. One test thread.
class ReadbackGfxDevice : public RecordingGfxDevice
{
public:
    struct Data : GfxAsyncReadbackData
    {
        AsyncReadbackDesc desc;
    };

    GfxAsyncReadbackData* CreateAsyncReadbackData() override
    {
        Record("CreateAsyncReadbackData");
        ++m_LiveData;
        return new Data();
    }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        Record("DeleteAsyncReadbackData");
        if (data != nullptr)
            --m_LiveData;
        delete static_cast<Data*>(data);
    }
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc) override
    {
        Record("RequestAsyncReadback", std::to_string(desc.source) + ", " + std::to_string(desc.x) + ", " + std::to_string(desc.width));
        Data* own = static_cast<Data*>(data);
        own->desc = desc;
        own->status = FindSource(desc) != nullptr || !TextureRows(desc).empty() ? 1 : kAsyncReadbackError;
    }
    void UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait) override
    {
        Record("UpdateAsyncReadback", wait ? "wait" : "poll");
        Data* own = static_cast<Data*>(data);
        if (own == nullptr || own->status != 1 || (!wait && !m_Complete))
            return;
        if (own->desc.kind == 1)
        {
            const std::vector<uint8_t> rows = TextureRows(own->desc);
            if (!rows.empty())
                memcpy(own->desc.destination, rows.data(), rows.size());
            own->status = rows.empty() ? kAsyncReadbackError : 0;
            return;
        }
        const Buffer* source = FindSource(own->desc);
        if (source == nullptr)
        {
            own->status = kAsyncReadbackError;
            return;
        }
        memcpy(own->desc.destination, source->bytes.data() + own->desc.x, size_t(own->desc.width));
        own->status = 0;
    }

    // Requests in flight complete at their next update from now on (or, false, only when waited for).
    void CompleteRequests(bool complete) { m_Complete = complete; }
    int GetLiveReadbackData() const { return m_LiveData; }

private:
    // The region of a 2D texture request, row after row, from the texture's last upload; empty
    // when the request does not fit it or asks for another format.
    std::vector<uint8_t> TextureRows(const AsyncReadbackDesc& desc) const
    {
        const Texture* texture = desc.kind == 1 ? GetTexture(TextureID(desc.source)) : nullptr;
        if (texture == nullptr || texture->format != desc.graphicsFormat || desc.depth != 1 || desc.z != 0)
            return {};
        const std::vector<uint8_t> level = texture->LevelBytes(desc.mipLevel);
        const int64_t w = std::max(texture->width >> desc.mipLevel, 1), h = std::max(texture->height >> desc.mipLevel, 1);
        if (level.empty() || desc.x < 0 || desc.y < 0 || desc.width <= 0 || desc.height <= 0 || desc.x + int64_t(desc.width) > w ||
            desc.y + int64_t(desc.height) > h || level.size() % size_t(w * h) != 0)
            return {};
        const size_t texel = level.size() / size_t(w * h);
        std::vector<uint8_t> rows;
        for (int64_t y = desc.y; y < desc.y + desc.height; ++y)
        {
            const uint8_t* row = level.data() + size_t(y * w + desc.x) * texel;
            rows.insert(rows.end(), row, row + size_t(desc.width) * texel);
        }
        return rows;
    }
    const Buffer* FindSource(const AsyncReadbackDesc& desc) const
    {
        if (desc.kind != 0)
            return nullptr;
        const GfxBuffer* first = GetLiveBuffers();
        // The list is a ring through the device's own head record, which comes before the first.
        const GfxBuffer* end = first != nullptr ? first->prevLive : nullptr;
        for (const GfxBuffer* buffer = first; buffer != nullptr && buffer != end; buffer = buffer->nextLive)
        {
            const Buffer* own = GetBuffer(buffer);
            if (own->desc.id != 0 && own->desc.id == desc.source)
                return desc.x >= 0 && uint64_t(desc.x) + uint64_t(desc.width) <= own->bytes.size() ? own : nullptr;
        }
        return nullptr;
    }

    bool m_Complete = false;
    int m_LiveData = 0;
};
