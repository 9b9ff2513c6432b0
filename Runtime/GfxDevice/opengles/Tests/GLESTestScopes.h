#pragma once
#include <string>
#include <vector>
#include "Runtime/Utilities/Argv.h"

// The command line of one test: the options given (each with its leading dash), none again after.
class CommandLineScope
{
public:
    explicit CommandLineScope(std::vector<std::string> options) : m_Arguments(std::move(options))
    {
        m_Arguments.insert(m_Arguments.begin(), "GLESDeviceTests");
        for (const std::string& argument : m_Arguments)
            m_Pointers.push_back(argument.c_str());
        ParseCommandLine(int(m_Pointers.size()), m_Pointers.data());
    }
    ~CommandLineScope() { ParseCommandLine(0, nullptr); }
    CommandLineScope(const CommandLineScope&) = delete;
    CommandLineScope& operator=(const CommandLineScope&) = delete;

private:
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
};
