// The thermometer program: one window, driven by its message loop. It takes
// no arguments but --help and --version, which it answers without a window.
// Its name is the program's (ds162x-thermometer, or the demo's
// ds162x-thermometer-demo).
#include <iostream>
#include <string>

#include "bus/FtdiChoice.h"
#include "bus/I2C.h"
#include "ui/Unit1.h"

#ifndef THERMO_PROGRAM
#define THERMO_PROGRAM "ds162x-thermometer"
#endif

namespace {

const char* const kUsage =
    "Usage: " THERMO_PROGRAM " [--help | --version]\n"
#ifdef THERMO_DEMO
    "Shows the temperature of a simulated DS1621 or DS1624 chip, on a simulated\n"
    "serial-port adapter: the thermometer without hardware.\n"
#else
    "Shows the temperature of a DS1621 or DS1624 chip on a serial port, whose\n"
    "modem-control lines carry an I2C bus.\n"
#endif
    "Pick the port and the chip's address in the window; it takes no other\n"
    "arguments and writes no files. An FTDI adapter is driven in bit-bang mode\n"
    "unless DS162X_SERIAL_LINES names its port (or is 1: every port) in the\n"
    "environment. See " THERMO_PROGRAM "(1).\n";

// The answer to the command line before any window: its exit status, or -1
// when there is none to give and the window is to open.
int Answer(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    const std::string word = argv[1];
    if (argc == 2 && (word == "--help" || word == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && (word == "--version" || word == "-V")) {
        std::cout << THERMO_PROGRAM " " THERMO_VERSION "\n";
        return 0;
    }
    std::cerr << THERMO_PROGRAM ": unknown argument '" << word << "'\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int status = Answer(argc, argv); status >= 0)
        return status;
    I2C::SetChooser(FtdiBitBang::ChooseSystemPort);  // FTDI chips to the bit-bang back end
    Forms::Application->Initialize();
    Forms::Application->SetTitle("DS1621/1624");
    Forms::Application->CreateForm(Form1);
    Forms::Application->Run();
    return 0;
}
