// The organisations' keys as the desktop's keyring keeps them.
#pragma once

#include "api/AccessToken.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The name under which the keyring keeps the program's items: the application id.
inline constexpr char kKeyringService[] = "io.github.corvina.corvina";

// Why the keyring did not do what was asked.
struct KeyringFailure {
    enum class Kind {
        None,
        Unavailable,  // no keyring service answers on the session bus
        Refused,      // the keyring stayed locked, or the user or the service refused access
        Failed,       // the service answered with an error, or an item is missing or unreadable
    };
    Kind kind = Kind::None;
    QString detail;  // the service's own words, when it gave any; never a secret
    explicit operator bool() const { return kind != Kind::None; }
};

// A saved pair as the list shows it: the name the user gave it and its AppKey, never the AppSecret.
struct SavedKeys {
    QString name;
    QString appKey;
    bool operator==(const SavedKeys&) const = default;
};

// The saved pairs: one item per pair holding its AppKey and AppSecret, and one item listing the names with their
// AppKeys. Each call answers once, later, on the thread that made it and through its event loop; an answer due
// after the store is gone is not given.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    using Listed = std::function<void(const std::vector<SavedKeys>&, const KeyringFailure&)>;
    using Loaded = std::function<void(const AppKeys&, const KeyringFailure&)>;
    using Done = std::function<void(const KeyringFailure&)>;

    // The saved pairs in the order they were first saved; none when nothing was ever saved.
    virtual void List(Listed answer) = 0;
    virtual void Load(const QString& name, Loaded answer) = 0;
    // Saves `keys` under `name`, in place of any pair saved under it before.
    virtual void Save(const QString& name, const AppKeys& keys, Done answer) = 0;
    // Removes the pair saved under `name` and its line of the list.
    virtual void Forget(const QString& name, Done answer) = 0;
};

// The store in the desktop's keyring through QtKeychain (the Secret Service or KWallet), under `service`. It never
// falls back to a file.
std::unique_ptr<KeyStore> MakeKeyringStore(const QString& service = QString::fromLatin1(kKeyringService));
