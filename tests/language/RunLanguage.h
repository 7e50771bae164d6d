// The language of the run: ctest starts the language tests once per locale, with LANG naming it.
#pragma once

#include <QString>

inline bool Chinese() { return qEnvironmentVariable("LANG").startsWith(QLatin1String("zh")); }

// The text expected in this run's locale.
inline QString Expected(const char* english, const char* chinese)
{
    return QString::fromUtf8(Chinese() ? chinese : english);
}
