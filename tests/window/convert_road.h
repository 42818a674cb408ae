#pragma once

#include "window_fixture.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The road of one conversion as the user walks it: Input, the column step, Next, Output, Convert.
class ConvertRoad : public WindowTest
{
protected:
    static void toggle(tk::tbooleanedit* edit) { edit->box()->click(); }

    void next() { click(w->btnNext); }
    void chooseOutput(const QString& p)
    {
        dialogs.queueFile(p);
        click(w->btnOutput);
    }
    void convert() { click(w->btnConvert); }

    // Loads the bytes, presses Next and Output; the output is "output.csv" in the test's folder. Output turns
    // the output header switch on for a file with field names; unless asked to keep it, it is turned off
    // again so that the output holds the records alone.
    QString prepare(std::string_view bytes, bool keepHeader = false)
    {
        inputBytes(bytes);
        next();
        const QString out = path("output.csv");
        chooseOutput(out);
        if (!keepHeader && w->beOutputHeaders->value())
            toggle(w->beOutputHeaders);
        return out;
    }

    // Loads the bytes in the Home Bank column mode and walks to step 4 with "output.csv", forgetting the boxes
    // shown so far; gives the output's path.
    QString prepareHomeBank(std::string_view bytes)
    {
        inputBytes(bytes);
        toggle(w->rbColumnsHomeBank);
        next();
        const QString out = path("output.csv");
        chooseOutput(out);
        dialogs.clear();
        return out;
    }

    // Loads and converts in the All mode and gives the output's bytes.
    std::string convertAll(std::string_view bytes)
    {
        const QString out = prepare(bytes);
        convert();
        return readFile(out);
    }

    void selectCells(const std::vector<QString>& cells)
    {
        toggle(w->rbColumnsSelect);
        for (std::size_t i = 0; i < cells.size(); ++i)
            w->sgCSV->setcell(static_cast<int>(i), 1, cells[i]);
    }

    QString lastMessage() const { return dialogs.messages.empty() ? QString() : dialogs.messages.back(); }

    // The names in a folder, to see that a failed conversion leaves no stray file behind.
    std::vector<std::string> folder(const std::filesystem::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> folder() const { return folder(dir); }
};
