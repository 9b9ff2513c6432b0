#pragma once
#include <functional>

// The tap recogniser that ends a movie: the first touch that begins on the movie's view ends the
// gesture at once (state 3) and fires its action with the recogniser. Its delegate answers
// nothing here: the recogniser always receives the touch. Main thread.
class UICancelGestureRecognizer
{
public:
    static constexpr int kStateEnded = 3;

    explicit UICancelGestureRecognizer(std::function<void(UICancelGestureRecognizer&)> action) : m_Action(std::move(action)) {}
    int state() const { return m_State; }
    void touchesBegan()
    {
        m_State = kStateEnded;
        if (m_Action)
            m_Action(*this);
    }

private:
    std::function<void(UICancelGestureRecognizer&)> m_Action;
    int m_State = 0;
};
