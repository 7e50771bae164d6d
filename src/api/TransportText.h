// The translation context of the transport's messages.
#pragma once

#include <QCoreApplication>

struct Transport {
    Q_DECLARE_TR_FUNCTIONS(Transport)
};
