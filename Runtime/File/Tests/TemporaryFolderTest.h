#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A fresh folder under the system's temporary folder for each test, removed with its contents
// afterwards.
class TemporaryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zelko-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    std::string PathOf(const char* name) const { return m_Root + "/" + name; }

    std::string m_Root;
};
