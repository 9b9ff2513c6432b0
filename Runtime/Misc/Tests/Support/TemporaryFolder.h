#pragma once
#include <gtest/gtest.h>
#include <cstddef>
#include <string>

// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp), removed with all it
// holds when the object goes. A folder that cannot be made fails the running test. In the child
// of a death test, which dies without running destructors, the folder goes inside one that the
// test process removes when it exits.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* tag = "test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string PathOf(const std::string& name) const { return m_Path + "/" + name; }
    // Writes the bytes to the named file in the folder (its folders made as needed) and returns
    // its path; a failed write fails the running test.
    std::string Write(const std::string& name, const void* data, size_t size) const;
    std::string Write(const std::string& name, const std::string& text) const { return Write(name, text.data(), text.size()); }

private:
    std::string m_Path;
};

// A test with a temporary folder of its own.
class TemporaryFolderTest : public ::testing::Test
{
protected:
    std::string PathOf(const std::string& name) const { return m_Folder.PathOf(name); }
    const std::string& Root() const { return m_Folder.Path(); }

    TemporaryFolder m_Folder;
};
