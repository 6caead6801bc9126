#pragma once

#include <QString>
#include <QTemporaryDir>

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <string_view>

// Runs statements without parameters in one committed write use of the file
// in use: a change made behind the program's back, or a fault set up.
void write_sql(std::string_view sql);

// A fresh home folder for each test: the data folder and database live in
// it, the network path is cleared and the clock is the system's.
class TestHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return m_home.path(); }
    // Prepares the database in the temporary home (init + first account).
    void prepare_database();
    // Writes an installation file in the home holding these lines and makes
    // the program read it (undone at the end of the test).
    void use_installation_file(const QByteArray& lines);
    // An empty database file at path, its folder created: a shared file as
    // the secretary's program leaves it (this program never creates one).
    static void create_shared_file(const QString& path);

private:
    QTemporaryDir m_home;
};
