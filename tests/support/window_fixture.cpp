/*
 * Sets up and removes a main window and a folder for each test. SetUp resets the program's shared
 * flags and column lists, makes an empty folder named after the process and the test, and creates
 * the main form; TearDown frees the forms and deletes the folder. The helpers drive the window
 * through its buttons, answer file dialogs from the scripted queue and read back grid cells.
 */
#include "window_fixture.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

void WindowTest::SetUp()
{
    // Without this reset, shared state from the previous test would carry into this one.
    BFILEISCLEAN = false;
    BLOADING = false;
    IHEADERCOLUMNS = 0;
    IRECORDS = 0;
    ICOLUMNS.clear();
    SCOLUMNS.clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised test names hold slashes.
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id and test name keep the folders of parallel runs and of separate tests apart.
    dir = std::filesystem::temp_directory_path() / ("nodrell-" + std::to_string(getpid()) + "-" + name);
    // Leftovers with the same name are removed first, so each test starts with an empty folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    tk::application().createform(mainfo);
    w = mainfo;
}

void WindowTest::TearDown()
{
    tk::freeforms();
    mainfo = nullptr;
    w = nullptr;
    std::error_code ec;
    // Owner permissions are restored first, so a folder that a test locked can still be emptied;
    // errors go to ec instead of raising.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
}

QString WindowTest::path(const std::string& name) const
{
    return QString::fromStdString((dir / name).string());
}

QString WindowTest::writeFile(const std::string& name, std::string_view bytes)
{
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path(name);
}

std::string WindowTest::readFile(const QString& p) const
{
    std::ifstream in(p.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WindowTest::click(tk::tbutton* button)
{
    button->button()->click();
}

void WindowTest::input(const QString& p)
{
    // The answer is queued before the click, because the click opens the dialog that takes it.
    dialogs.queueFile(p);
    click(w->btnInput);
}

QString WindowTest::inputBytes(std::string_view bytes, const std::string& name)
{
    QString p = writeFile(name, bytes);
    input(p);
    return p;
}

std::vector<QString> WindowTest::column(tk::tstringgrid* grid, int col)
{
    std::vector<QString> out;
    for (int r = 0; r < grid->rowcount(); ++r)
        out.push_back(grid->cell(col, r));
    return out;
}

std::vector<QString> WindowTest::captions() const
{
    std::vector<QString> out;
    const tk::tcaptionlist& list = w->sgCSV->fixrow(-1).captions;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list[i]);
    return out;
}
