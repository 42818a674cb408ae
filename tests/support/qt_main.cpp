#include "toolkit/application.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Widget tests run on real Qt widgets without a display of their own.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    tk::application(&argc, argv);
    return RUN_ALL_TESTS();
}
