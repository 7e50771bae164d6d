#include "app/Startup.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int RunCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvina"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVINA_VERSION));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Calls an organisation's open API by hand, one request per button.\n"
                                                   "Started without arguments, it opens its window."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QCoreApplication::translate("CommandLine", "Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);

    const auto fail = [](const QString& problem) {
        std::fprintf(stderr, "corvina: %s\n%s\n", qPrintable(problem),
                     qPrintable(QCoreApplication::translate("CommandLine", "Try 'corvina --help'.")));
        return 1;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QCoreApplication::translate("CommandLine", "unexpected argument '%1'")
                        .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("corvina %s\n", CORVINA_VERSION);
        return 0;
    }
    return fail(QCoreApplication::translate("CommandLine", "no option given"));
}

void KeepSessionBusFromAutolaunching()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // libdbus looks for the user's bus here before it would start one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

QString MissingDisplay()
{
    // Qt's own choice of platform needs DISPLAY or WAYLAND_DISPLAY, xcb needs DISPLAY; the others (offscreen, vnc,
    // an explicit wayland with its default socket) name no display in the environment.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return {};
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        return {};
    return platform.isEmpty() ? QCoreApplication::translate("CommandLine",
                                                            "cannot open a display (DISPLAY and WAYLAND_DISPLAY are unset)")
                              : QCoreApplication::translate("CommandLine", "cannot open a display (DISPLAY is unset)");
}
