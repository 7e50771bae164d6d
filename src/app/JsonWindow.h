// The window that shows one log entry's reply as a tree.
#pragma once

#include "app/SideWindowPlace.h"

#include <QPointer>
#include <QWidget>

#include <unordered_map>

class JsonTreeModel;
class LogView;
class QTreeView;

// A read-only window beside the main one that shows one log entry's reply as a tree of keys and values.
class JsonWindow : public QWidget {
    Q_OBJECT

public:
    // `reply` must be JSON (IsJsonText of api/JsonCheck.h). The window is freed when closed.
    JsonWindow(const QString& title, QString reply, QWidget* parent);

    QTreeView* Tree() const { return tree_; }
    JsonTreeModel* Model() const { return model_; }
    void CopyValue() const;
    void CopyJson() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    JsonTreeModel* model_;
    QTreeView* tree_;
};

// Opens the JSON window of a log entry when the log asks for it, one window per entry: asked again, it raises the
// window that is open.
class JsonWindows : public QObject {
    Q_OBJECT

public:
    explicit JsonWindows(LogView* log);

    // The entry's window, opened or raised; null when its reply is not JSON.
    JsonWindow* Open(int entry);

private:
    LogView* log_;
    std::unordered_map<int, QPointer<JsonWindow>> open_;
    SideWindowPlace place_;
};
