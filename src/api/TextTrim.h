// The blank rule of the window's emptiness checks and member lists.
#pragma once

#include <QString>

// The text without the characters up to U+0020 (the blank and the controls) at its two ends; inner ones stay, and so
// does other white space such as U+3000.
QString TrimBlanks(const QString& text);

inline bool IsBlank(const QString& text) { return TrimBlanks(text).isEmpty(); }
