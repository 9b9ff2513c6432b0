#pragma once
// A download stream a test feeds by hand: bytes are appended, the ready, done and error states
// set, and the reference count read back. Made with one reference, which Release drops; the
// last release frees it. Any thread (the audio kit reads it from its own).
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "Modules/ZelkoWebRequest/Public/IWWWStream.h"

class TestWWWStream : public IWWWStream
{
public:
    static TestWWWStream* Create(size_t totalSize) { return new TestWWWStream(totalSize); }

    void Retain() override { m_References.fetch_add(1); }
    void Release() override
    {
        if (m_References.fetch_sub(1) == 1)
            delete this;
    }
    void LockPartialData() override { m_Lock.lock(); }
    void UnlockPartialData() override { m_Lock.unlock(); }
    bool IsReadyToPlay() const override { return m_Ready.load(); }
    bool IsDone() const override { return m_Done.load(); }
    const char* GetError() const override
    {
        std::lock_guard<std::recursive_mutex> held(m_Lock);
        return m_Error.empty() ? nullptr : m_Error.c_str();
    }
    size_t GetTotalSize() const override { return m_TotalSize; }
    size_t GetAvailableBytes() const override { return m_Data.size(); }
    const uint8_t* GetPartialData() const override { return m_Data.data(); }

    // The test's side.
    void Append(const void* bytes, size_t count)
    {
        std::lock_guard<std::recursive_mutex> held(m_Lock);
        m_Data.insert(m_Data.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    }
    void SetReady(bool ready) { m_Ready.store(ready); }
    void SetDone(bool done) { m_Done.store(done); }
    void SetError(const char* error)
    {
        std::lock_guard<std::recursive_mutex> held(m_Lock);
        m_Error = error;
    }
    int References() const { return m_References.load(); }

private:
    explicit TestWWWStream(size_t totalSize) : m_TotalSize(totalSize) { m_Data.reserve(totalSize); }
    ~TestWWWStream() override = default;

    mutable std::recursive_mutex m_Lock;
    std::vector<uint8_t> m_Data;
    std::string m_Error;
    size_t m_TotalSize;
    std::atomic<int> m_References{1};
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_Done{false};
};
