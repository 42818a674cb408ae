#pragma once

#include "bench.h"
#include "main.h"
#include "toolkit/application.h"

// The one main window that the cases set up once per file and use again for every run.
inline void ensureWindow()
{
    if (!mainfo)
        tk::application().createform(mainfo);
}
