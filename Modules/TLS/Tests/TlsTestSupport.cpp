/*
 * Gives TLS tests their key files, scoped settings and a way to drive a TLS context over a real
 * socket. The files are made on first use, shared by later callers and dropped when the test
 * program tears down. A SocketStream supplies the read and write callbacks, which never block and
 * report WouldBlock instead. The handshake, write and read helpers build on that: they try a step,
 * poll the socket when it would block, and try again until done, failed or out of time.
 */
#include "Modules/TLS/Tests/TlsTestSupport.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Utilities/BootConfigData.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
typedef std::chrono::steady_clock Clock;

// The cast is needed because a count of seconds held in a double does not convert implicitly to
// the clock's whole ticks; on a nanosecond clock 0.5 becomes 500000000.
Clock::time_point Deadline(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

size_t ReadSocket(void* userData, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    SocketStream& stream = *static_cast<SocketStream*>(userData);
    ++stream.readCalls;
    // MSG_DONTWAIT makes this one call non-blocking whatever mode the descriptor is in, so the
    // waiting stays in the helpers that hold a deadline.
    const ssize_t got = recv(stream.fd, buffer, length, MSG_DONTWAIT);
    // The sign must be tested before the cast below, which would turn -1 into a huge length.
    if (got < 0)
    {
        Tls().RaiseError(state, errno == EAGAIN || errno == EWOULDBLOCK ? TlsErrorCode_WouldBlock : TlsErrorCode_InternalError);
        return 0;
    }
    return size_t(got);
}

size_t WriteSocket(void* userData, const uint8_t* data, size_t length, TlsErrorState* state)
{
    SocketStream& stream = *static_cast<SocketStream*>(userData);
    ++stream.writeCalls;
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE,
    // which would by default end the whole test program. A short send is fine: the count goes back
    // to the caller.
    const ssize_t sent = send(stream.fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
    {
        Tls().RaiseError(state, errno == EAGAIN || errno == EWOULDBLOCK ? TlsErrorCode_WouldBlock : TlsErrorCode_InternalError);
        return 0;
    }
    return size_t(sent);
}
}

const TlsInterface& Tls()
{
    return *GetTlsInterface();
}

std::string TlsTestFiles::Text(const std::string& name) const
{
    // Binary mode keeps DER bytes unchanged. A file that cannot be opened gives an empty string,
    // with no error raised here.
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> TlsTestFiles::Bytes(const std::string& name) const
{
    const std::string text = Text(name);
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace
{
std::unique_ptr<TemporaryFolder> s_TlsTestFolder;
TlsTestFiles s_TlsTestFiles;

// The files go with the program's last test, while the engine still runs.
class TlsTestFilesEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        s_TlsTestFolder.reset();
        s_TlsTestFiles = TlsTestFiles();
    }
};
// Registration happens during static initialisation, before the tests run. GoogleTest owns the
// object from then on, so nothing here may delete it.
const ::testing::Environment* const s_TlsTestFilesEnvironment = ::testing::AddGlobalTestEnvironment(new TlsTestFilesEnvironment);
}

const TlsTestFiles& GetTlsTestFiles()
{
    std::unique_ptr<TemporaryFolder>& s_Folder = s_TlsTestFolder;
    TlsTestFiles& s_Files = s_TlsTestFiles;
    // The null folder marks the files as not made yet. It is set before the tools run, so a failed
    // attempt is not repeated; each later call reports the failure again through the check at the
    // end.
    if (s_Folder == nullptr)
    {
        s_Folder = std::make_unique<TemporaryFolder>("tls");
        s_Files.folder = s_Folder->Path();
        s_Files.password = "3f2a9c4e-8b1d-4e6f-a0c7-5d9e1b2f4a68";
        const std::string d = s_Files.folder + "/";
        bool made = LoopbackPeer::MakeTestCertificates(s_Files.folder, s_Files.password);
        const std::vector<std::vector<std::string>> conversions = {
            {"openssl", "x509", "-in", d + "server.pem", "-outform", "DER", "-out", d + "server.der"},
            {"openssl", "x509", "-in", d + "ca.pem", "-outform", "DER", "-out", d + "ca.der"},
            {"openssl", "pkey", "-in", d + "server.key", "-outform", "DER", "-out", d + "server-key.der"},
            {"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-v2", "des3", "-v2prf", "hmacWithSHA256", "-passout",
             "pass:" + s_Files.password, "-outform", "DER", "-out", d + "server-encrypted.der"},
            // One key derivation round, so that a test can try thousands of wrong passwords.
            {"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-v2", "des3", "-iter", "1", "-passout",
             "pass:" + s_Files.password, "-outform", "DER", "-out", d + "server-encrypted-fast.der"},
            // AES-CBC under PBKDF2, as today's key tools write by default, and a scheme no reader here opens.
            {"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-v2", "aes-256-cbc", "-v2prf", "hmacWithSHA256", "-passout",
             "pass:" + s_Files.password, "-outform", "DER", "-out", d + "server-encrypted-aes.der"},
            {"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-v2", "aes-128-cbc", "-v2prf", "hmacWithSHA1", "-passout",
             "pass:" + s_Files.password, "-out", d + "server-encrypted-aes128.key"},
            {"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-v2", "aes-192-cbc", "-iter", "1", "-passout",
             "pass:" + s_Files.password, "-outform", "DER", "-out", d + "server-encrypted-aes-fast.der"},
            {"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-scrypt", "-passout", "pass:" + s_Files.password,
             "-outform", "DER", "-out", d + "server-encrypted-scrypt.der"},
        };
        // After the first failed command the && skips the rest, so made is true only if the
        // certificates and each conversion succeeded.
        for (const std::vector<std::string>& step : conversions)
            made = made && LoopbackPeer::Run(step, s_Files.folder) == 0;
        s_Files.made = made;
    }
    EXPECT_TRUE(s_Files.made) << "the test keys and certificates could not be made";
    return s_Files;
}

ScopedBootOption::ScopedBootOption(const char* key, const char* value) : m_Key(key)
{
    const char* previous = GetBootConfigData().GetValue(key);
    m_Previous = previous != nullptr ? previous : "";
    GetBootConfigData().Set(key, value);
}

ScopedBootOption::~ScopedBootOption()
{
    GetBootConfigData().Set(m_Key.c_str(), m_Previous.c_str());
}

// A null value removes the variable for the lifetime of the object.
ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_Name(name)
{
    const char* previous = getenv(name);
    // Kept apart from the text so that the destructor can tell a variable that was unset from one
    // that was set but empty.
    m_HadValue = previous != nullptr;
    m_Previous = previous != nullptr ? previous : "";
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_HadValue)
        setenv(m_Name.c_str(), m_Previous.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}

// The caller owns the returned list and must free it, as TlsTestIdentity does. The file must yield
// exactly one certificate, or the test is marked failed while the list is still returned.
TlsCertificateList* ParseListFile(const std::string& name)
{
    const std::string text = GetTlsTestFiles().Text(name);
    TlsErrorState state = Tls().CreateErrorState();
    TlsCertificateList* list = Tls().CreateCertificateList(&state);
    EXPECT_EQ(Tls().AppendCertificatePem(list, text.c_str(), text.size(), &state), 1u) << name;
    EXPECT_EQ(state.code, 0u) << name;
    return list;
}

TlsTestIdentity::TlsTestIdentity(const std::string& certificateFile, const std::string& keyFile)
{
    chain = ParseListFile(certificateFile);
    const std::string text = GetTlsTestFiles().Text(keyFile);
    TlsErrorState state = Tls().CreateErrorState();
    // No password is passed, so the key file has to be an unencrypted one.
    key = Tls().ParseKeyPem(text.c_str(), text.size(), nullptr, 0, &state);
    EXPECT_NE(key, nullptr) << keyFile << " " << state.code;
}

TlsTestIdentity::~TlsTestIdentity()
{
    Tls().FreeKey(key);
    Tls().FreeCertificateList(chain);
}

SocketStream::SocketStream(int socket) : fd(socket) {}

// The stream owns its descriptor; a negative one means there is nothing to close.
SocketStream::~SocketStream()
{
    if (fd >= 0)
        close(fd);
}

TlsContextCallbacks SocketStream::Callbacks()
{
    // The callbacks carry a pointer to this object, so the stream must stay alive and in place for
    // as long as a context uses them.
    return TlsContextCallbacks{&ReadSocket, &WriteSocket, this};
}

bool SocketStream::WaitReady(double seconds) const
{
    // A loopback socket nearly always has room, so a blocked step waits for input; the callers
    // try again after a short wait in any case.
    pollfd entry = {fd, POLLIN, 0};
    // The timeout is cut to whole milliseconds, 0.5 giving 500. Both a timeout and a poll error
    // return false, while a hang-up counts as ready.
    return poll(&entry, 1, int(seconds * 1000)) > 0;
}

// At least one attempt is made, even with zero seconds. When time runs out, state still holds
// WouldBlock, which tells a timeout from a real failure. The last wait can overrun the deadline by
// up to half a second.
TlsVerifyResult HandshakeFully(TlsContext* context, SocketStream& stream, TlsErrorState& state, double seconds)
{
    const Clock::time_point end = Deadline(seconds);
    for (;;)
    {
        state = Tls().CreateErrorState();
        const TlsVerifyResult result = Tls().ProcessHandshake(context, &state);
        if (state.code != TlsErrorCode_WouldBlock || Clock::now() >= end)
            return result;
        stream.WaitReady(0.5);
    }
}

bool WriteFully(TlsContext* context, SocketStream& stream, const std::string& data, TlsErrorState& state, double seconds)
{
    const Clock::time_point end = Deadline(seconds);
    size_t done = 0;
    while (done < data.size() && Clock::now() < end)
    {
        state = Tls().CreateErrorState();
        // Partial writes add up: if 4096 of 10000 bytes are taken, the next round starts at offset
        // 4096 with 5904 left.
        done += Tls().Write(context, reinterpret_cast<const uint8_t*>(data.data()) + done, data.size() - done, &state);
        if (state.code == TlsErrorCode_WouldBlock)
        {
            // Waits for room to send, unlike WaitReady, which waits for input. The result can be
            // ignored because the loop tries again either way.
            pollfd entry = {stream.fd, POLLOUT, 0};
            poll(&entry, 1, 500);
        }
        else if (state.code != 0)
            return false;
    }
    return done == data.size();
}

// The result may run past the terminator, or lack it after an error or timeout, so callers should
// check the text.
std::string ReadUntil(TlsContext* context, SocketStream& stream, const std::string& terminator, TlsErrorState& state,
                      double seconds)
{
    const Clock::time_point end = Deadline(seconds);
    std::string text;
    // The whole text is searched each round because a terminator can be split between two reads,
    // such as "\r\n" at the end of one and "\r\n" at the start of the next.
    while (text.find(terminator) == std::string::npos && Clock::now() < end)
    {
        uint8_t buffer[4096];
        state = Tls().CreateErrorState();
        const size_t got = Tls().Read(context, buffer, sizeof(buffer), &state);
        // Appending comes before the error check, so bytes delivered along with an error are kept.
        text.append(reinterpret_cast<const char*>(buffer), got);
        if (state.code == TlsErrorCode_WouldBlock)
            stream.WaitReady(0.5);
        else if (state.code != 0)
            break;
    }
    return text;
}
