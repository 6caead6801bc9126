#pragma once

#include "core/error.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace db {

// Raised when the operating system's credential store cannot be reached or
// refuses the operation; the text is French and never holds a secret.
class SecretStoreUnavailable : public Error {
public:
    using Error::Error;
};

// Where secrets live instead of the database: a key-to-text store.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Nothing when no secret is stored under key.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& secret) = 0;
    // Removing a key that holds nothing is not an error.
    virtual void remove(const QString& key) = 0;
};

// The operating system's credential store (QtKeychain) under a service
// name. Each call waits for its job on a local event loop that leaves user
// input queued, so a QCoreApplication must exist.
std::shared_ptr<SecretStore> make_keychain_store(const QString& service);

// A store held in memory, for tests and for running without a keyring; it
// can play an unreachable store.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

    void set_available(bool available) { m_available = available; }
    const QMap<QString, QString>& contents() const { return m_secrets; }

private:
    void check_available() const;

    QMap<QString, QString> m_secrets;
    bool m_available = true;
};

// The store in use: the keychain under the program's name unless another
// was installed; installing nullptr restores the keychain.
std::shared_ptr<SecretStore> secret_store();
void set_secret_store(std::shared_ptr<SecretStore> store);

} // namespace db
