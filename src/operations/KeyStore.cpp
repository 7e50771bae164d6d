// The saved keys in the desktop's keyring, through QtKeychain's asynchronous jobs.
#include "operations/KeyStore.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// The item that lists the saved names with their AppKeys, and the prefix of each pair's own item.
const QString kListItem = QStringLiteral("saved keys");
const QString kPairPrefix = QStringLiteral("keys of ");

// Whether anything on the session bus answers, or would be started, as a keyring: the Secret Service or KWallet.
// Asked only after a job failed, to tell "no keyring" from a keyring's own error.
bool KeyringOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList keyrings{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                               QStringLiteral("org.kde.kwalletd6")};
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    for (const QString& name : keyrings) {
        if (bus.interface()->isServiceRegistered(name) || (activatable.isValid() && activatable.value().contains(name)))
            return true;
    }
    return false;
}

KeyringFailure FailureOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return {};
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return {KeyringFailure::Kind::Refused, job.errorString()};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::EntryNotFound:
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // libsecret reports a bus on which no keyring answers, or no bus at all, as a plain error of its own.
    return {KeyringOnTheBus() ? KeyringFailure::Kind::Failed : KeyringFailure::Kind::Unavailable, job.errorString()};
}

std::vector<SavedKeys> ParseList(const QString& text)
{
    std::vector<SavedKeys> saved;
    for (const auto& entry : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject object = entry.toObject();
        saved.push_back(
            {object.value(QLatin1String("name")).toString(), object.value(QLatin1String("appKey")).toString()});
    }
    return saved;
}

QString ListText(const std::vector<SavedKeys>& saved)
{
    QJsonArray entries;
    for (const SavedKeys& entry : saved)
        entries.append(QJsonObject{{QStringLiteral("name"), entry.name}, {QStringLiteral("appKey"), entry.appKey}});
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

class KeyringStore final : public KeyStore {
public:
    explicit KeyringStore(QString service) : service_(std::move(service)) {}

    void List(Listed answer) override { ReadList(std::move(answer)); }

    void Load(const QString& name, Loaded answer) override
    {
        Read(kPairPrefix + name, [answer = std::move(answer)](const QString& text, const KeyringFailure& failure) {
            if (failure)
                return answer({}, failure);
            const QJsonObject pair = QJsonDocument::fromJson(text.toUtf8()).object();
            AppKeys keys{pair.value(QLatin1String("appKey")).toString(),
                         pair.value(QLatin1String("appSecret")).toString()};
            if (keys.appKey.isEmpty() || keys.appSecret.isEmpty())
                return answer({}, {KeyringFailure::Kind::Failed, {}});
            answer(keys, {});
        });
    }

    void Save(const QString& name, const AppKeys& keys, Done answer) override
    {
        // The pair first: a list never names a pair that is not there.
        const QString pair = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("appKey"), keys.appKey},
                                                                         {QStringLiteral("appSecret"), keys.appSecret}})
                                                   .toJson(QJsonDocument::Compact));
        Write(
            kPairPrefix + name, pair,
            [this, name, appKey = keys.appKey, answer = std::move(answer)](const KeyringFailure& failure) {
                if (failure)
                    return answer(failure);
                ReadList([this, name, appKey, answer](std::vector<SavedKeys> saved, const KeyringFailure& listFailure) {
                    if (listFailure)
                        return answer(listFailure);
                    auto same =
                        std::find_if(saved.begin(), saved.end(), [&](const SavedKeys& s) { return s.name == name; });
                    if (same != saved.end())
                        same->appKey = appKey;
                    else
                        saved.push_back({name, appKey});
                    Write(kListItem, ListText(saved), answer);
                });
            });
    }

    void Forget(const QString& name, Done answer) override
    {
        // The secret first: should the list then fail to be written, the name stays listed without its pair, and
        // forgetting it again finishes the job.
        Delete(kPairPrefix + name, [this, name, answer = std::move(answer)](const KeyringFailure& failure) {
            if (failure)
                return answer(failure);
            ReadList([this, name, answer](std::vector<SavedKeys> saved, const KeyringFailure& listFailure) {
                if (listFailure)
                    return answer(listFailure);
                std::erase_if(saved, [&](const SavedKeys& s) { return s.name == name; });
                Write(kListItem, ListText(saved), answer);
            });
        });
    }

private:
    // Answers through `context_`, so nothing is called once the store is gone.
    template <typename Job, typename Then>
    void Start(Job* job, Then then)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, &context_,
                         [then = std::move(then)](QKeychain::Job* finished) { then(*finished); });
        job->start();
    }

    void Read(const QString& key, std::function<void(const QString&, const KeyringFailure&)> then)
    {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setKey(key);
        Start(job, [then = std::move(then)](QKeychain::Job& finished) {
            then(static_cast<QKeychain::ReadPasswordJob&>(finished).textData(), FailureOf(finished));
        });
    }

    void ReadList(std::function<void(std::vector<SavedKeys>, const KeyringFailure&)> then)
    {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setKey(kListItem);
        Start(job, [then = std::move(then)](QKeychain::Job& finished) {
            if (finished.error() == QKeychain::EntryNotFound)
                return then({}, {});
            const KeyringFailure failure = FailureOf(finished);
            if (failure)
                return then({}, failure);
            then(ParseList(static_cast<QKeychain::ReadPasswordJob&>(finished).textData()), {});
        });
    }

    void Write(const QString& key, const QString& text, Done then)
    {
        auto* job = new QKeychain::WritePasswordJob(service_);
        job->setKey(key);
        job->setTextData(text);
        Start(job, [then = std::move(then)](QKeychain::Job& finished) { then(FailureOf(finished)); });
    }

    void Delete(const QString& key, Done then)
    {
        auto* job = new QKeychain::DeletePasswordJob(service_);
        job->setKey(key);
        Start(job, [then = std::move(then)](QKeychain::Job& finished) {
            then(finished.error() == QKeychain::EntryNotFound ? KeyringFailure{} : FailureOf(finished));
        });
    }

    QString service_;
    QObject context_;
};

}  // namespace

std::unique_ptr<KeyStore> MakeKeyringStore(const QString& service) { return std::make_unique<KeyringStore>(service); }
