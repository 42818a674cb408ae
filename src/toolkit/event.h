#pragma once

#include <QObject>
#include <exception>
#include <functional>

namespace tk
{

using tnotifyevent = std::function<void(QObject* sender)>;
using tsetintegerevent = std::function<void(QObject* sender, int& avalue, bool& accept)>;

// The event boundary. Every event that starts in Qt (a click, a key, a close) reaches the program through
// here, so an error ends the handler and is shown in the "Exception" box, never the program. Assignments
// made by handlers fire change events directly, so an error there travels up to this boundary too.
class tevent
{
public:
    template <typename Handler> static void fire(Handler&& handler) noexcept
    {
        try {
            handler();
        } catch (const std::exception& e) {
            showException(e.what());
        } catch (...) {
            showException("Unknown exception");
        }
    }

private:
    static void showException(const char* text) noexcept;
};

} // namespace tk
