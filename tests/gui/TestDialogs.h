// The window's boxes and file dialog as the tests see them: recorded and answered, or not expected at all.
#pragma once

#include "app/UserDialogs.h"

#include <QString>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

// Records every box the window shows and answers the file dialog from one-shot answers.
class RecordingDialogs : public UserDialogs {
public:
    enum class Kind { Message, Failure };
    struct Shown {
        Kind kind;
        QString text;
    };

    ~RecordingDialogs() override
    {
        EXPECT_TRUE(fileAnswers.empty()) << "a file dialog answer was left unused";
        EXPECT_TRUE(saveAnswers.empty()) << "a save dialog answer was left unused";
    }

    void ShowMessageOver(QWidget*, const QString& text) override { shown.push_back({Kind::Message, text}); }
    void ShowFailureOver(QWidget*, const QString& text) override { shown.push_back({Kind::Failure, text}); }
    QString ChooseFile() override
    {
        ++fileDialogsOpened;
        if (whileChoosing)
            whileChoosing();
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "the file dialog opened unexpectedly";
            return {};
        }
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    QString ChooseSaveFile(const QString& proposedPath) override
    {
        proposedSavePaths.push_back(proposedPath);
        if (saveAnswers.empty()) {
            ADD_FAILURE() << "the save dialog opened unexpectedly";
            return {};
        }
        QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const auto& s : shown)
            texts.push_back(s.text);
        return texts;
    }

    std::vector<Shown> shown;
    std::deque<QString> fileAnswers;  // a path, or empty for Cancel
    int fileDialogsOpened = 0;
    std::deque<QString> saveAnswers;  // a path, or empty for Cancel
    std::vector<QString> proposedSavePaths;
    std::function<void()> whileChoosing;  // runs while the file dialog is open, as the user's other doings would
};

// For a window that runs no operation: any box or file dialog it shows fails the test.
class NoDialogs final : public UserDialogs {
public:
    void ShowMessageOver(QWidget*, const QString& text) override { ADD_FAILURE() << "message: " << text.toStdString(); }
    void ShowFailureOver(QWidget*, const QString& text) override { ADD_FAILURE() << "failure: " << text.toStdString(); }
    QString ChooseFile() override
    {
        ADD_FAILURE() << "file dialog";
        return {};
    }
    QString ChooseSaveFile(const QString&) override
    {
        ADD_FAILURE() << "save dialog";
        return {};
    }
};
