/*
 * Points the program's global settings (home, seed folders, secret store, clock) at a temporary
 * folder for each test and resets them afterwards. Preparing the database is a separate step, so a
 * test can first arrange files or settings.
 */
#include "support/test_home.h"

#include "database/connection.h"
#include "database/database.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void write_sql(std::string_view sql) {
    db::Connection conn(db::Access::Write);
    conn.exec(sql);
    // Without the commit the statements would be rolled back when the connection ends.
    conn.commit();
}

void TestHome::SetUp() {
    ASSERT_TRUE(m_home.isValid());
    db::set_home_root(m_home.path());
    db::reset_network_db_path_for_tests();
    // No seed file unless a test provides one: the built-in list is seeded.
    db::set_medication_seed_dirs({m_home.path()});
    // Never the desktop's real keychain: a test that needs one says so.
    db::set_secret_store(std::make_shared<db::MemorySecretStore>());
    utils::set_clock({});
}

void TestHome::TearDown() {
    // The settings let go of the folder here, before m_home deletes it with the fixture object.
    db::set_home_root(QString());
    db::reset_network_db_path_for_tests();
    db::set_medication_seed_dirs({});
    db::set_installation_file(QString());
    db::set_secret_store(nullptr);
    utils::set_clock({});
}

void TestHome::prepare_database() {
    db::init_database();
    db::create_default_user();
}

void TestHome::create_shared_file(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    // Opening for writing is enough to create the file, which stays at zero bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

void TestHome::use_installation_file(const QByteArray& lines) {
    const QString path = QDir(home()).filePath(QStringLiteral("calvenor.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
    // Closed first, so that the lines are on disk before the program is told of the file.
    file.close();
    db::set_installation_file(path);
}
