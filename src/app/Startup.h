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

// While it lives, a display that Qt's platform plug-in cannot open (unreachable, or a plug-in that is unknown or
// fails to start) ends the program with one line naming what was tried and exit status 1, in place of Qt's
// several-line message and abort. Made before the application object and ended once that exists; Qt's messages about
// the plug-ins it tried are held back meanwhile, and passed on if the start succeeds.
class DisplayFailureReport {
public:
    DisplayFailureReport();
    ~DisplayFailureReport();
    DisplayFailureReport(const DisplayFailureReport&) = delete;
    DisplayFailureReport& operator=(const DisplayFailureReport&) = delete;
};

// Without a session bus, libdbus would start one for the first connection and write its address under ~/.dbus.
// The program writes no file, so it then connects to none; the accessibility bridge stays off.
void KeepSessionBusFromAutolaunching();

// Texts in one language: under a Chinese locale the program's own in Simplified Chinese and Qt's from Qt's
// translations in the same, under any other English alike. Needs the application object; its translators live as
// long as it does.
void InstallTranslations();
