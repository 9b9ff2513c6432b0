#include "ScriptingAPI/ZelkoWebRequestModule/WebRequestUtils.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRegex.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include <algorithm>
#include <string>
#include <vector>

#define WEB_REQUEST_MODULE "ZelkoEngine.ZelkoWebRequestModule.dll"

using namespace ZelkoEngineInternal;
using System::Uri;

System::Text::RegularExpressions::Regex* WebRequestUtils::s_DomainRegex = nullptr;

namespace
{
const char* const kDomainPattern = "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:[0-9]+)?([/?#].*)?$";
const char* const kSchemeSeparator = "://";
const char* const kFileSchemePrefix = "file://";
// The archive scheme whose entries are named by their path alone.
const char* const kPathOnlyScheme = "jar";

std::string Utf8(ManagedString* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string();
}

bool Contains(ManagedString* text, char16_t c)
{
    return ManagedStringView(text).find(c) != std::u16string_view::npos;
}

System::Text::RegularExpressions::Regex* DomainRegex()
{
    if (WebRequestUtils::s_DomainRegex == nullptr)
        WebRequestUtils::s_DomainRegex = System::Text::RegularExpressions::Regex::New(NewManagedStringFromUtf8(kDomainPattern));
    return WebRequestUtils::s_DomainRegex;
}

// The value of one hexadecimal digit, or -1.
int DigitValue(uint8_t c)
{
    if (c <= 15)
        return c;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The exception a call raised, or null; other C++ exceptions pass.
template<class Call>
ManagedObject* Catch(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        return thrown.GetException();
    }
    return nullptr;
}
}

ManagedString* WebRequestUtils::MakeInitialUrl(ManagedString* targetUrl, ManagedString* localUrl)
{
    if (targetUrl == nullptr || targetUrl->length == 0)
        return NewManagedStringFromUtf8(std::string());
    Uri* local = Uri::New(localUrl, System::kUriKindAbsolute);
    Uri* uri = nullptr;
    bool prepended = false;
    ManagedString* target = targetUrl;
    if (target->chars[0] == u'/')
    {
        uri = Uri::NewRelative(local, Uri::New(target, System::kUriKindRelativeOrAbsolute));
        prepended = true;
    }
    if (uri == nullptr && DomainRegex()->IsMatch(target))
    {
        target = NewManagedStringFromUtf8(Utf8(local->get_Scheme()) + kSchemeSeparator + Utf8(target));
        prepended = true;
    }
    ManagedObject* formatError = nullptr;
    if (uri == nullptr && target->chars[0] != u'.')
        formatError = Catch([&] { uri = Uri::New(target, System::kUriKindAbsolute); });
    if (uri == nullptr)
    {
        ManagedObject* resolveError = Catch([&] { uri = Uri::NewRelative(local, Uri::New(target, System::kUriKindRelativeOrAbsolute)); });
        if (resolveError != nullptr)
            RaiseManagedException(formatError != nullptr ? formatError : resolveError);
        prepended = true;
    }
    return MakeUriString(uri, target, prepended);
}

ManagedString* WebRequestUtils::MakeUriString(Uri* targetUri, ManagedString* targetUrl, bool prependProtocol)
{
    Uri* uri = ManagedNonNull(targetUri);
    if (uri->get_IsFile())
    {
        if (!uri->get_IsLoopback())
            return uri->ToString();
        ManagedString* path = uri->get_AbsolutePath();
        if (Contains(path, u'%'))
            path = URLDecode(path);
        std::string text = Utf8(path);
        if (!text.empty() && text[0] != '/')
            text = "/" + text;
        return NewManagedStringFromUtf8(kFileSchemePrefix + text);
    }
    if (Contains(targetUrl, u'%'))
        return uri->ToString();
    const std::string scheme = Utf8(uri->get_Scheme());
    const std::string target = Utf8(targetUrl);
    if (!prependProtocol && target.size() >= scheme.size() + 2 && target[scheme.size() + 1] != '/')
    {
        if (scheme == kPathOnlyScheme)
        {
            ManagedString* path = uri->get_AbsolutePath();
            return NewManagedStringFromUtf8(scheme + ":" + Utf8(Contains(path, u'%') ? URLDecode(path) : path));
        }
        return NewManagedStringFromUtf8(scheme + ":" + Utf8(uri->get_PathAndQuery()) + Utf8(uri->get_Fragment()));
    }
    return uri->get_AbsoluteUri();
}

ManagedString* WebRequestUtils::RedirectTo(ManagedString* baseUri, ManagedString* redirectUri)
{
    if (redirectUri == nullptr || redirectUri->length == 0)
        return nullptr;
    ManagedString* target = nullptr;
    ManagedObject* failed = Catch([&] {
        const System::UriKind kind = redirectUri->chars[0] == u'/' ? System::kUriKindRelative : System::kUriKindRelativeOrAbsolute;
        Uri* redirect = Uri::New(redirectUri, kind);
        Uri* base = Uri::New(baseUri, System::kUriKindAbsolute);
        Uri* resolved = redirect->get_IsAbsoluteUri() ? redirect : Uri::NewRelative(base, redirect);
        // A peer must not turn a request into a read of a local file.
        if (resolved->get_IsFile() && !base->get_IsFile())
            return;
        target = resolved->get_AbsoluteUri();
    });
    return failed != nullptr ? nullptr : target;
}

ManagedString* WebRequestUtils::URLDecode(ManagedString* text)
{
    System::Text::Encoding* utf8 = System::Text::Encoding::get_UTF8();
    ManagedArray* decoded = UrlTranscoder::URLDecode(static_cast<ManagedArrayOf<uint8_t>*>(utf8->GetBytes(ManagedNonNull(text))));
    return utf8->GetString(decoded);
}

ManagedArrayOf<uint8_t>* UrlTranscoder::URLDecode(ManagedArrayOf<uint8_t>* bytes)
{
    if (bytes == nullptr)
        return nullptr;
    const int32_t length = bytes->length;
    const uint8_t* in = static_cast<const uint8_t*>(bytes->Elements());
    std::vector<uint8_t> out;
    out.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i)
    {
        if (in[i] == '+')
            out.push_back(' ');
        else if (in[i] == '%' && i + 2 < length)
        {
            const int high = DigitValue(in[i + 1]);
            const int low = DigitValue(in[i + 2]);
            out.push_back(high < 0 || low < 0 ? uint8_t('?') : uint8_t(high * 16 + low));
            i += 2;
        }
        else
            out.push_back(in[i]);
    }
    auto* result = static_cast<ManagedArrayOf<uint8_t>*>(NewManagedArray(ManagedClassOf<uint8_t>::Get(), int32_t(out.size())));
    if (!out.empty())
        std::copy(out.begin(), out.end(), static_cast<uint8_t*>(result->Elements()));
    return result;
}

ZELKO_BEGIN_MANAGED_CLASS(WebRequestUtils, WEB_REQUEST_MODULE, "ZelkoEngineInternal", "WebRequestUtils", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(WebRequestUtils::s_DomainRegex, "domainRegex", kManagedFieldPrivate)
    ZELKO_METHOD(MakeInitialUrl, kManagedMethodPublic)
    ZELKO_METHOD(MakeUriString, kManagedMethodPublic)
    ZELKO_METHOD(RedirectTo, kManagedMethodPublic)
    ZELKO_METHOD(URLDecode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UrlTranscoder, WEB_REQUEST_MODULE, "ZelkoEngineInternal", "UrlTranscoder", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(URLDecode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
