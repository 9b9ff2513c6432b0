#pragma once
// Where a web request's body comes from; reference counted and bound to its managed wrapper as
// every request handler (WebRequestHandler). The request rewinds and reads it
// on job workers; the shell's delivery threads peek and advance it; one caller at a time.
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/WebRequestHandler.h"
#include "Runtime/Utilities/CoreString.h"

class UploadHandler : public WebRequestHandler
{
public:
    UploadHandler();

    // The operations in the order of the handler's table, after those of WebRequestHandler.
    virtual void Rewind() = 0;
    // Copies up to itemSize x count bytes from the position on and moves past them.
    virtual uint64_t Read(void* destination, uint64_t itemSize, uint64_t count) = 0;
    // The unread bytes without moving (length in: the most wanted, out: how many), or null.
    virtual const uint8_t* PeekData(uint64_t& length) = 0;
    virtual void Advance(uint64_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(uint64_t total) { (void)total; }

    // The request's "Content-Type" when the request sets none.
    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const char* contentType) { m_ContentType = contentType != nullptr ? contentType : ""; }

private:
    core::string m_ContentType;
};
