#pragma once

#include "views/base/print_page.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// While it lives, printed pages are written to a temporary folder of the
// test's own and their one-minute deletions never run, so a test reads
// every page its screen printed.
class PrintedPages {
public:
    PrintedPages()
        : m_old_tmpdir(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
        set_page_deletion_timer([](QObject*, int, std::function<void()>) {});
    }
    ~PrintedPages() {
        set_page_deletion_timer({});
        qputenv("TMPDIR", m_old_tmpdir);
    }
    PrintedPages(const PrintedPages&) = delete;
    PrintedPages& operator=(const PrintedPages&) = delete;

    // The file names of the pages printed with that prefix.
    QStringList names(const QString& prefix) const {
        return QDir(m_dir.path()).entryList({prefix + QStringLiteral("*.html")}, QDir::Files);
    }
    QString text(const QString& name) const {
        QFile f(QDir(m_dir.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old_tmpdir;
};
