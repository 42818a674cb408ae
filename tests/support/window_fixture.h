#pragma once

#include "main.h"
#include "scriptedmodal.h"
#include "toolkit/application.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

// A fresh main window for every test, created as the program creates it, with the dialogs and message boxes
// answered by a script that records what they showed.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes to a file in the test's own folder and returns its absolute path.
    QString writeFile(const std::string& name, std::string_view bytes);
    std::string readFile(const QString& path) const;
    QString path(const std::string& name) const;

    // Presses a button as the user does (through the event boundary).
    static void click(tk::tbutton* button);
    // Chooses the file in the open dialog and presses Input.
    void input(const QString& path);
    // Loads the bytes as a file through Input; returns the path.
    QString inputBytes(std::string_view bytes, const std::string& name = "input.csv");

    // The texts of a grid's column, data rows only.
    static std::vector<QString> column(tk::tstringgrid* grid, int col);
    // The captions the preview shows above its columns.
    std::vector<QString> captions() const;

    tk::scriptedmodal dialogs;
    std::filesystem::path dir;
    tmainfo* w = nullptr;
};
