#pragma once
#include "Runtime/Utilities/CoreString.h"

// A web page over the game with a Close button. This platform has no web view to embed: Load
// hands the page to the system's opener (OpenURLWithSystem) and keeps the page and the button
// as state; Close takes them down and resumes the player; a reported load failure shows the red
// error page in place of the page. Main thread only.
class WebViewController
{
public:
    static constexpr const char* kErrorPageFormat =
        "<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>";

    WebViewController() = default;
    ~WebViewController();

    // Shows the views and starts loading the page; does not pause the player.
    void Load(const core::string& url);
    // The Close button's action.
    void Action();
    void WebViewDidStartLoad() {}
    void WebViewDidFinishLoad() {}
    void WebViewDidFailLoadWithError(const core::string& localizedDescription);

    bool IsShown() const { return m_Shown; }
    const core::string& Url() const { return m_Url; }
    // The page shown in place of the URL after a failure; empty before.
    const core::string& PageHtml() const { return m_PageHtml; }

private:
    bool m_Shown = false;
    core::string m_Url;
    core::string m_PageHtml;
};
