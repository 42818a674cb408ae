#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <vector>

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
        const nesting running;
        try {
            handler();
        } catch (const std::exception& e) {
            showException(e.what());
        } catch (...) {
            showException("Unknown exception");
        }
    }

    // True while a handler runs, the modal boxes it opens included.
    static bool running() noexcept { return s_depth > 0; }
    // Runs the action once the outermost handler has ended (at once when none runs): what the user asked for
    // while a handler or its modal box held the window waits for it instead of being lost.
    static void afterhandlers(std::function<void()> action);

private:
    struct nesting {
        nesting() noexcept { ++s_depth; }
        ~nesting()
        {
            if (--s_depth == 0)
                settled();
        }
        nesting(const nesting&) = delete;
        nesting& operator=(const nesting&) = delete;
    };
    static void showException(const char* text) noexcept;
    static void settled() noexcept;
    static inline int s_depth = 0;
    static inline std::vector<std::function<void()>> s_after;
};

} // namespace tk
