#pragma once
#include <cstddef>
#include <cstdint>
#include "Platform/GIKit/GIKit.h"

class FileAccessor;

// The kit's view of one open engine file: reads and writes at a position of its own, small ones
// served from a one-page buffer, large ones straight between the file and the caller's memory.
// Once an operation fails IsOk stays false; later operations still run. Reads never run past
// what the file delivers: a read that gets nothing from the file fails instead of waiting for
// more. Written bytes still in the buffer reach the file before the buffer is refilled, on Flush
// and when the stream ends. Lives for one reader call on one thread; the file is not owned.
class ZelkoGeoStream : public gikit::Geo::IGeoStream
{
public:
    static constexpr uint64_t kBufferSize = 4096;
    static constexpr uint64_t kLargestPiece = 0x20000000;

    explicit ZelkoGeoStream(FileAccessor* file);
    ~ZelkoGeoStream() override;
    ZelkoGeoStream(const ZelkoGeoStream&) = delete;
    ZelkoGeoStream& operator=(const ZelkoGeoStream&) = delete;

    size_t Read(void* destination, size_t elementSize, size_t count) override;
    int64_t GetPosition() const override { return int64_t(m_Position); }
    bool SetPosition(int64_t position) override;
    bool IsEof() const override { return m_End != 0; }
    bool IsOk() const override { return m_Ok != 0; }
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    bool Flush();

private:
    // The bytes count elements take: 0 for an empty request, and 0 with the stream failed for one
    // whose end would lie past what a position can name.
    uint64_t RequestedBytes(size_t elementSize, size_t count);
    bool WriteBufferOut();
    // Moves size bytes straight between the file and the caller in pieces of at most
    // kLargestPiece, the position following what each piece moved; false, with the stream
    // failed, at the first piece that moves nothing.
    template<class Transfer>
    bool InPieces(uint64_t size, Transfer transfer);

    FileAccessor* m_File;
    uint8_t m_Ok = 1;
    uint8_t m_End = 0;
    bool m_Dirty = false;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferLength = 0;
    uint8_t m_Buffer[kBufferSize];
};
