// Reading a reply's raw text lazily into the rows of a tree.
#include "app/JsonTreeModel.h"

#include "api/JsonCheck.h"

namespace {

// 1200 members arrive as 500, 500 and 200, so expanding a huge array does not hold up the window
// for all of it at once.
constexpr int kBatch = 500;             // members made per fetch
constexpr qsizetype kShownText = 1000;  // characters of a key or string value shown in its cell

// The four characters JSON allows between tokens. QChar::isSpace accepts more, such as the
// no-break space, which is not JSON white space.
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

qsizetype SkipSpace(QStringView s, qsizetype i)
{
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    return i;
}

// The text a string token stands for.
QString Unescaped(QStringView token)
{
    QString out;
    out.reserve(token.size());
    // Starts after the opening quote and stops before the token's last character, normally the
    // closing quote. The same bound keeps the read after a backslash inside the token.
    for (qsizetype i = 1; i + 1 < token.size(); ++i) {
        const QChar c = token[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        const QChar e = token[++i];
        switch (e.unicode()) {
        case u'b':
            out.append(u'\b');
            break;
        case u'f':
            out.append(u'\f');
            break;
        case u'n':
            out.append(u'\n');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'u':
            out.append(QChar(token.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
            break;
        // The quote, the backslash and the slash stand for themselves.
        default:
            out.append(e);
            break;
        }
    }
    return out;
}

// A string token as a cell shows it: its first characters, marked when there are more, in quotes if asked.
QString Shown(QStringView token, bool quoted)
{
    // Cut before it is unescaped, so a string of megabytes costs no more than a short one. The
    // limit therefore counts raw characters, with the opening quote and the backslashes.
    QString shown = Unescaped(token.left(kShownText));
    if (token.size() > kShownText)
        shown += u'…';
    return quoted ? u'"' + shown + u'"' : shown;
}

}  // namespace

JsonTreeModel::JsonTreeModel(QString text, QObject* parent) : QAbstractItemModel(parent), text_(std::move(text))
{
    // A byte-order mark before the value is passed over, as the JSON rule passes it over.
    const qsizetype begin = SkipSpace(text_, text_.startsWith(QChar(0xFEFF)) ? 1 : 0);
    // One past the value's last character, as with the other ends kept in nodes. The text must
    // hold a value here, since its first character is read next without a check.
    const qsizetype end = JsonValueEnd(text_, begin);
    const bool container = text_[begin] == u'{' || text_[begin] == u'[';
    // Node 0 is the reply itself, with parent -1. A container's scan starts just after its
    // bracket; a plain value has nothing to scan and gets -1.
    nodes_.push_back({-1, 0, -1, -1, begin, end, {}, container ? begin + 1 : -1});
}

const JsonTreeModel::Node& JsonTreeModel::NodeOf(const QModelIndex& index) const
{
    // An index carries its node's position in `nodes_`, which stays good because nodes are only
    // ever appended. The reference returned does not: it must not be held while nodes are added.
    return nodes_[static_cast<size_t>(index.internalId())];
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > 1 || row < 0)
        return {};
    // Under the invisible root there is a single row, the reply.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, quintptr{0}) : QModelIndex();
    const Node& node = NodeOf(parent);
    if (row >= static_cast<int>(node.children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(node.children[static_cast<size_t>(row)]));
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int parent = NodeOf(child).parent;
    if (parent < 0)
        return {};
    // A parent is given in column 0, the column under which rowCount and hasChildren report
    // children.
    return createIndex(nodes_[static_cast<size_t>(parent)].row, 0, static_cast<quintptr>(parent));
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    // Counts the members fetched so far; the number in the value cell comes from CountOf and
    // covers them all.
    return static_cast<int>(NodeOf(parent).children.size());
}

int JsonTreeModel::columnCount(const QModelIndex&) const { return 2; }

bool JsonTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() != 0)
        return false;
    const Node& node = NodeOf(parent);
    // Tells whether there is a member before any is fetched, so that an empty container gets no
    // expander. In "{ }" the scan skips to the closing brace at 2, and 2 + 1 is not below the end,
    // 3; in "[7]" it stops at 1, and 2 is below 3.
    return !node.children.empty() || (node.scan >= 0 && SkipSpace(text_, node.scan) + 1 < node.valueEnd);
}

bool JsonTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return parent.isValid() && parent.column() == 0 && NodeOf(parent).scan >= 0;
}

void JsonTreeModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Kept as a number, and the node looked up anew at each use, because appending to `nodes_` may
    // move the nodes.
    const int id = static_cast<int>(parent.internalId());
    const QStringView s(text_);
    const bool object = s[nodes_[static_cast<size_t>(id)].valueBegin] == u'{';
    const qsizetype close = nodes_[static_cast<size_t>(id)].valueEnd - 1;
    qsizetype i = nodes_[static_cast<size_t>(id)].scan;
    std::vector<Node> batch;
    const int first = static_cast<int>(nodes_[static_cast<size_t>(id)].children.size());
    while (static_cast<int>(batch.size()) < kBatch) {
        i = SkipSpace(s, i);
        if (i >= close) {
            i = -1;
            break;
        }
        qsizetype keyBegin = -1, keyEnd = -1;
        if (object) {
            keyBegin = i;
            keyEnd = JsonValueEnd(s, i);
            // In {"a": 7} the key ends at 4, where the colon stands; one past it is 5, and
            // skipping the space gives the value at 6.
            i = SkipSpace(s, SkipSpace(s, keyEnd) + 1);  // past the colon
        }
        const qsizetype valueEnd = JsonValueEnd(s, i);
        const bool container = s[i] == u'{' || s[i] == u'[';
        batch.push_back(
            {id, first + static_cast<int>(batch.size()), keyBegin, keyEnd, i, valueEnd, {}, container ? i + 1 : -1});
        i = SkipSpace(s, valueEnd);
        if (i < close && s[i] == u',')
            ++i;
    }
    // Stored before the early return. When a batch of exactly 500 used up the members, the scan
    // rests on the closing bracket; the next fetch finds nothing, sets -1 here and adds no rows,
    // and canFetchMore turns false.
    nodes_[static_cast<size_t>(id)].scan = i;
    if (batch.empty())
        return;
    // Qt requires the rows to be announced before the model changes, which is why the batch is
    // gathered apart and joined to the tree between these two calls.
    beginInsertRows(parent, first, first + static_cast<int>(batch.size()) - 1);
    for (Node& node : batch) {
        // The id the node gets from the push_back on the next line, so the two must stay in this
        // order.
        nodes_[static_cast<size_t>(id)].children.push_back(static_cast<int>(nodes_.size()));
        nodes_.push_back(std::move(node));
    }
    endInsertRows();
}

qsizetype JsonTreeModel::CountOf(const Node& node) const
{
    // The count is kept after the first walk, since a view asks for the same cell again and again.
    // The walk makes no nodes and steps over each member whole: "[1, [2, 3]]" counts 2.
    if (node.count >= 0)
        return node.count;
    const QStringView s(text_);
    const bool object = s[node.valueBegin] == u'{';
    qsizetype count = 0;
    qsizetype i = SkipSpace(s, node.valueBegin + 1);
    while (i < node.valueEnd - 1) {
        ++count;
        if (object)
            i = SkipSpace(s, SkipSpace(s, JsonValueEnd(s, i)) + 1);
        i = SkipSpace(s, JsonValueEnd(s, i));
        if (s[i] == u',')
            i = SkipSpace(s, i + 1);
    }
    node.count = count;
    return count;
}

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Node& node = NodeOf(index);
    const QStringView s(text_);
    if (index.column() == 0) {
        if (node.parent < 0)
            return tr("reply");
        if (node.keyBegin < 0)
            return QStringLiteral("[%1]").arg(node.row);
        return Shown(s.mid(node.keyBegin, node.keyEnd - node.keyBegin), false);
    }
    const QChar first = s[node.valueBegin];
    if (first == u'{')
        return tr("object of %n member(s)", nullptr, static_cast<int>(CountOf(node)));
    if (first == u'[')
        return tr("array of %n element(s)", nullptr, static_cast<int>(CountOf(node)));
    // A string in its quotes, so that "0" and 0 differ.
    if (first == u'"')
        return Shown(s.mid(node.valueBegin, node.valueEnd - node.valueBegin), true);
    // Numbers, true, false and null are shown as written, so long digits are not rounded by a
    // conversion.
    return s.mid(node.valueBegin, node.valueEnd - node.valueBegin).toString();
}

QVariant JsonTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? tr("Key") : tr("Value");
}

QString JsonTreeModel::CompactJson(const QModelIndex& index) const
{
    const Node& node = NodeOf(index);
    const QStringView s(text_);
    QString out;
    out.reserve(node.valueEnd - node.valueBegin);
    for (qsizetype i = node.valueBegin; i < node.valueEnd; ++i) {
        if (s[i] == u'"') {
            // A string is copied whole, since spaces inside it are content: {"a b": 1} becomes {"a
            // b":1}. Escapes stay as they were.
            const qsizetype end = JsonValueEnd(s, i);
            out.append(s.mid(i, end - i));
            // The loop's own increment then lands just past the closing quote.
            i = end - 1;
        } else if (!IsSpace(s[i])) {
            out.append(s[i]);
        }
    }
    return out;
}

QString JsonTreeModel::ValueText(const QModelIndex& index) const
{
    const Node& node = NodeOf(index);
    if (text_[node.valueBegin] == u'"')
        return Unescaped(QStringView(text_).mid(node.valueBegin, node.valueEnd - node.valueBegin));
    return CompactJson(index);
}
