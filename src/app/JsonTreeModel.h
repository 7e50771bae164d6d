// The tree model of the JSON window.
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <vector>

// A JSON reply as a tree, read from its raw text as far as it is shown: a container's members are found when it is
// expanded, a batch at a time, and nothing walks the text by recursion, so neither size nor depth is a limit.
class JsonTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // `text` must be JSON (IsJsonText of api/JsonCheck.h).
    explicit JsonTreeModel(QString text, QObject* parent = nullptr);

    // The value at `index` as compact JSON text, and a string value as the text it stands for.
    QString CompactJson(const QModelIndex& index) const;
    QString ValueText(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        int parent;
        int row;
        qsizetype keyBegin;  // the key's string token, or -1 in an array
        qsizetype keyEnd;
        qsizetype valueBegin;
        qsizetype valueEnd;
        std::vector<int> children;
        qsizetype scan;  // where the next member is looked for, or -1 once all are known
        mutable qsizetype count = -1;
    };

    const Node& NodeOf(const QModelIndex& index) const;
    qsizetype CountOf(const Node& node) const;

    QString text_;
    std::vector<Node> nodes_;  // flat, so that a deep tree is freed without recursion; the reply itself first
};
