#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A peer program for network tests: a child process (the openssl program's server or client)
// that talks only on the loopback, started by one test and killed by it when done, and in any
// case by the kernel after its time limit (at most 30 s). Its output (standard output and error)
// goes to a file; its input is a pipe the test writes. Keys and certificates are made at run time
// with the openssl program, never checked in. One thread uses a peer.
class LoopbackPeer
{
public:
    static constexpr int kMaximumSeconds = 30;

    LoopbackPeer() = default;
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Starts the program (arguments[0] is looked up in PATH) with HOME set to folder and its
    // output in outputPath; false when it could not be started.
    bool Start(const std::vector<std::string>& arguments, const std::string& folder, const std::string& outputPath,
               int seconds = kMaximumSeconds);
    // The port of the peer's first "ACCEPT <address>:<port>" line, waited for at most timeout
    // seconds; 0 when none came (the peer ended or was too slow).
    int ReadAcceptPort(double timeoutSeconds);
    bool WriteInput(const std::string& text);
    void CloseInput();
    // The exit status once the peer has ended within timeout seconds, else -1 (it keeps running).
    int WaitForExit(double timeoutSeconds);
    // Kills the peer and reaps it; nothing when it has ended.
    void Stop();
    std::string Output() const;
    bool Running() const { return m_Pid > 0; }

    // Runs a program to its end (killed after seconds) and gives its exit status, -1 when it
    // could not run or was killed.
    static int Run(const std::vector<std::string>& arguments, const std::string& folder, int seconds = kMaximumSeconds);

    // Makes, in folder, with the openssl program: "ca.pem"/"ca.key" (a test CA), "server.pem"/
    // "server.key" (localhost and 127.0.0.1), "client.pem"/"client.key", "other.pem"/"other.key"
    // (the name "other.test"), "expired.pem", "wrongname.pem" (the name "wrong.test"), "weak.pem"/
    // "weak.key" (RSA of 1024 bits) and "server-encrypted.key" (PKCS#8 under password). False,
    // with the failing step's output logged to the test, when a step fails.
    static bool MakeTestCertificates(const std::string& folder, const std::string& password);

    // Starts the web tests' HTTP server (Python 3's http.server running the script at scriptPath)
    // on an ephemeral loopback port, plain or, with a certificate and key, over TLS; it answers at
    // most requests requests and records each as one JSON line in recordPath. The port, or 0
    // when the server did not come up.
    int StartHttpServer(const std::string& scriptPath, const std::string& folder, const std::string& recordPath,
                        const std::string& certificate = std::string(), const std::string& key = std::string(), int requests = 20);

    // A listening TCP socket on 127.0.0.1 (or ::1) with an ephemeral port; -1 on failure.
    static int ListenOnLoopback(bool ipv6, int* port);
    // A socket connected to 127.0.0.1 (or ::1) at port; -1 on failure. No name is resolved.
    static int ConnectToLoopback(bool ipv6, int port);

private:
    pid_t m_Pid = -1;
    int m_Input = -1;
    std::string m_OutputPath;
};
