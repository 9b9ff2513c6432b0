#pragma once
#include <map>
#include <string>
#include <vector>

// The shell's notification centre: observers register for a notification name; posting a name
// calls every observer of that name in registration order with the object and the user info.
// An observer added or removed while a post runs takes effect from the next post. Main thread.
struct ShellNotification
{
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::string> userInfo;
};

class NotificationCenter
{
public:
    typedef void (*Observer)(void* userData, const ShellNotification& notification);

    static NotificationCenter& Default();
    // The default centre, or null while none exists (never creates it).
    static NotificationCenter* Existing();

    // Returns the registration's id, never 0.
    int AddObserver(const char* name, Observer observer, void* userData);
    void RemoveObserver(int id);
    // Removes the registrations of that observer function and user data for the name, or for
    // every name when name is null. Removing what was never registered does nothing.
    void RemoveObserver(const char* name, Observer observer, void* userData);
    void Post(const ShellNotification& notification);

private:
    struct Registration
    {
        int id;
        std::string name;
        Observer observer;
        void* userData;
    };
    std::vector<Registration> m_Registrations;
    int m_NextId = 1;
};
