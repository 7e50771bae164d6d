// The window that shows one log entry's reply as a tree.
#pragma once

#include <QWidget>

class JsonTreeModel;
class QTreeView;

// A read-only window beside the main one that shows one log entry's reply as a tree of keys and values.
class JsonWindow : public QWidget {
    Q_OBJECT

public:
    // `reply` must be JSON (JsonTreeModel::IsJson). The window is freed when closed.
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
