// The program before its window: the command line, a missing display, a missing session bus, the icon it gives the
// window manager. Each case runs the real program, or the start-up probe, in a process of its own.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The environment of a user with no display at all.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

struct Ended {
    int exitCode = -1;
    QString out;
    QString err;
};

Ended RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLine, AnswersWithoutADisplayAndNeverOpensTheWindow)
{
    const struct {
        QStringList arguments;
        int exitCode;
        const char* out;  // the whole of stdout, or with a trailing "..." its start
        const char* err;
    } cases[] = {
        // The first line as it always was, then the server that the build talks to.
        {{"--version"}, 0, "corvina " CORVINA_VERSION "\nserver: " CORVINA_API_BASE_URL "\n", ""},
        {{"-v"}, 0, "corvina " CORVINA_VERSION "\nserver: " CORVINA_API_BASE_URL "\n", ""},
        {{"--help"}, 0, "Usage: ...", ""},
        {{"-h"}, 0, "Usage: ...", ""},
        {{"--frobnicate"}, 1, "", "corvina: Unknown option 'frobnicate'.\nTry 'corvina --help'.\n"},
        // Qt's own options are no back door to run-time configuration.
        {{"-platform", "offscreen"}, 1, "", "corvina: Unknown option 'platform'.\nTry 'corvina --help'.\n"},
        {{"file.png"}, 1, "", "corvina: unexpected argument 'file.png'\nTry 'corvina --help'.\n"},
        // Without arguments it would open the window, and there is no display to open it on.
        {{}, 1, "", "corvina: cannot open a display (DISPLAY and WAYLAND_DISPLAY are unset)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Ended run = RunProgram(QStringLiteral(CORVINA_PROGRAM), c.arguments, WithoutDisplay());
        EXPECT_EQ(run.exitCode, c.exitCode);
        const QString out = QString::fromUtf8(c.out);
        if (out.endsWith(QLatin1String("...")))
            EXPECT_TRUE(run.out.startsWith(out.chopped(3))) << run.out.toStdString();
        else
            EXPECT_EQ(run.out.toStdString(), c.out);
        EXPECT_EQ(run.err.toStdString(), c.err);
    }

    const Ended help = RunProgram(QStringLiteral(CORVINA_PROGRAM), {QStringLiteral("--help")}, WithoutDisplay());
    for (const char* text : {"-h, --help", "-v, --version", "on the server " CORVINA_API_BASE_URL ", which was fixed"})
        EXPECT_TRUE(help.out.contains(QLatin1String(text))) << text << '\n' << help.out.toStdString();
}

TEST(CommandLine, AnXcbPlatformWithoutDisplayFailsInOneLine)
{
    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const Ended run = RunProgram(QStringLiteral(CORVINA_PROGRAM), {}, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(), "corvina: cannot open a display (DISPLAY is unset)\n");
}

// A display that cannot be opened, for each reason there is, ends in one line naming what was tried, status 1 and
// no abort, in place of Qt's several lines about reinstalling.
TEST(CommandLine, ADisplayThatCannotBeOpenedFailsInOneLine)
{
    // A display number no server listens on.
    int unused = 99;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(unused)))
        ++unused;
    const QString noServer = QStringLiteral(":%1").arg(unused);
    const struct {
        std::vector<std::pair<const char*, QString>> variables;
        std::string line;  // the whole of stderr, or with a trailing "..." its start
    } cases[] = {
        {{{"DISPLAY", noServer}},
         "corvina: cannot open a display: the X display " + noServer.toStdString() + " cannot be opened\n"},
        {{{"QT_QPA_PLATFORM", QStringLiteral("xcb")}, {"DISPLAY", noServer}},
         "corvina: cannot open a display: the X display " + noServer.toStdString() + " cannot be opened\n"},
        {{{"QT_QPA_PLATFORM", QStringLiteral("bogus")}},
         "corvina: cannot open a display: the Qt platform plugin \"bogus\" is not installed\n"},
        {{{"QT_QPA_PLATFORM", QStringLiteral("bogus")}, {"DISPLAY", noServer}},
         "corvina: cannot open a display: the Qt platform plugin \"bogus\" is not installed\n"},
        // Whether Qt's Wayland plug-in is installed or not, it cannot reach a compositor of that name.
        {{{"WAYLAND_DISPLAY", QStringLiteral("nope")}}, "corvina: cannot open a display: the ..."},
        // libwayland writes its own complaint of a missing runtime folder straight to the descriptor.
        {{{"WAYLAND_DISPLAY", QStringLiteral("nope")}, {"XDG_RUNTIME_DIR", QString()}},
         "corvina: cannot open a display: the ..."},
        {{{"QT_QPA_PLATFORM", QStringLiteral("wayland")},
          {"WAYLAND_DISPLAY", QStringLiteral("nope")},
          {"XDG_RUNTIME_DIR", QString()}},
         "corvina: cannot open a display: the ..."},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = WithoutDisplay();
        for (const auto& [name, value] : c.variables)
            environment.insert(QString::fromLatin1(name), value);
        SCOPED_TRACE(environment.toStringList()
                         .filter(QRegularExpression(QStringLiteral("DISPLAY|QT_QPA|XDG_RUNTIME")))
                         .join(u' ')
                         .toStdString());
        const Ended run = RunProgram(QStringLiteral(CORVINA_PROGRAM), {}, environment);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(u'\n')) << run.err.toStdString();
        if (c.line.ends_with("..."))
            EXPECT_TRUE(run.err.toStdString().starts_with(c.line.substr(0, c.line.size() - 3)))
                << run.err.toStdString();
        else
            EXPECT_EQ(run.err.toStdString(), c.line);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// --help and --version whose text cannot be written say so on stderr, with status 1.
TEST(CommandLine, AWriteErrorOnStdoutFailsTheAnswer)
{
    for (const char* option : {"--version", "--help"}) {
        SCOPED_TRACE(option);
        const struct {
            const char* how;
            std::function<void(QProcess&)> prepare;
            const char* error;
        } ways[] = {
            {"stdout on a full device", [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); },
             "No space left on device"},
            {"stdout closed", [](QProcess& p) { p.setChildProcessModifier([] { ::close(STDOUT_FILENO); }); },
             "Bad file descriptor"},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.how);
            QProcess process;
            process.setProcessEnvironment(WithoutDisplay());
            way.prepare(process);
            process.start(QStringLiteral(CORVINA_PROGRAM), {QString::fromLatin1(option)});
            ASSERT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_EQ(process.readAllStandardError().toStdString(),
                      std::string("corvina: cannot write to standard output: ") + way.error + "\n");
        }
    }
}

// An X server of the test's own, on a display number it picks itself.
class Xvfb {
public:
    Xvfb()
    {
        server_.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24")});
        // The server writes its display number once it accepts clients.
        server_.waitForStarted(30000);
        while (server_.state() == QProcess::Running && !server_.canReadLine())
            server_.waitForReadyRead(30000);
        display_ = QString::fromLatin1(server_.readLine()).trimmed();
    }
    ~Xvfb()
    {
        server_.terminate();
        server_.waitForFinished(30000);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    QString Display() const { return display_.isEmpty() ? QString() : u':' + display_; }

private:
    QProcess server_;
    QString display_;
};

QStringList EverythingUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

TEST(SessionBus, ARunUnderXWithoutASessionBusWritesNoFile)
{
    const Xvfb x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start; scripts/setup.sh installs it";

    const struct {
        const char* name;
        QStringList arguments;
        bool busFileWritten;
    } cases[] = {
        {"the program's start-up", {}, false},
        // The same environment does catch the file that libdbus writes when nothing stops it.
        {"a bare start-up", {QStringLiteral("--bare")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("home"));
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment environment = WithoutDisplay();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(QStringLiteral("DISPLAY"), x.Display());
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(variable));
        const Ended run = RunProgram(QStringLiteral(CORVINA_STARTUP_PROBE), c.arguments, environment);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

        const QStringList left = EverythingUnder(home);
        if (!c.busFileWritten) {
            EXPECT_EQ(left.join(u'\n').toStdString(), "");
            continue;
        }
        ASSERT_EQ(left.size(), 3) << left.join(u'\n').toStdString();
        EXPECT_EQ(left[1], QStringLiteral(".dbus/session-bus"));
        // The bus that was started outlives the program until the X server ends; it is ours to end now.
        QFile busFile(QDir(home).filePath(left[2]));
        ASSERT_TRUE(busFile.open(QIODevice::ReadOnly));
        for (const QByteArray& line : busFile.readAll().split('\n')) {
            if (line.startsWith("DBUS_SESSION_BUS_PID="))
                ::kill(line.mid(21).toInt(), SIGTERM);
        }
    }
}

// The images of the icon that a top-level window on the display offers the window manager (_NET_WM_ICON: for each
// its width, its height, then its pixels as ARGB); none while no window has one.
std::vector<QImage> WindowIconOn(xcb_connection_t* connection)
{
    const auto reply = [](auto* pointer) {
        return std::unique_ptr<std::remove_pointer_t<decltype(pointer)>, decltype(&std::free)>(pointer, &std::free);
    };
    const auto atom =
        reply(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 12, "_NET_WM_ICON"), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!atom || !tree)
        return {};
    const xcb_window_t* windows = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto property = reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, windows[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1 << 20),
            nullptr));
        if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) == 0)
            continue;
        const auto* value = static_cast<const quint32*>(xcb_get_property_value(property.get()));
        const size_t count = size_t(xcb_get_property_value_length(property.get())) / 4;
        std::vector<QImage> images;
        for (size_t at = 0; at + 2 <= count;) {
            const int width = int(value[at]);
            const int height = int(value[at + 1]);
            at += 2;
            if (at + size_t(width) * size_t(height) > count)
                return {};  // cut short: not an icon
            QImage image(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, value[at++]);
            }
            images.push_back(image);
        }
        return images;
    }
    return {};
}

// The window manager gets the program's icon in every size it is drawn in, each image as drawn, though the program
// decodes them only when they are first asked for.
TEST(WindowIcon, EverySizeReachesTheWindowManager)
{
    const Xvfb x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start; scripts/setup.sh installs it";
    QTemporaryDir home;
    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("DISPLAY"), x.Display());
    environment.insert(QStringLiteral("HOME"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVINA_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(30000));

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(x.Display().toLatin1().constData(), nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    std::vector<QImage> images;
    const bool offered = QTest::qWaitFor(
        [&] {
            images = WindowIconOn(connection.get());
            return !images.empty() || program.state() != QProcess::Running;
        },
        30000);
    program.kill();
    program.waitForFinished(30000);
    ASSERT_TRUE(offered && !images.empty()) << "no window offered an icon";

    std::vector<int> sides;
    for (const QImage& image : images) {
        SCOPED_TRACE(image.width());
        sides.push_back(image.width());
        // The file's image as a pixmap carries it, which is how the window's icon holds it.
        const QImage drawn =
            QPixmap::fromImage(QImage(QStringLiteral(CORVINA_ICON_DIR "/corvina-%1.png").arg(image.width())))
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(image == drawn) << "not the image in the file";
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
