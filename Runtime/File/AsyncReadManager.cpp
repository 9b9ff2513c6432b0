#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileAccess.h"

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    SyncRequest(command);
}

void AsyncReadManager::SyncRequest(AsyncReadCommand& command)
{
    command.status = AsyncReadCommand::kReadInProgress;
    bool ok = ReadFromFile(command.path, command.buffer, command.offset, command.size);
    command.status = ok ? AsyncReadCommand::kReadDone : AsyncReadCommand::kReadFailed;
}

void AsyncReadManager::WaitForRequest(AsyncReadCommand&)
{
}

void AsyncReadManager::CloseCachedFile(const core::string&)
{
}
