/*
 * Keeps the page and its button as plain state and passes the real work to the system opener or
 * the player. A failure fills the error page, which stays until the next Load clears it.
 */
#include "Classes/UI/WebViewController.h"
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/TextFormatting.h"

WebViewController::~WebViewController()
{
    m_Shown = false;
}

void WebViewController::Load(const core::string& url)
{
    m_Shown = true;
    m_Url = url;
    m_PageHtml.clear();
    OpenURLWithSystem(url);
}

void WebViewController::Action()
{
    m_Shown = false;
    SetPlayerPause(kPlayerRunning);
}

void WebViewController::WebViewDidFailLoadWithError(const core::string& localizedDescription)
{
    m_PageHtml = Format(kErrorPageFormat, localizedDescription.c_str());
}
