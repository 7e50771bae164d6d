// Splitting a member-list line and adding its ids to a request body.
#include "operations/MemberLists.h"

#include "api/TextTrim.h"

void SplitToList(const QString& text, const QString& delimiter, QStringList& list)
{
    qsizetype start = 0;
    if (!delimiter.isEmpty()) {
        for (qsizetype found; (found = text.indexOf(delimiter, start, Qt::CaseSensitive)) >= 0;
             start = found + delimiter.size())
            list.append(text.mid(start, found - start));
    }
    if (start < text.size())
        list.append(text.mid(start));
}

void AddMemberList(JsonDocument& doc, const char* member, const QString& line)
{
    QStringList pieces;
    SplitToList(TrimBlanks(line), QStringLiteral(","), pieces);
    // The array comes into being with its first id, so that a line without ids leaves no trace in the body.
    for (const QString& piece : std::as_const(pieces))
        doc[member].push_back(JsonString(piece));
}
