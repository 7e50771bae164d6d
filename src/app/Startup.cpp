// The start-up steps before the window exists: the command line, the display check, the session bus, the
// translations.
#include "app/Startup.h"

#include "api/Endpoint.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Whether the program was started with its stdout closed. The slot is then filled with /dev/null, so that no file
// the program opens (Qt's own descriptors) takes the place of stdout and gets the text.
bool stdoutClosed = false;

void NoteClosedStdout()
{
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return;
    stdoutClosed = true;
    const int placeholder = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (placeholder != STDOUT_FILENO && placeholder >= 0)
        close(placeholder);
}

// The exit status once stdout is flushed: 0 when what was written to it has reached it; a full disk or a closed
// stdout is reported, with status 1.
int StdoutExitStatus()
{
    if (!stdoutClosed && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const int error = stdoutClosed ? EBADF : errno;
    std::fprintf(stderr, "corvina: %s\n",
                 qPrintable(QCoreApplication::translate("CommandLine", "cannot write to standard output: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(error)))));
    return 1;
}

int AnswerCommandLine()
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The server is fixed when the program is built: both answers name it, so that a user can tell which one a
    // build talks to before opening the window.
    const QString server = QString::fromUtf8(ApiBaseUrl);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine",
                                    "Calls an organisation's open API by hand, one request per button, on the "
                                    "server %1, which was fixed when this program was built.\n"
                                    "Started without arguments, it opens its window.")
            .arg(server));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Shows this help and exits."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Shows the version and the server, and exits."));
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
        return StdoutExitStatus();
    }
    if (parser.isSet(version)) {
        // The first line stays the program's name and version alone, for scripts that read it.
        std::printf("corvina %s\n%s\n", CORVINA_VERSION,
                    qPrintable(QCoreApplication::translate("CommandLine", "server: %1").arg(server)));
        return StdoutExitStatus();
    }
    return fail(QCoreApplication::translate("CommandLine", "no option given"));
}

// Qt's messages about the platform plug-ins it tries, held back while the application object is made.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> held;

bool AboutPlatform(const char* category)
{
    return category && (std::strcmp(category, "qt.qpa.plugin") == 0 || std::strncmp(category, "qt.qpa.xcb", 10) == 0 ||
                        std::strncmp(category, "qt.qpa.wayland", 14) == 0);
}

// The text between the first pair of double quotes.
QString Quoted(const QString& text)
{
    const qsizetype open = text.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : text.indexOf(u'"', open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

// tr() before the translator is installed: the program's own text in the language of the locale, looked up here
// because the application object is only half made.
QString EarlyTr(const char* text)
{
    static QTranslator* own = [] {
        auto* translator = new QTranslator;
        const QLocale locale;
        if (!translator->load(locale, QStringLiteral("corvina"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
            locale.language() == QLocale::Chinese)
            (void)translator->load(QStringLiteral(":/i18n/corvina_zh_CN.qm"));
        return translator;
    }();
    const QString translated = own->translate("CommandLine", text);
    return translated.isEmpty() ? QString::fromUtf8(text) : translated;
}

// One line from Qt's messages about the plug-ins it tried: which were not installed, which display each one that
// was could not open.
QString WhatWasTried()
{
    QStringList tried;
    QString xcbDisplay;
    for (const HeldMessage& message : held) {
        const QString& text = message.text;
        if (message.category.starts_with("qt.qpa.xcb") &&
            text.startsWith(QLatin1String("could not connect to display"))) {
            xcbDisplay = text.mid(28).trimmed();
        } else if (text.startsWith(QLatin1String("Could not find the Qt platform plugin"))) {
            tried += EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "the Qt platform plugin \"%1\" is not installed"))
                         .arg(Quoted(text));
        } else if (text.startsWith(QLatin1String("Could not load the Qt platform plugin"))) {
            const QString plugin = Quoted(text);
            if (plugin == QLatin1String("xcb"))
                tried +=
                    xcbDisplay.isEmpty()
                        ? EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "the X display cannot be opened (DISPLAY is unset)"))
                        : EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "the X display %1 cannot be opened"))
                              .arg(xcbDisplay);
            else if (plugin.startsWith(QLatin1String("wayland")))
                tried += EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "the Wayland display %1 cannot be opened"))
                             .arg(qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")));
            else
                tried += EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "the Qt platform plugin \"%1\" failed to start"))
                             .arg(plugin);
        }
    }
    if (tried.isEmpty())
        tried += EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "no Qt platform plugin could be started"));
    return EarlyTr(QT_TRANSLATE_NOOP("CommandLine", "cannot open a display: %1")).arg(tried.join(QStringLiteral("; ")));
}

// While the application object is made, standard error is a memory file: the platform plug-ins' libraries write to
// the descriptor directly (libwayland: "XDG_RUNTIME_DIR is invalid…"), past any message handler. What they wrote is
// passed on if the start succeeds and dropped if it fails, when the one line says what was tried.
int realStderr = -1;
int heldStderr = -1;

void HoldStderr()
{
    std::fflush(stderr);
    heldStderr = memfd_create("corvina-start-up", MFD_CLOEXEC);
    realStderr = heldStderr < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (realStderr < 0 || dup2(heldStderr, STDERR_FILENO) < 0) {
        if (realStderr >= 0)
            close(realStderr);
        if (heldStderr >= 0)
            close(heldStderr);
        realStderr = heldStderr = -1;
    }
}

void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// Standard error back in its place; `keep` says whether what was written meanwhile goes there too.
void ReleaseStderr(bool keep)
{
    if (realStderr < 0)
        return;
    std::fflush(stderr);
    dup2(realStderr, STDERR_FILENO);
    close(realStderr);
    realStderr = -1;
    if (keep && lseek(heldStderr, 0, SEEK_SET) == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(heldStderr, buffer, sizeof buffer)) > 0;)
            WriteAll(STDERR_FILENO, buffer, size_t(n));
    }
    close(heldStderr);
    heldStderr = -1;
}

void HoldPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        // Qt aborts after this returns: nothing is left to clean up, so the program ends here.
        ReleaseStderr(false);
        std::fprintf(stderr, "corvina: %s\n", qPrintable(WhatWasTried()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Outside a desktop session (a test run, a service) Qt names the folder it uses in place of the session's runtime
    // folder; the program keeps nothing there, so the notice would only look like a fault.
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (AboutPlatform(context.category))
        held.push_back({type, context.category, text});
    else if (passOn)
        passOn(type, context, text);
}

}  // namespace

DisplayFailureReport::DisplayFailureReport()
{
    passOn = qInstallMessageHandler(HoldPlatformMessages);
    HoldStderr();
}

DisplayFailureReport::~DisplayFailureReport()
{
    ReleaseStderr(true);
    qInstallMessageHandler(passOn);
    for (const HeldMessage& message : std::exchange(held, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

bool DisplayMissing() { return FindDisplay() != Display::Named; }

int RunWithoutWindow(int argc, char** argv)
{
    NoteClosedStdout();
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
