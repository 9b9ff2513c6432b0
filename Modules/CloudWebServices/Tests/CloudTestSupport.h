#pragma once
// What the cloud-service tests share: a data home of their own for each test, a clock they move
// by hand, the stand-in cloud service on the loopback, and waits that run the main thread's work
// meanwhile.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

class PreferencesStore;

// The XDG data and cache homes point into a temporary folder while the object lives; the platform
// folders are read again on both sides. The standard preferences are a store in that data home for
// the same span, so that no test's saves reach another test's (or a removed) folder.
class ScopedCloudDataHome
{
public:
    ScopedCloudDataHome();
    ~ScopedCloudDataHome();
    std::string DataFolder() const { return m_Folder.PathOf("data/zelko"); }
    std::string CacheFolder() const { return m_Folder.PathOf("cache/zelko"); }
    const TemporaryFolder& Folder() const { return m_Folder; }

private:
    TemporaryFolder m_Folder{"clouddata"};
    std::unique_ptr<PreferencesStore> m_Preferences;
};

// Whole seconds since start-up as the tests set them.
struct CloudTestClock
{
    static std::atomic<uint32_t> s_Now;
    static uint32_t Now() { return s_Now.load(); }
};

// One recorded request of the stand-in service.
struct CloudRequest
{
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string> > headers;
    std::string body;
    // The value of the named header (case as sent), empty when absent.
    std::string Header(const std::string& name) const;
};

// The stand-in cloud service: the statuses its events endpoint answers in order, at most
// maxRequests requests, killed when the object goes (and after 30 s in any case). It listens on a
// free loopback port, or on the port given (a later server standing in at an earlier one's
// address).
class CloudTestServer
{
public:
    explicit CloudTestServer(const std::vector<std::string>& statuses = {}, int maxRequests = 40, int port = 0);
    ~CloudTestServer();
    bool Started() const { return m_Port != 0; }
    int Port() const { return m_Port; }
    // The configuration endpoint answers this text with this entity tag from now on.
    void ServeConfiguration(const std::string& etag, const std::string& text);
    std::string Url(const std::string& path) const;
    // The requests recorded so far (complete lines only).
    std::vector<CloudRequest> Requests() const;

private:
    TemporaryFolder m_Folder{"cloudserver"};
    LoopbackPeer m_Peer;
    int m_Port = 0;
};

// Waits at most 20 s for done(), running the main thread's queued jobs meanwhile.
bool WaitForCloud(const std::function<bool()>& done);

// Makes a folder immutable (nothing in it may be added, removed or renamed) while set; cleared by
// the destructor. Set fails where the file system or the user's rights do not allow it.
class ImmutableFolder
{
public:
    explicit ImmutableFolder(const std::string& path) : m_Path(path) {}
    ~ImmutableFolder() { Clear(); }
    bool Set();
    void Clear();

private:
    bool Change(bool immutable);
    std::string m_Path;
    bool m_Set = false;
};
