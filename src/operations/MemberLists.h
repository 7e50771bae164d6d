// The member-list line of the chat pages: split at its commas and written into a request body as an id array.
#pragma once

#include "api/JsonText.h"

#include <QString>
#include <QStringList>

// Appends the pieces of text between occurrences of delimiter to list, which is not cleared first. A leading
// delimiter or two adjacent ones give an empty piece; a trailing one gives none. An empty delimiter never matches.
void SplitToList(const QString& text, const QString& delimiter, QStringList& list);

// Adds the comma-separated ids of one member-list line to doc as the string array `member`, the line first trimmed
// of blanks and controls at its two ends. A line that yields no id adds no member: the server gets no empty array.
void AddMemberList(JsonDocument& doc, const char* member, const QString& line);
