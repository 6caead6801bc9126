/*
 * Turns failures of the data store into the French text shown to the user. The french_message for
 * a std::exception recovers a db::Error by dynamic_cast and passes it to the other overload, which
 * asks cause_of for a sentence chosen by SQLite code. A known cause is put before the error's own
 * text; otherwise that text, or its rolled-back form, stands alone.
 */
#include "core/error.h"

#include <sqlite3.h>

namespace db {

StaleRecord::StaleRecord(const QString& table, qint64 id)
    : Error(QStringLiteral("Cet enregistrement a ete supprime ou modifie sur un autre poste (%1, ID: %2). "
                           "Rien n'a ete enregistre.")
                .arg(table)
                .arg(id))
    , m_table(table)
    , m_id(id) {}

namespace {

// What the user is told of a failure's cause; for a write that rolled
// back, also that nothing was stored.
QString cause_of(int code, bool rolled_back) {
    // Compared before the mask below, which would reduce this extended code (787) to plain
    // SQLITE_CONSTRAINT (19), a value without a case here.
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
        return QStringLiteral("Operation refusee : cet enregistrement est encore lie a d'autres donnees "
                              "(ou renvoie a une donnee qui n'existe plus).");
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, which is SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return rolled_back
                   ? QStringLiteral("La base de donnees est occupee ou verrouillee par un autre poste. "
                                    "Rien n'a ete enregistre : reessayez dans un instant.")
                   : QStringLiteral("La base de donnees est occupee ou verrouillee par un autre poste : "
                                    "reessayez dans un instant.");
    case SQLITE_FULL:
        return rolled_back
                   ? QStringLiteral("Le disque est plein. Rien n'a ete enregistre : liberez de la place "
                                    "puis reessayez.")
                   : QStringLiteral("Le disque est plein : liberez de la place puis reessayez.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return rolled_back
                   ? QStringLiteral("Le fichier de la base de donnees est en lecture seule. Rien n'a ete "
                                    "enregistre.")
                   : QStringLiteral("Le fichier de la base de donnees est en lecture seule.");
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        return QStringLiteral("Le fichier de la base de donnees est inaccessible (dossier absent, "
                              "reseau coupe ou droits insuffisants).");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Le fichier de la base de donnees est endommage. Restaurez une "
                              "sauvegarde ou faites appel au support.");
    default:
        // Empty tells french_message that no sentence fits.
        return {};
    }
}

} // namespace

QString french_message(const Error& error) {
    const QString cause = error.code() == 0 ? QString() : cause_of(error.code(), error.rolled_back());
    // The rolled-back text needs both the flag and a non-empty message; a failed write without one
    // falls back to message().
    if (cause.isEmpty())
        return error.rolled_back() && !error.rolled_back_message().isEmpty() ? error.rolled_back_message()
                                                                             : error.message();
    return cause + QStringLiteral("\n\nDetail : ") + error.message();
}

QString french_message(const std::exception& error) {
    // A StaleRecord caught as std::exception takes this path too, since it derives from Error.
    if (const auto* db_error = dynamic_cast<const Error*>(&error))
        return french_message(*db_error);
    return QString::fromUtf8(error.what());
}

} // namespace db
