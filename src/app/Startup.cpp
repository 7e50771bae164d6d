// The start-up steps before the window exists: the command line, the display check, the session bus, the
// translations.
#include "app/Startup.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

// Qt's own choice of platform needs DISPLAY or WAYLAND_DISPLAY, xcb needs DISPLAY; the others (offscreen, vnc, an
// explicit wayland with its default socket) name no display in the environment.
enum class Display { Named, NoneForQt, NoneForXcb };

Display FindDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return Display::Named;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return Display::Named;
    if (platform.isEmpty())
        return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? Display::NoneForQt : Display::Named;
    return Display::NoneForXcb;
}

int AnswerCommandLine()
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine",
                                    "Calls an organisation's open API by hand, one request per button.\n"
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

}  // namespace

bool DisplayMissing() { return FindDisplay() != Display::Named; }

int RunWithoutWindow(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvina"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVINA_VERSION));
    InstallTranslations();
    if (argc > 1)
        return AnswerCommandLine();
    const QString missing = FindDisplay() == Display::NoneForXcb
                                ? QCoreApplication::translate("CommandLine", "cannot open a display (DISPLAY is unset)")
                                : QCoreApplication::translate(
                                      "CommandLine", "cannot open a display (DISPLAY and WAYLAND_DISPLAY are unset)");
    std::fprintf(stderr, "corvina: %s\n", qPrintable(missing));
    return 1;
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

void InstallTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QLocale locale;
    // The program's own come in Simplified Chinese, for every Chinese locale. Any other locale gets English
    // throughout: Qt's texts in a language the program does not speak would mix two languages in one dialog.
    auto* own = new QTranslator(app);
    if (!own->load(locale, QStringLiteral("corvina"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
        !(locale.language() == QLocale::Chinese && own->load(QStringLiteral(":/i18n/corvina_zh_CN.qm"))))
        return;
    QCoreApplication::installTranslator(own);
    // Qt's texts (buttons, menus, the file dialog, the command line's usage and errors) in the same language and
    // script as the program's; Debian ships them in qt6-translations-l10n.
    auto* qt = new QTranslator(app);
    if (qt->load(QStringLiteral("qtbase_") + own->language(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}
