#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class File;

// A byte range that the media loader reads as a seekable stream of its own (a clip stored inside
// a larger file). Positions are relative to the start of the range. A provider takes no lock: its
// user serializes every call.
class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() {}
    // size 0 means from offset to the end of the source.
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

// The provider over a byte range of a local file, opened through the engine's file wrapper.
// Empty after construction and after a failed Init (reads answer 0, Seek false); after a
// successful Init it owns the open file, offset and offset + size lie within the file, and the
// position lies in [0, size]. Init again replaces the file.
class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider();
    ~VideoDataFileProvider() override;
    VideoDataFileProvider(const VideoDataFileProvider&) = delete;
    VideoDataFileProvider& operator=(const VideoDataFileProvider&) = delete;

    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;

private:
    void CloseFile();

    File* m_File;
    core::string m_Path;
    uint64_t m_Size;
    uint64_t m_Offset;
};

// The local path of a clip URL: "file://" (any letter case) is cut and the rest mapped through the
// file system's path mapping; a URL of any other letters-only scheme comes back unchanged; a
// plain path is mapped.
core::string ResolveVideoURLToPath(const core::string& url);
