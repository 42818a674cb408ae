#include "main.h"
#include "toolkit/application.h"

int main(int argc, char** argv)
{
    tk::application(&argc, argv).createform(mainfo);
    tk::application().run();
    // The forms go while Qt is still alive; after main returns, its global state is being torn down.
    tk::freeforms();
    mainfo = nullptr;
    return 0;
}
