#pragma once
// A download that is read while it arrives: what the legacy audio clip asks of it. The stream is
// reference counted (Retain, Release); its partial data, available byte count and total size are
// read under its lock, from any thread (the audio kit reads it on its loader and mixer threads).
// Ready means enough has arrived to start decoding; done means the download has ended, error that
// it failed. The available bytes only grow, and the data stays where it is while locked.
#include <cstddef>
#include <cstdint>

class IWWWStream
{
public:
    virtual void Retain() = 0;
    virtual void Release() = 0;

    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;

    virtual bool IsReadyToPlay() const = 0;
    virtual bool IsDone() const = 0;
    // Null without an error.
    virtual const char* GetError() const = 0;
    // Under the lock.
    virtual size_t GetTotalSize() const = 0;
    virtual size_t GetAvailableBytes() const = 0;
    virtual const uint8_t* GetPartialData() const = 0;

protected:
    virtual ~IWWWStream() {}
};
