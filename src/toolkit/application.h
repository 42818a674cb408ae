#pragma once

#include "form.h"

#include <QApplication>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace tk
{

class tapplication
{
public:
    // Creates the form: allocates it, stores it in var before anything else runs, applies the layout
    // registered for T (no handler runs), centres and shows it, then fires oncreated.
    template <typename T> void createform(T*& var)
    {
        T* form = new T();
        var = form;
        createdform(*form, typeid(T));
    }
    // The event loop; returns when the application has been terminated.
    void run();
    void terminate();
    bool terminated() const { return m_terminated; }
    // Deletes every form the application owns; a new createform may follow.
    void freeforms();
    ~tapplication();

private:
    friend tapplication& application(int* argc, char** argv);
    void createdform(tmainform& form, std::type_index formclass);
    std::unique_ptr<QApplication> m_app;
    QAbstractNativeEventFilter* m_closefilter = nullptr;
    std::vector<std::unique_ptr<tmainform>> m_forms;
    bool m_terminated = false;
    bool m_running = false;
};

// The application object, created on first use (Qt takes its own command-line switches then).
tapplication& application(int* argc = nullptr, char** argv = nullptr);
// Frees the forms the application owns (tests create and free windows one after another).
void freeforms();

} // namespace tk
