// The main application program.

#include "Lumaveil/App/Launch/ApplicationMain.h"

int main(int argc, char* argv[])
{
    return lumaveil::applicationMain(argc, argv);
}
