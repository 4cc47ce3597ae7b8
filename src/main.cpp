// Kestrin: loads delimited text files into PostgreSQL tables. With any command-line parameter the
// program runs the unattended job; without, it opens the window.

#include "app/Kestrin.h"
#include "ui/WindowRun.h"

int main(int argc, char** argv) {
    kestrin::InstallWindowRun();
    return kestrin::RunProgram(argc, argv);
}
