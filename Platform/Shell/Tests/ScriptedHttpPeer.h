#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback peer of this process that answers each connection with the bytes it was given,
// whatever was asked: it reads the request's head, writes the answer whole, and closes. For the
// web layer's tests and fuzz targets that need answers no real server would give. One thread
// accepts the connections one after another until the peer is destroyed; SetAnswer(s) may come
// from any thread and holds for the connections accepted after it.
class ScriptedHttpPeer
{
public:
    ScriptedHttpPeer();
    ~ScriptedHttpPeer();
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    // 0 when no loopback port could be had.
    int Port() const { return m_Port; }
    std::string Url(const std::string& path = "/") const;
    void SetAnswer(const std::string& answer) { SetAnswers({answer}); }
    // The next connections get these in order, the last one every connection after them.
    void SetAnswers(const std::vector<std::string>& answers);
    // Connections answered so far.
    int Answered() const { return m_Answered.load(); }

private:
    void Serve();

    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_Answered{0};
    std::mutex m_AnswerMutex;
    std::vector<std::string> m_Answers;
    size_t m_Next = 0;
    std::thread m_Thread;
};
