#pragma once
// A recorded list of rendering commands replayed against the device at a camera event. Nothing
// records commands yet, so a buffer holds only its name and replaying it changes nothing; the
// camera events' lists through which buffers would run are empty. Main thread.
#include <string>

class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(std::string name = std::string()) : m_Name(std::move(name)) {}
    const std::string& GetName() const { return m_Name; }
    // Replays the command stream (empty) on the current device.
    void Execute() const {}

private:
    std::string m_Name;
};
