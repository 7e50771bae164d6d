// The program's start-up before its window exists.
#pragma once

// What the program does before its window exists.

// Whether the window cannot be shown for want of a display: Qt's platform plug-in would otherwise abort with a
// message about reinstalling.
bool DisplayMissing();

// The run that opens no window: any argument means the command line is answered (--help and --version print to
// stdout, anything else is an error), and without arguments a missing display is reported in one line. Returns the
// exit status.
int RunWithoutWindow(int argc, char** argv);

// Without a session bus, libdbus would start one for the first connection and write its address under ~/.dbus.
// The program writes no file, so it then connects to none; the accessibility bridge stays off.
void KeepSessionBusFromAutolaunching();

// Texts in one language: under a Chinese locale the program's own in Simplified Chinese and Qt's from Qt's
// translations in the same, under any other English alike. Needs the application object; its translators live as
// long as it does.
void InstallTranslations();
