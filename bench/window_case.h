#pragma once

#include "main.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"
#include "toolkit/application.h"

#include <stdexcept>
#include <string>

// The number of fields of the file's first line, split as the conversion splits it.
inline int firstLineWidth(const std::string& path)
{
    rtl::TextFile file;
    if (file.openReadBytes(path) != 0)
        throw std::runtime_error("cannot open " + path);
    rtl::TStringList record;
    record.setDelimitedText(file.readLine());
    return record.Count();
}

// The one main window that the cases set up once per file and use again for every run.
inline void ensureWindow()
{
    if (!mainfo)
        tk::application().createform(mainfo);
}
