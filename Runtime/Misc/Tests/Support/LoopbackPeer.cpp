/*
 * Starts helper programs for tests as child processes and opens sockets on the loopback interface.
 * A peer object holds one child at a time: starting it connects a pipe to its input and sends its
 * output to a file, which is later read to learn its port or to explain a failure. Waiting for the
 * exit or stopping reaps the child and clears its process ID, after which the object can start
 * another. The one-shot command runner is built on these steps, and the certificate maker is a
 * chain of such commands.
 */
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// A steady clock, so a change of the system time neither shortens nor stretches a wait.
typedef std::chrono::steady_clock Clock;

// Reads the file afresh at each call, as the child may still be writing it. A file that cannot be
// opened gives an empty string, just like an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls the condition every few milliseconds until it holds or the time is up.
template<class Condition>
bool WaitFor(double seconds, Condition condition)
{
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The condition is tested before the time, so a wait of zero seconds still tests it once. The
    // zero-timeout exit check in the port reader relies on this.
    while (!condition())
    {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}

LoopbackPeer::~LoopbackPeer()
{
    Stop();
}

// True means that the fork succeeded, not that the program was found: a failed exec shows up later
// as exit code 127.
bool LoopbackPeer::Start(const std::vector<std::string>& arguments, const std::string& folder, const std::string& outputPath,
                         int seconds)
{
    if (arguments.empty() || m_Pid > 0)
        return false;
    // Zero must not get through to the child, because alarm(0) sets no timer and the peer would
    // have no time limit.
    if (seconds <= 0 || seconds > kMaximumSeconds)
        seconds = kMaximumSeconds;
    // Everything the child needs is made before the fork: between fork and exec it only calls
    // functions that are safe there.
    std::vector<char*> argv;
    // These are pointers into the caller's strings, not copies, so the strings must stay unchanged
    // until the fork.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // HOME is left out here and added below, so the child does not get two values for it. The
    // comparison includes the "=", so a variable whose name merely starts with HOME is kept.
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, "HOME=", 5) != 0)
            environment.push_back(*e);
    environment.push_back("HOME=" + folder);
    // Pointers are taken only when the list is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int input[2];
    // Close-on-exec keeps the write end out of the started program. If the peer held a copy of it,
    // closing the input here would not give it an end of file.
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0)
    {
        close(input[0]);
        close(input[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The copies made by dup2 do not carry the close-on-exec flag, so 0, 1 and 2 stay open in
        // the new program. Output and errors share one open file and its position, so neither
        // overwrites the other.
        dup2(input[0], 0);
        dup2(output, 1);
        dup2(output, 2);
        // A group of its own keeps signals sent to the test's group, such as an interrupt from the
        // terminal, away from the peer.
        setpgid(0, 0);
        // The timer survives exec: the kernel ends the peer even if the test never does.
        alarm(unsigned(seconds));
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, which belong to the parent.
        _exit(127);
    }
    // The parent keeps just the write end. These two are closed before the fork result is checked,
    // so the failure path has only that one left to close.
    close(input[0]);
    close(output);
    if (pid < 0)
    {
        close(input[1]);
        return false;
    }
    m_Pid = pid;
    m_Input = input[1];
    m_OutputPath = outputPath;
    return true;
}

// Returns the port, or 0 when the server could not be started or printed no port within ten
// seconds. Without a certificate the key is ignored.
int LoopbackPeer::StartHttpServer(const std::string& scriptPath, const std::string& folder, const std::string& recordPath,
                                  const std::string& certificate, const std::string& key, int requests)
{
    // Debian's interpreter by its path: the server must not depend on the user's own set-up.
    std::vector<std::string> arguments = {"/usr/bin/python3", scriptPath, "--record", recordPath, "--requests", std::to_string(requests)};
    if (!certificate.empty())
    {
        arguments.insert(arguments.end(), {"--certificate", certificate, "--key", key});
    }
    if (!Start(arguments, folder, folder + "/http-server.log"))
        return 0;
    const int port = ReadAcceptPort(10.0);
    if (port == 0)
        ADD_FAILURE() << "the web test server did not start: " << Output();
    return port;
}

int LoopbackPeer::ReadAcceptPort(double timeoutSeconds)
{
    int port = 0;
    WaitFor(timeoutSeconds, [&] {
        const std::string text = ReadFile(m_OutputPath);
        const size_t at = text.find("ACCEPT ");
        const size_t lineEnd = at == std::string::npos ? std::string::npos : text.find('\n', at);
        // Without the line break the number may be half written, and "401" could be taken for
        // 40123.
        if (lineEnd != std::string::npos)
        {
            // Searches backwards from the end of the line, so colons inside the address do not
            // matter. A colon before the "ACCEPT " belongs to earlier text and is refused below.
            const size_t colon = text.rfind(':', lineEnd);
            if (colon != std::string::npos && colon > at)
                port = atoi(text.c_str() + colon + 1);
            return true;
        }
        // A peer that ended will not print it any more.
        return WaitForExit(0) != -1;
    });
    return port;
}

// Blocks while the pipe is full. False can also come after part of the text has been written.
bool LoopbackPeer::WriteInput(const std::string& text)
{
    if (m_Input < 0)
        return false;
    size_t done = 0;
    while (done < text.size())
    {
        // A write may take only part of the text, so the loop goes on from what was accepted.
        const ssize_t written = write(m_Input, text.data() + done, text.size() - done);
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

// The peer sees the end of its input. Setting -1 keeps a second call from closing a descriptor
// number that has since been given to something else.
void LoopbackPeer::CloseInput()
{
    if (m_Input >= 0)
        close(m_Input);
    m_Input = -1;
}

// Returns the exit code, or -1 when there is no child, when it is still running at the timeout, or
// when a signal such as its own timer ended it. After a timeout the child is kept and can be
// waited for again.
int LoopbackPeer::WaitForExit(double timeoutSeconds)
{
    if (m_Pid <= 0)
        return -1;
    int status = 0;
    pid_t reaped = 0;
    WaitFor(timeoutSeconds, [&] {
        // Gives 0 while the child runs, its ID once it has ended and -1 on an error; the last two
        // both end the wait.
        reaped = waitpid(m_Pid, &status, WNOHANG);
        return reaped != 0;
    });
    if (reaped == 0)
        return -1;
    // The kernel may reuse the ID of a reaped process, so it is forgotten at once and a later Stop
    // cannot signal a stranger.
    m_Pid = -1;
    CloseInput();
    if (reaped < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void LoopbackPeer::Stop()
{
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGKILL);
        int status = 0;
        // A blocking wait will do, since SIGKILL cannot be caught or ignored, and it leaves no
        // zombie behind.
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }
    CloseInput();
}

std::string LoopbackPeer::Output() const
{
    return m_OutputPath.empty() ? std::string() : ReadFile(m_OutputPath);
}

// Runs one command to its end and returns its exit code. Any result but 0 is also recorded as a
// test failure with the command's output. A command still running after the wait is killed when
// the local peer is destroyed.
int LoopbackPeer::Run(const std::vector<std::string>& arguments, const std::string& folder, int seconds)
{
    LoopbackPeer peer;
    const std::string output = folder + "/run-output.txt";
    if (!peer.Start(arguments, folder, output, seconds))
        return -1;
    // The command gets no input, so one that reads it meets the end of file instead of waiting for
    // its time limit.
    peer.CloseInput();
    const int status = peer.WaitForExit(seconds);
    if (status != 0)
        ADD_FAILURE() << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "") << " failed:\n" << peer.Output();
    return status;
}

// Collects all commands first and then runs them in order. The order matters, as later steps read
// the files of earlier ones: the curve parameters, then the CA, then the requests and their
// certificates.
bool LoopbackPeer::MakeTestCertificates(const std::string& folder, const std::string& password)
{
    const std::string d = folder + "/";
    {
        // The inner scope closes these streams, and so writes out their contents, before the first
        // command reads the files.
        std::ofstream extensions(d + "extensions.cnf");
        extensions << "[req]\ndistinguished_name=dn\n[dn]\n[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                   << "subjectKeyIdentifier=hash\n"
                   << "[server]\nbasicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                   << "[other]\nbasicConstraints=CA:FALSE\nsubjectAltName=DNS:other.test\n"
                   << "[wrong]\nbasicConstraints=CA:FALSE\nsubjectAltName=DNS:wrong.test\n"
                   << "[client]\nbasicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n";
        // Nothing is written to it: opening creates the empty database that "openssl ca" expects
        // to find.
        std::ofstream database(d + "index.txt");
        std::ofstream config(d + "ca.cnf");
        config << "[ca]\ndefault_ca=test\n[test]\ndatabase=" << d << "index.txt\nnew_certs_dir=" << folder
               << "\nserial=" << d << "serial\ndefault_md=sha256\npolicy=any\nunique_subject=no\ncopy_extensions=none\n"
               << "[any]\ncommonName=supplied\n[server]\nbasicConstraints=CA:FALSE\n"
               << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
        std::ofstream serial(d + "serial");
        serial << "1000\n";
    }
    const std::string ec = "ec:" + d + "ec.param";
    std::vector<std::vector<std::string>> steps = {
        {"openssl", "ecparam", "-name", "prime256v1", "-out", d + "ec.param"},
        {"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout", d + "ca.key", "-out", d + "ca.pem", "-days", "3",
         "-subj", "/CN=Zelko Test CA", "-extensions", "ca", "-config", d + "extensions.cnf"},
    };
    // Each leaf: its key, a request and the CA's signature.
    const char* const leaves[][3] = {
        {"server", "/CN=localhost", "server"},
        {"client", "/CN=Zelko Test Client", "client"},
        {"other", "/CN=other.test", "other"},
        {"wrongname", "/CN=wrong.test", "wrong"},
    };
    for (const auto& leaf : leaves)
    {
        const std::string name = leaf[0];
        steps.push_back({"openssl", "req", "-new", "-newkey", ec, "-nodes", "-keyout", d + name + ".key", "-out",
                         d + name + ".csr", "-subj", leaf[1], "-config", d + "extensions.cnf"});
        // The serial comes from the number of steps so far, with this leaf's request already
        // counted: 2003 for the first leaf, then 2005, 2007 and 2009. One CA must not issue the
        // same serial twice.
        steps.push_back({"openssl", "x509", "-req", "-in", d + name + ".csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
                         "-set_serial", std::to_string(2000 + steps.size()), "-days", "3", "-sha256", "-extfile",
                         d + "extensions.cnf", "-extensions", leaf[2], "-out", d + name + ".pem"});
    }
    // A certificate whose validity ended long ago, signed through the CA's own tool for its dates.
    steps.push_back({"openssl", "ca", "-batch", "-config", d + "ca.cnf", "-name", "test", "-keyfile", d + "ca.key",
                     "-cert", d + "ca.pem", "-startdate", "20200101000000Z", "-enddate", "20200102000000Z", "-extensions",
                     "server", "-notext", "-in", d + "server.csr", "-out", d + "expired.pem"});
    // Subject and extension section are those of the server leaf, so the short RSA key is what
    // sets this certificate apart.
    steps.push_back({"openssl", "req", "-new", "-newkey", "rsa:1024", "-nodes", "-keyout", d + "weak.key", "-out",
                     d + "weak.csr", "-subj", "/CN=localhost", "-config", d + "extensions.cnf"});
    steps.push_back({"openssl", "x509", "-req", "-in", d + "weak.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
                     "-set_serial", "3001", "-days", "3", "-sha256", "-extfile", d + "extensions.cnf", "-extensions",
                     "server", "-out", d + "weak.pem"});
    // PBES2 with triple DES: the schemes the key reader knows.
    steps.push_back({"openssl", "pkcs8", "-topk8", "-in", d + "server.key", "-v2", "des3", "-v2prf", "hmacWithSHA256",
                     "-passout", "pass:" + password, "-out", d + "server-encrypted.key"});
    // Stops at the first failure, because the following steps would lack their input. The failed
    // run has already reported its output.
    for (const std::vector<std::string>& step : steps)
        if (Run(step, folder) != 0)
            return false;
    return true;
}

namespace
{
// The loopback address of the family with the port; its length.
socklen_t LoopbackAddress(bool ipv6, int port, sockaddr_storage& address)
{
    // The storage type has room for either family, so the returned length tells the socket calls
    // how much of it is in use.
    address = {};
    if (ipv6)
    {
        sockaddr_in6& a = reinterpret_cast<sockaddr_in6&>(address);
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        a.sin6_port = htons(uint16_t(port));
        return sizeof(a);
    }
    sockaddr_in& a = reinterpret_cast<sockaddr_in&>(address);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return sizeof(a);
}
}

// Port 0 lets the kernel choose a free port, so tests running side by side do not collide. The
// caller owns the returned descriptor; on failure the result is -1 and the port is left untouched.
int LoopbackPeer::ListenOnLoopback(bool ipv6, int* port)
{
    const int listener = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    sockaddr_storage address;
    // Not const, because getsockname takes the length as the size of the buffer and writes the
    // actual size back.
    socklen_t length = LoopbackAddress(ipv6, 0, address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(listener);
        return -1;
    }
    *port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port : reinterpret_cast<sockaddr_in&>(address).sin_port);
    return listener;
}

// The kernel completes a loopback connection as soon as the listener has room in its queue, so a
// test can connect first and accept afterwards on one thread. The caller closes the returned
// descriptor.
int LoopbackPeer::ConnectToLoopback(bool ipv6, int port)
{
    const int connection = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return -1;
    sockaddr_storage address;
    const socklen_t length = LoopbackAddress(ipv6, port, address);
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), length) != 0)
    {
        close(connection);
        return -1;
    }
    return connection;
}
