#pragma once

#include <QString>
#include <exception>

// A failure the user is shown: every exchange, file and JSON-reading failure carries the text of its message box.
// The text never holds a URL query, a token or a secret.
class ExchangeError : public std::exception {
public:
    explicit ExchangeError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// An exchange stopped because the program is ending: nothing is shown for it.
class ExchangeAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "the exchange was abandoned"; }
};

// An exchange the user stopped: nothing is shown for it either, the user knows.
class ExchangeCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the exchange was cancelled"; }
};
