#pragma once

#include <QString>

// What the program does before its window exists.

// Any argument means the command line is answered instead of opening the window: --help and --version print to
// stdout; anything else is an error. Returns the exit status.
int RunCommandLine(int argc, char** argv);

// Without a session bus, libdbus would start one for the first connection and write its address under ~/.dbus.
// The program writes no file, so it then connects to none; the accessibility bridge stays off.
void KeepSessionBusFromAutolaunching();

// Why no window can be shown, or empty when a display may be there: Qt's platform plug-in would otherwise abort with
// a message about reinstalling.
QString MissingDisplay();
