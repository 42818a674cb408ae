#include "main.h"
#include "toolkit/application.h"

int main(int argc, char** argv)
{
    tk::application(&argc, argv).createform(mainfo);
    tk::application().run();
    return 0;
}
