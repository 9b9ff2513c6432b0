/*
 * Makes several handlers look like one, asking them from the last member to the first. Many
 * operations stop at the first member that answers true; size, time and type queries go to the
 * first member in which the entry exists; Enumerate gathers from all. The chain's own reads and
 * writes fail, so an opened file works only through the accessor handler that the member's Open
 * left in the entry. No lock is taken here: m_Members must not change while the chain is in use.
 */
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/FileSystemEntry.h"

template<class Ask>
bool HandlerChain::AnyMember(Ask ask)
{
    // The index runs one above the member, since an unsigned i >= 0 test would never end. Three
    // members are asked as 2, 1, 0; an empty chain answers false.
    for (size_t i = m_Members.size(); i > 0; --i)
    {
        if (ask(m_Members[i - 1]))
            return true;
    }
    return false;
}

// Settles on one member, whose answer then stands even if it is false or 0. Null when no member
// has the entry.
FileSystemHandler* HandlerChain::MemberThatHas(FileSystemEntry& entry)
{
    for (size_t i = m_Members.size(); i > 0; --i)
    {
        if (m_Members[i - 1]->Exists(entry))
            return m_Members[i - 1];
    }
    return nullptr;
}

bool HandlerChain::Open(FileSystemEntry& entry, FileAccessMode mode, int32_t flags)
{
    // The first member that can open the path wins. In a creating mode that may be a member that
    // lacks the file while a later one in the search has it.
    for (size_t i = m_Members.size(); i > 0; --i)
    {
        FileSystemHandler* member = m_Members[i - 1];
        if (member->Open(entry, mode, flags))
            return true;
        // A failed open may leave state behind (the local handler's descriptor block).
        if (entry.m_AccessorHandler != nullptr)
            entry.m_AccessorHandler->Close(entry);
        // Points the entry back at the chain, so the next member does not inherit the failed one's
        // binding. After the last failure, a further Close reaches the chain's own, which does
        // nothing.
        Attach(entry);
    }
    return false;
}

bool HandlerChain::ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Read(FileSystemEntry&, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) { return false; }
bool HandlerChain::Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) { return false; }
// Succeeds because the chain holds no file state of its own to free.
bool HandlerChain::Close(FileSystemEntry&) { return true; }
bool HandlerChain::Seek(FileSystemEntry&, int64_t, FileOrigin) { return false; }
uint64_t HandlerChain::Position(FileSystemEntry&) { return 0; }
bool HandlerChain::SetLength(FileSystemEntry&, uint64_t) { return false; }

uint64_t HandlerChain::Size(FileSystemEntry& entry)
{
    // Works on an entry that was not opened, since the member is found by Exists.
    FileSystemHandler* member = MemberThatHas(entry);
    return member != nullptr ? member->Size(entry) : 0;
}

bool HandlerChain::HandlesPath(const char* path)
{
    return AnyMember([&](FileSystemHandler* m) { return m->HandlesPath(path); });
}

core::string HandlerChain::ToAbsolute(const char* path)
{
    for (size_t i = m_Members.size(); i > 0; --i)
    {
        core::string result = m_Members[i - 1]->ToAbsolute(path);
        // An unchanged path counts as no answer. If member 1 returns "a.txt" as it came and member
        // 0 returns "/data/a.txt", the latter is the result; a path that nobody changes comes back
        // as a copy.
        if (result != path)
            return result;
    }
    return core::string(path, kMemString);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    return AnyMember([&](FileSystemHandler* m) { return m->IsAbsolute(path); });
}

bool HandlerChain::GetParent(const char* path, core::string& parent)
{
    return AnyMember([&](FileSystemHandler* m) { return m->GetParent(path, parent); });
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Members.size(); i > 0; --i)
    {
        if (const char* name = m_Members[i - 1]->GetFileName(path))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileSystemEntry& entry)
{
    // With a file in member 1 and a directory of the same name in member 0, the answer is false:
    // the file hides the directory. Asking with AnyMember would give true.
    FileSystemHandler* member = MemberThatHas(entry);
    return member != nullptr && member->IsDirectory(entry);
}

bool HandlerChain::HasAttribute4(FileSystemEntry& entry)
{
    FileSystemHandler* member = MemberThatHas(entry);
    return member != nullptr && member->HasAttribute4(entry);
}

bool HandlerChain::IsSymLink(FileSystemEntry& entry)
{
    FileSystemHandler* member = MemberThatHas(entry);
    return member != nullptr && member->IsSymLink(entry);
}

DateTime HandlerChain::GetLastModified(FileSystemEntry& entry)
{
    FileSystemHandler* member = MemberThatHas(entry);
    return member != nullptr ? member->GetLastModified(entry) : DateTime();
}

bool HandlerChain::IsLocked(FileSystemEntry& entry)
{
    return AnyMember([&](FileSystemHandler* m) { return m->IsLocked(entry); });
}

bool HandlerChain::ReservedQuery(FileSystemEntry& entry, int32_t value)
{
    return AnyMember([&](FileSystemHandler* m) { return m->ReservedQuery(entry, value); });
}

bool HandlerChain::SetAttributes(FileSystemEntry& entry, uint32_t mask, uint32_t value)
{
    return AnyMember([&](FileSystemHandler* m) { return m->SetAttributes(entry, mask, value); });
}

bool HandlerChain::CreateFile(FileSystemEntry& entry)
{
    // A member that cannot create refuses with false and the next is asked, so the file lands in
    // the first member that accepts it.
    return AnyMember([&](FileSystemHandler* m) { return m->CreateFile(entry); });
}

bool HandlerChain::CreateDirectory(FileSystemEntry& entry)
{
    return AnyMember([&](FileSystemHandler* m) { return m->CreateDirectory(entry); });
}

bool HandlerChain::Delete(FileSystemEntry& entry, bool recursive)
{
    // Stops at the first member that deletes. The same path in another member stays, so Exists may
    // still be true after a successful Delete.
    return AnyMember([&](FileSystemHandler* m) { return m->Delete(entry, recursive); });
}

bool HandlerChain::DeleteRecursive(FileSystemEntry& entry)
{
    // Returns the outcome of Delete, where the base version answers true regardless.
    return Delete(entry, true);
}

bool HandlerChain::ResolveRealPath(FileSystemEntry& entry, FileSystemEntry& out)
{
    return AnyMember([&](FileSystemHandler* m) { return m->ResolveRealPath(entry, out); });
}

bool HandlerChain::Lock(FileSystemEntry& entry, FileLockMode mode)
{
    return AnyMember([&](FileSystemHandler* m) { return m->Lock(entry, mode); });
}

bool HandlerChain::Copy(FileSystemEntry& source, FileSystemEntry& destination)
{
    // Both entries go to the same member, so a copy across two members needs one that can serve
    // both paths.
    return AnyMember([&](FileSystemHandler* m) { return m->Copy(source, destination); });
}

bool HandlerChain::Move(FileSystemEntry& source, FileSystemEntry& destination)
{
    return AnyMember([&](FileSystemHandler* m) { return m->Move(source, destination); });
}

FileSystemHandler::Identity HandlerChain::ReservedIdentity(FileSystemEntry& entry)
{
    for (size_t i = m_Members.size(); i > 0; --i)
    {
        Identity identity = m_Members[i - 1]->ReservedIdentity(entry);
        // One non-zero byte is enough to accept the answer; all zeros is the base handler's
        // default and moves the search on.
        for (uint8_t b : identity.bytes)
        {
            if (b != 0)
                return identity;
        }
    }
    return Identity{};
}

bool HandlerChain::CheckExists(FileSystemEntry& entry, bool flag)
{
    return AnyMember([&](FileSystemHandler* m) { return m->CheckExists(entry, flag); });
}

bool HandlerChain::GetFileLocation(FileSystemEntry& entry, core::string& physicalPath, uint64_t* offset, uint64_t* size)
{
    return AnyMember([&](FileSystemHandler* m) { return m->GetFileLocation(entry, physicalPath, offset, size); });
}

bool HandlerChain::Enumerate(FileSystemEntry& entry, FileEntryList& out, bool recursive, uint64_t* totalSize, uint32_t flags)
{
    bool any = false;
    for (size_t i = m_Members.size(); i > 0; --i)
        any = m_Members[i - 1]->Enumerate(entry, out, recursive, totalSize, flags) || any;
    return any;
}

bool HandlerChain::Exists(FileSystemEntry& entry)
{
    return AnyMember([&](FileSystemHandler* m) { return m->Exists(entry); });
}
