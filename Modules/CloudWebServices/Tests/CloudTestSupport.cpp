/*
 * Gives each cloud test surroundings of its own: XDG variables that lead into a temporary folder,
 * a Python server on the loopback, and folders whose immutable flag can be switched. The server is
 * a separate process, so the two sides talk through files: the test writes the answers into the
 * server's folder and reads the requests back from a record with one JSON object per line. The
 * small JSON readers rely on the spacing that json.dumps uses by default and do not parse JSON in
 * general.
 */
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include "Platform/Shell/PreferencesStore.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "Modules/ZelkoWebRequest/Tests/WebRequestWaiting.h"

// Shared by the whole process and never reset here, so a test that depends on the time has to set
// it first.
std::atomic<uint32_t> CloudTestClock::s_Now{1000};

ScopedCloudDataHome::ScopedCloudDataHome()
{
    setenv("XDG_DATA_HOME", m_Folder.PathOf("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", m_Folder.PathOf("cache").c_str(), 1);
    // The folders are remembered once looked up, so they must be forgotten after the variables
    // change.
    ZelkoForgetPlatformFolders();
    m_Preferences = std::make_unique<PreferencesStore>(core::string(DataFolder().c_str()) + "/preferences.txt");
    m_Preferences->SetWriteBehind(true);
    SetStandardPreferences(m_Preferences.get());
}

ScopedCloudDataHome::~ScopedCloudDataHome()
{
    // The shared pointer to the store is cleared before the store is destroyed. The temporary
    // folder is a member and goes after this body, so it still exists while the store closes.
    SetStandardPreferences(nullptr);
    m_Preferences.reset();
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    ZelkoForgetPlatformFolders();
}

std::string CloudRequest::Header(const std::string& name) const
{
    // The comparison is case-sensitive, and the first of several equal names wins.
    for (const auto& header : headers)
        if (header.first == name)
            return header.second;
    return std::string();
}

namespace
{
// The members of one record line the server writes with json.dumps: strings and a list of pairs.
std::string ReadJsonString(const std::string& text, size_t& at)
{
    std::string out;
    ++at;
    while (at < text.size() && text[at] != '"')
    {
        char c = text[at++];
        if (c == '\\' && at < text.size())
        {
            // Quotes, backslashes and slashes take the last branch below and stand for themselves.
            const char e = text[at++];
            if (e == 'n')
                c = '\n';
            else if (e == 't')
                c = '\t';
            else if (e == 'r')
                c = '\r';
            else if (e == 'u' && at + 4 <= text.size())
            {
                c = char(strtol(text.substr(at, 4).c_str(), nullptr, 16));
                at += 4;
            }
            else
                c = e;
        }
        out += c;
    }
    ++at;
    return out;
}

std::string StringMember(const std::string& line, const std::string& name)
{
    size_t at = line.find("\"" + name + "\": \"");
    if (at == std::string::npos)
        return std::string();
    // Moves to the value's opening quote: in "body": " that quote has index 8, which is 4 for the
    // name plus 4.
    at += name.size() + 4;
    return ReadJsonString(line, at);
}

std::vector<std::pair<std::string, std::string> > HeaderMember(const std::string& line)
{
    std::vector<std::pair<std::string, std::string> > headers;
    size_t at = line.find("\"headers\": [");
    if (at == std::string::npos)
        return headers;
    // The text searched for is 12 characters long, so this steps just past the list's opening
    // bracket.
    at += 12;
    while (at < line.size() && line[at] != ']')
    {
        const size_t open = line.find("[\"", at);
        if (open == std::string::npos)
            break;
        // Each pair looks like ["name", "value"]. This lands on the quote of the name; the search
        // after the name skips the comma and blank to the quote of the value.
        at = open + 1;
        const std::string name = ReadJsonString(line, at);
        at = line.find('"', at);
        const std::string value = ReadJsonString(line, at);
        headers.emplace_back(name, value);
        at = line.find(']', at) + 1;
        if (at < line.size() && line[at] == ',')
            ++at;
        while (at < line.size() && line[at] == ' ')
            ++at;
    }
    return headers;
}
}

CloudTestServer::CloudTestServer(const std::vector<std::string>& statuses, int maxRequests, int port)
{
    std::string list;
    for (const std::string& status : statuses)
        list += status + "\n";
    // One answer per line, written before the server starts so that its first request already
    // finds the list.
    m_Folder.Write("statuses", list);
    if (port == 0)
    {
        m_Port = m_Peer.StartHttpServer(ZELKO_CLOUD_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"), "", "", maxRequests);
        return;
    }
    const std::vector<std::string> arguments = {"/usr/bin/python3", ZELKO_CLOUD_TEST_SERVER, "--record", m_Folder.PathOf("requests.jsonl"),
                                                "--requests", std::to_string(maxRequests), "--port", std::to_string(port)};
    // If the start fails the port stays 0, which Started() reports as false.
    if (m_Peer.Start(arguments, m_Folder.Path(), m_Folder.PathOf("http-server.log")))
        m_Port = m_Peer.ReadAcceptPort(10.0);
}

void CloudTestServer::ServeConfiguration(const std::string& etag, const std::string& text)
{
    // The first line is the tag and all the rest is the text, so a tag must not contain a line
    // break.
    m_Folder.Write("configuration", etag + "\n" + text);
}

CloudTestServer::~CloudTestServer()
{
    m_Peer.Stop();
}

std::string CloudTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<CloudRequest> CloudTestServer::Requests() const
{
    std::vector<CloudRequest> requests;
    std::ifstream in(m_Folder.PathOf("requests.jsonl"), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
    {
        // The server may be in the middle of a line. A part that does not end in a brace is
        // skipped and turns up in a later call, because each call reads the file again from its
        // start.
        if (line.empty() || line.back() != '}')
            continue;
        CloudRequest request;
        request.method = StringMember(line, "method");
        request.path = StringMember(line, "path");
        request.body = StringMember(line, "body");
        request.headers = HeaderMember(line);
        requests.push_back(request);
    }
    return requests;
}

bool WaitForCloud(const std::function<bool()>& done)
{
    return WaitWithMainThreadJobs(done);
}

bool ImmutableFolder::Set()
{
    // Remembers whether the flag was really set, so that Clear undoes nothing this object did not
    // do.
    m_Set = Change(true);
    return m_Set;
}

void ImmutableFolder::Clear()
{
    if (m_Set)
        Change(false);
    m_Set = false;
}

bool ImmutableFolder::Change(bool immutable)
{
    const int descriptor = open(m_Path.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return false;
    int flags = 0;
    // The present flags are read first and one bit is changed, so the folder's other attributes
    // stay as they were.
    bool changed = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (changed)
    {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        changed = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(descriptor);
    return changed;
}
