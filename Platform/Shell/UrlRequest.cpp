/*
 * Keeps the header list free of names differing only in case, as long as fields are added through
 * SetHeaderField.
 */
#include "Platform/Shell/UrlRequest.h"
#include "Runtime/Utilities/StringUtilities.h"

void UrlRequest::SetHeaderField(const char* name, const char* value)
{
    for (struct HeaderField& field : headerFields)
    {
        if (StrICmp(field.name.c_str(), name) == 0)
        {
            field.value = value;
            return;
        }
    }
    struct HeaderField field;
    field.name = name;
    field.value = value;
    headerFields.push_back(field);
}

// The pointer leads into headerFields itself, so adding or clearing fields afterwards can leave it
// dangling.
const core::string* UrlRequest::FindHeaderField(const char* name) const
{
    for (const struct HeaderField& field : headerFields)
        if (StrICmp(field.name.c_str(), name) == 0)
            return &field.value;
    return nullptr;
}
