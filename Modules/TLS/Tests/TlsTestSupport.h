#pragma once
// What the TLS tests share: the table, the keys and certificates made once per program with the
// openssl program, scoped settings, and byte streams over non-blocking loopback sockets.
#include "Runtime/Interfaces/TLSInterface.h"
#include <cstdint>
#include <string>
#include <vector>

const TlsInterface& Tls();

// The files of LoopbackPeer::MakeTestCertificates plus DER forms, in a temporary folder made on
// first use and removed when the program ends. A failure to make them fails the asking test.
struct TlsTestFiles
{
    std::string folder;
    // The GUID text the encrypted keys are made with.
    std::string password;
    bool made = false;

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string Text(const std::string& name) const;
    std::vector<uint8_t> Bytes(const std::string& name) const;
};
const TlsTestFiles& GetTlsTestFiles();

// Sets a boot option for its lifetime and puts back the previous value ("" when it had none,
// which the TLS layer takes as no setting).
class ScopedBootOption
{
public:
    ScopedBootOption(const char* key, const char* value);
    ~ScopedBootOption();

private:
    std::string m_Key;
    std::string m_Previous;
};

// Sets (or, with null, removes) an environment variable for its lifetime.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();

private:
    std::string m_Name;
    std::string m_Previous;
    bool m_HadValue;
};

// Parsed test objects, freed with the holder.
struct TlsTestIdentity
{
    TlsTestIdentity(const std::string& certificateFile, const std::string& keyFile);
    ~TlsTestIdentity();
    TlsCertificateList* chain = nullptr;
    TlsKey* key = nullptr;
};
TlsCertificateList* ParseListFile(const std::string& name);

// A connected non-blocking socket as a context's stream: WouldBlock when no data or room is there.
struct SocketStream
{
    explicit SocketStream(int socket);
    ~SocketStream();
    TlsContextCallbacks Callbacks();
    // Waits (poll) until the socket is readable, at most the seconds given.
    bool WaitReady(double seconds) const;

    int fd;
    size_t readCalls = 0;
    size_t writeCalls = 0;
};

// Repeats the handshake while it would block, with a fresh error record each time, for at most
// the seconds given; the last record is left in state.
TlsVerifyResult HandshakeFully(TlsContext* context, SocketStream& stream, TlsErrorState& state, double seconds = 20);
// Writes every byte, waiting on the socket while it would block; false on any other error.
bool WriteFully(TlsContext* context, SocketStream& stream, const std::string& data, TlsErrorState& state, double seconds = 20);
// Reads until the text holds terminator (or the stream ends); the record of the last read is left in state.
std::string ReadUntil(TlsContext* context, SocketStream& stream, const std::string& terminator, TlsErrorState& state,
                      double seconds = 20);
