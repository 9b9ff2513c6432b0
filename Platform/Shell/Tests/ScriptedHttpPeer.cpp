/*
 * Plays back prepared answers over TCP on the loopback address. The constructor takes the port,
 * then starts the one thread, which shares the answer list with callers under a mutex. The
 * destructor stops that thread before it closes the listener.
 */
#include "Platform/Shell/Tests/ScriptedHttpPeer.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedHttpPeer::ScriptedHttpPeer()
{
    m_Listener = LoopbackPeer::ListenOnLoopback(false, &m_Port);
    if (m_Listener < 0)
    {
        m_Port = 0;
        return;
    }
    m_Thread = std::thread([this] { Serve(); });
}

ScriptedHttpPeer::~ScriptedHttpPeer()
{
    // The flag goes up before the shutdown, so the woken thread returns instead of going back to
    // accept.
    m_Stopping.store(true);
    // Wakes the accept; the thread then sees the flag.
    if (m_Listener >= 0)
        shutdown(m_Listener, SHUT_RDWR);
    if (m_Thread.joinable())
        m_Thread.join();
    // Closed only after the join, since the thread uses this descriptor until it ends.
    if (m_Listener >= 0)
        close(m_Listener);
}

std::string ScriptedHttpPeer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void ScriptedHttpPeer::SetAnswers(const std::vector<std::string>& answers)
{
    std::lock_guard<std::mutex> lock(m_AnswerMutex);
    m_Answers = answers;
    m_Next = 0;
}

void ScriptedHttpPeer::Serve()
{
    while (!m_Stopping.load())
    {
        const int connection = accept(m_Listener, nullptr, nullptr);
        if (connection < 0)
        {
            if (m_Stopping.load())
                return;
            continue;
        }
        // The head of the request, bounded; a client that stops early is answered all the same.
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
        {
            pollfd wait = {connection, POLLIN, 0};
            if (poll(&wait, 1, 5000) <= 0)
                break;
            const ssize_t received = recv(connection, buffer, sizeof(buffer), 0);
            if (received <= 0)
                break;
            head.append(buffer, size_t(received));
        }
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(m_AnswerMutex);
            // With two answers, successive connections take index 0, 1, 1, 1: m_Next counts on and
            // the minimum holds it at the last. An empty list sends no bytes.
            if (!m_Answers.empty())
                answer = m_Answers[std::min(m_Next++, m_Answers.size() - 1)];
        }
        size_t sent = 0;
        while (sent < answer.size())
        {
            // MSG_NOSIGNAL turns a client that has gone into an error that ends the loop; SIGPIPE
            // would end the process.
            const ssize_t written = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                break;
            sent += size_t(written);
        }
        m_Answered.fetch_add(1);
        shutdown(connection, SHUT_WR);
        close(connection);
    }
}
