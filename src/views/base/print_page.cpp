/*
 * Writes an HTML page to a temporary file, has the desktop open it and arranges for its removal.
 * print_page() drives the steps: write_page() creates the file, then a PendingPages object owned
 * by the outermost window records the path, and schedule_deletion() starts the delay. The file
 * goes when the timer fires or when that object clears its list, whichever comes first. The timer
 * function is shared by the whole process, so replacing it affects only later prints.
 */
#include "views/base/print_page.h"

#include "views/base/desktop.h"
#include "views/base/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {

PageDeletionTimer& installed_timer() {
    static PageDeletionTimer timer;
    return timer;
}

void schedule_deletion(QObject* owner, std::function<void()> deletion) {
    // Calling a copy keeps the running function valid even if it installs another timer meanwhile.
    const PageDeletionTimer timer = installed_timer();
    if (timer)
        timer(owner, PAGE_DELETION_DELAY_MS, std::move(deletion));
    else
        QTimer::singleShot(PAGE_DELETION_DELAY_MS, owner, std::move(deletion));
}

// The pages of one window that wait for their deletion. It lives as a
// child of the window: closing the window (a hide that the window system
// did not make itself, as it does for a minimise) or destroying it removes
// them all.
class PendingPages : public QObject {
public:
    // A page printed from a dialog belongs to the window the dialog stands
    // over: closing the dialog must not take the page from the browser
    // that is still opening it.
    static QWidget* outermost_window(const QWidget* widget) {
        QWidget* window = widget->window();
        // Climbs from dialog to parent window until none is left: a dialog opened over another
        // dialog still yields the main window.
        while (window->parentWidget())
            window = window->parentWidget()->window();
        return window;
    }

    // Finds the owner's list among its children, so each window has one; the application object is
    // the owner when there is no widget. With create false, a missing list gives nullptr.
    static PendingPages* of(const QWidget* widget, bool create) {
        QObject* owner =
            widget ? static_cast<QObject*>(outermost_window(widget)) : QCoreApplication::instance();
        if (!owner)
            return nullptr;
        for (QObject* child : owner->children()) {
            if (auto* pages = dynamic_cast<PendingPages*>(child))
                return pages;
        }
        return create ? new PendingPages(owner) : nullptr;
    }

    ~PendingPages() override { remove_all(); }

    void add(const QString& path) { m_paths << path; }
    void forget(const QString& path) { m_paths.removeAll(path); }
    QStringList paths() const { return m_paths; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A hidden window may live on and print again, so the list is emptied but this object
        // stays.
        if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous())
            remove_all();
        return false;
    }

private:
    explicit PendingPages(QObject* owner)
        : QObject(owner) {
        // The application object gets no filter: its pages go by timer or when it is destroyed.
        if (owner->isWidgetType())
            owner->installEventFilter(this);
    }

    void remove_all() {
        for (const QString& path : std::as_const(m_paths))
            remove_printed_page(path);
        m_paths.clear();
    }

    QStringList m_paths;
};

QString write_page(const QString& prefix, const QString& html) {
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("XXXXXX.html")));
    // The file must outlive this object, since another program reads it after the function
    // returns.
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error(QStringLiteral("Impossible de creer la page a imprimer : %1")
                                     .arg(file.errorString())
                                     .toStdString());
    const QString path = file.fileName();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = html.toUtf8();
    // Compares bytes, not characters: "é" counts as two in UTF-8. The flush brings out errors that
    // buffering would hide.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // Taken before close(), which resets the error text.
    const QString failure = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        remove_printed_page(path);
        throw std::runtime_error(
            QStringLiteral("Impossible d'ecrire la page a imprimer : %1").arg(failure).toStdString());
    }
    return path;
}

} // namespace

void set_page_deletion_timer(PageDeletionTimer timer) {
    installed_timer() = std::move(timer);
}

QString print_page(QWidget* parent, const QString& prefix, const QString& html) {
    // The parent may be destroyed while the page is being opened; the guard then reads as null and
    // the application object owns the page.
    const QPointer<QWidget> guard(parent);
    QString path;
    try {
        path = write_page(prefix, html);
        if (!desktop::open_file(path))
            throw std::runtime_error("Aucun programme n'a pu ouvrir la page a imprimer.");
        PendingPages* pages = PendingPages::of(guard, true);
        pages->add(path);
        const QPointer<PendingPages> watch(pages);
        // The list is the timer's owner, so its destruction cancels the default timer. The watch
        // covers a timer that runs the deletion anyway.
        schedule_deletion(pages, [watch, path] {
            remove_printed_page(path);
            if (watch)
                watch->forget(path);
        });
        return path;
    } catch (const std::exception& e) {
        // The path is still empty when write_page() failed, as it removes its own incomplete file.
        if (!path.isEmpty())
            remove_printed_page(path);
        prompt::error(guard, QStringLiteral("Erreur impression"), QString::fromUtf8(e.what()));
    }
    return QString();
}

printing::Stationery read_stationery(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so this check keeps a truncated image from
    // being used.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

void remove_printed_page(const QString& path) {
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

QStringList pending_printed_pages(const QWidget* widget) {
    const PendingPages* pages = PendingPages::of(widget, false);
    return pages ? pages->paths() : QStringList();
}
