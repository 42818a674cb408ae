#pragma once

#include "toolkit/modal.h"

#include <QString>
#include <deque>
#include <vector>

namespace tk
{

// Answers dialogs from a queue and records every text shown. Installs itself for its lifetime.
class scriptedmodal : public imodal
{
public:
    struct shown {
        enum kind { message, exception, dialog } what;
        QString text;
    };

    scriptedmodal();
    ~scriptedmodal() override;
    scriptedmodal(const scriptedmodal&) = delete;
    scriptedmodal& operator=(const scriptedmodal&) = delete;

    void queueFile(const QString& path); // the next dialog returns mr_ok with this path
    void queueCancel(); // the next dialog returns mr_cancel

    filedialoganswer fileDialog(const filedialogrequest& request) override;
    void showMessage(const QString& text) override;
    void exceptionBox(const QString& text) override;

    std::deque<filedialoganswer> answers; // an empty queue answers mr_cancel
    std::vector<filedialogrequest> dialogs;
    std::vector<QString> messages; // showMessage texts in order
    std::vector<QString> exceptions; // exceptionBox texts in order
    std::vector<shown> all; // everything, in order
    void clear();

private:
    imodal* m_previous;
};

} // namespace tk
