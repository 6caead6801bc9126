/*
 * Gives the program one replaceable place for secrets, backed either by the system keychain or by
 * a map in memory. The first request for the store builds the keychain version and keeps it until
 * another is set. Each keychain operation builds a job on the stack, runs it to its end as if it
 * were synchronous, then turns its error code into a result or a SecretStoreUnavailable.
 */
#include "database/secret_store.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace db {
namespace {

// Entries are looked up under this name, so changing it would make secrets already stored under
// the old one unfindable.
const QString kProgramService = QStringLiteral("Dr Calvenor");

QString unavailable_text(const QString& detail) {
    QString text = QStringLiteral("Le coffre des identifiants du systeme est inaccessible");
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text + u'.';
}

// Runs a job to its end. Its jobs are asynchronous (D-Bus on Linux); user
// input stays queued meanwhile so that a click cannot start a second one.
void run_job(QKeychain::Job& job) {
    if (!QCoreApplication::instance())
        throw SecretStoreUnavailable(unavailable_text(QStringLiteral("aucune boucle d'evenements")));
    // The job lives on the caller's stack and is read after it ends, so the library must not
    // delete it.
    job.setAutoDelete(false);
    // The library's fallback would write the secret in clear into a
    // settings file: exactly what the store is for avoiding.
    job.setInsecureFallback(false);
    bool done = false;
    QEventLoop loop;
    // Connected before start(), otherwise a job that finishes at once would leave done false and
    // the loop waiting for good.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    // Some back-ends finish inside start(): a quit before exec() is lost.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service)
        : m_service(std::move(service)) {}

    std::optional<QString> read(const QString& key) override {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key);
        run_job(job);
        // Tested before check(), which would throw: a missing entry is a normal answer, not a
        // failure.
        if (job.error() == QKeychain::EntryNotFound)
            return std::nullopt;
        check(job);
        return job.textData();
    }

    void write(const QString& key, const QString& secret) override {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(secret);
        run_job(job);
        check(job);
    }

    void remove(const QString& key) override {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key);
        run_job(job);
        if (job.error() != QKeychain::EntryNotFound)
            check(job);
    }

private:
    static void check(const QKeychain::Job& job) {
        if (job.error() != QKeychain::NoError)
            throw SecretStoreUnavailable(unavailable_text(job.errorString()));
    }

    QString m_service;
};

std::shared_ptr<SecretStore>& installed_store() {
    // Built on first use, so it does not depend on the initialisation order of other globals.
    static std::shared_ptr<SecretStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecretStore> make_keychain_store(const QString& service) {
    return std::make_shared<KeychainSecretStore>(service);
}

void MemorySecretStore::check_available() const {
    if (!m_available)
        throw SecretStoreUnavailable(unavailable_text(QString()));
}

std::optional<QString> MemorySecretStore::read(const QString& key) {
    check_available();
    if (const auto it = m_secrets.constFind(key); it != m_secrets.cend())
        return *it;
    return std::nullopt;
}

void MemorySecretStore::write(const QString& key, const QString& secret) {
    check_available();
    m_secrets.insert(key, secret);
}

void MemorySecretStore::remove(const QString& key) {
    check_available();
    m_secrets.remove(key);
}

std::shared_ptr<SecretStore> secret_store() {
    // A reference, so the assignment below fills the shared pointer itself. It is null at start
    // and after set_secret_store(nullptr); both cases lead to the keychain.
    auto& store = installed_store();
    if (!store)
        store = make_keychain_store(kProgramService);
    return store;
}

void set_secret_store(std::shared_ptr<SecretStore> store) {
    installed_store() = std::move(store);
}

} // namespace db
