/*
 * Builds the common upload base, its content-type text kept under the web-request memory label.
 */
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Runtime/Memory/MemoryManager.h"

UploadHandler::UploadHandler()
    : m_ContentType(kMemWebRequest)
{
}
