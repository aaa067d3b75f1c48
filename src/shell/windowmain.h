#pragma once

// The entry point of the window module: runs the program with its window on the arguments
// as the program received them (the first is the program, the second the invoice to open)
// and returns the exit status.
extern "C" __attribute__((visibility("default"))) int VelkaroWindowMain(int argc, char* argv[]);

// The module's file name and the symbol the program looks for in it.
#define VELKARO_WINDOW_MODULE "velkaro-xml-window.so"
#define VELKARO_WINDOW_ENTRY "VelkaroWindowMain"
