// What a real screen reader says of the window. WithScreenReader.sh starts Orca before this process; Orca writes
// each utterance to the file CORVINA_SPEECH_LOG names as a line "SPEECH OUTPUT: '…'", which the tests read back.
#include "TestDialogs.h"
#include "app/LogFindBar.h"
#include "app/LogView.h"
#include "app/TForm1.h"
#include "support/PeerEndpoint.h"
#include "support/RuntimeFolder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The lines Orca has written since the last look, from the file it writes them to.
class SpeechLog {
public:
    SpeechLog() : file_(qEnvironmentVariable("CORVINA_SPEECH_LOG")) {}

    bool Open() { return file_.open(QIODevice::ReadOnly); }
    QString FileName() const { return file_.fileName(); }

    // Everything spoken from now on; what was said before is passed over.
    void PassOver()
    {
        Read();
        spoken_.clear();
    }

    // Waits up to `ms` for an utterance that contains `text`, reading what Orca wrote meanwhile.
    bool WaitFor(const QString& text, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                Read();
                return spoken_.contains(text);
            },
            ms);
    }

    // Whether Orca has begun to listen for events.
    bool WaitUntilListening(int ms)
    {
        return QTest::qWaitFor(
            [&] {
                Read();
                return debug_.contains(QLatin1String("ORCA: Starting registry"));
            },
            ms);
    }

    // What was spoken since Skip, one utterance a line.
    const QString& Spoken() const { return spoken_; }
    QString Tail() const { return debug_.right(2000); }

private:
    void Read()
    {
        pending_ += file_.readAll();
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            debug_ += line + u'\n';
            const qsizetype at = line.indexOf(QLatin1String("SPEECH OUTPUT: '"));
            if (at >= 0)
                spoken_ += line.mid(at + 16) + u'\n';
        }
        if (debug_.size() > 100000)
            debug_ = debug_.right(4000);
    }

    QFile file_;
    QByteArray pending_;
    QString debug_;
    QString spoken_;
};

SpeechLog* speech = nullptr;

// One window for every test: each window made or destroyed sends the screen reader an event for each of its
// controls, which it takes seconds to work through.
class ScreenReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        peer = new TlsPeer;
        dialogs = new NoDialogs;
        window = new TForm1(PeerEndpoint(*peer), *dialogs);
        window->show();
    }
    static void TearDownTestSuite()
    {
        delete window;
        delete dialogs;
        delete peer;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The window's title, as Orca reads a window that becomes active: the screen reader follows this window.
        static const bool heard = speech->WaitFor(QStringLiteral("Corvina frame"), 20000);
        ASSERT_TRUE(heard) << speech->Spoken().toStdString();
        speech->PassOver();
    }

    template <typename T = QWidget>
    static T* Control(const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    static inline TlsPeer* peer = nullptr;
    static inline NoDialogs* dialogs = nullptr;
    static inline TForm1* window = nullptr;
};

// A field that gets the focus is read with its name, its kind and its description.
TEST_F(ScreenReaderTest, AFieldIsReadWithItsNameAndDescription)
{
    auto* key = Control<QLineEdit>("edit_AppKey");
    Control("edit_AppSecret")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(speech->WaitFor(QStringLiteral("AppSecret password text"))) << speech->Spoken().toStdString();
    key->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(speech->WaitFor(QStringLiteral("AppKey text"))) << speech->Spoken().toStdString();
    EXPECT_TRUE(speech->WaitFor(key->accessibleDescription())) << speech->Spoken().toStdString();
}

// A press whose reply lands in the log is heard, with the button's caption and what the reply says, while the focus
// stays on the button.
TEST_F(ScreenReaderTest, AReplyIsHeardWhileTheFocusStaysOnTheButton)
{
    const struct {
        std::string reply;
        QString heard;
    } cases[] = {
        {R"({"errcode":0,"department":[]})", QStringLiteral("获取部门列表: reply, errcode 0")},
        {R"({"errcode":60011,"errmsg":"no privilege"})",
         QStringLiteral("获取部门列表: reply, errcode 60011, no privilege")},
        {"<html>\r\n<body>busy</body>", QStringLiteral("获取部门列表: reply, <html>")},
    };
    Control<QLineEdit>("edit_AppKey")->setText(QStringLiteral("key"));
    Control<QLineEdit>("edit_AppSecret")->setText(QStringLiteral("secret"));
    auto* button = Control<QPushButton>("Button4");
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(speech->WaitFor(QStringLiteral("获取部门列表 push button"))) << speech->Spoken().toStdString();
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        std::vector<PeerHandler> answers;
        if (first)
            answers.push_back(Answer(Ok(R"({"errcode":0,"access_token":"T0K"})")));
        answers.push_back(Answer(Ok(c.reply)));
        peer->Script(std::move(answers));
        first = false;
        speech->PassOver();
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_TRUE(speech->WaitFor(c.heard)) << speech->Spoken().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), button);
    }
}

// What find answered is heard while the focus stays in the find field: where the hit is among all, or that there
// is none.
TEST_F(ScreenReaderTest, WhatFindAnsweredIsHeard)
{
    window->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral(R"({"errcode":0,"name":"alpha"})"));
    window->AppendLogEntry(QStringLiteral("获取部门列表：\r\n"), QStringLiteral(R"({"errcode":0,"name":"alpha"})"));
    LogFindBar* bar = Control<LogView>("mmLogs")->FindBar();
    auto* field = bar->findChild<QLineEdit*>(QStringLiteral("logFindField"));
    ASSERT_NE(field, nullptr);
    bar->Open();
    ASSERT_TRUE(speech->WaitFor(QStringLiteral("Find: text"))) << speech->Spoken().toStdString();
    const struct {
        const char* typed;
        QString heard;
    } cases[] = {{"alpha", QStringLiteral("1 of 2")}, {"omega", QStringLiteral("Not found")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText(QString::fromLatin1(c.typed));
        speech->PassOver();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(speech->WaitFor(c.heard)) << speech->Spoken().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvina"));
    // Orca starts beside this process; the tests begin once it listens, or are skipped where it cannot start.
    SpeechLog log;
    if (!log.Open() || !log.WaitUntilListening(30000)) {
        std::fprintf(stderr, "Skipped: Orca did not start (its output in %s):\n%s\n", qPrintable(log.FileName()),
                     qPrintable(log.Tail()));
        return 77;
    }
    speech = &log;
    return RUN_ALL_TESTS();
}
