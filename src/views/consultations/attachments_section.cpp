/*
 * Shows a consultation's files as lines in a list and turns clicks on the stored ones into calls
 * to the actions handed in. Each stored line registers its click targets in m_line_actions, where
 * eventFilter() looks up the clicked widget, and remove_line() drops those entries along with the
 * line. Files chosen later get lines below, without click actions, and are tracked in m_pending
 * until keep_stored() is called after a save.
 */
#include "views/consultations/attachments_section.h"

#include "rules/consultation_rules.h"
#include "views/base/file_choice.h"
#include "views/base/labelled_field.h"
#include "views/base/labels.h"
#include "views/base/rounded_button.h"
#include "views/base/style.h"
#include "views/base/styled_buttons.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 15;

// The file types the attachment dialog offers, in order.
const QString kAttachmentFilter = QStringLiteral("Tous (*.*);;Images (*.jpg *.png *.bmp);;PDF (*.pdf)");

} // namespace

AttachmentsSection::AttachmentsSection(QWidget* parent, const db::Records& stored, const Actions& actions)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* add = create_styled_button(
        this, QStringLiteral("+ Ajouter fichier"), [this] { add_attachment(); }, QStringLiteral("secondary"));
    layout->addWidget(add, 0, Qt::AlignLeft);
    // The lines have a container of their own, apart from the button, so that lines() can take
    // each widget in its layout for a line.
    m_list = new QWidget(this);
    m_list_layout = new QVBoxLayout(m_list);
    m_list_layout->setContentsMargins(0, 0, 0, 0);
    m_list_layout->setSpacing(2);
    for (const db::Record& a : stored)
        m_list_layout->addWidget(stored_line(a, actions));
    layout->addWidget(m_list);
}

QWidget* AttachmentsSection::stored_line(const db::Record& attachment, const Actions& actions) {
    auto* row = new QWidget(m_list);
    const qint64 id = attachment.integer(u"id");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QFont link = app_font(9);
    link.setUnderline(true);
    QLabel* name = create_text_label(row, attachment.text(u"file_name"), link, QStringLiteral("info"));
    name->setObjectName(QStringLiteral("attachment_name"));
    const QString path = attachment.text(u"file_path");
    // Without a path there is nothing to open: the name gets neither the hand cursor nor the event
    // filter, so clicks do not reach the entry made for it below.
    if (!path.isEmpty()) {
        name->setCursor(Qt::PointingHandCursor);
        name->installEventFilter(this);
    }
    line->addWidget(name);
    if (const QString caption = consultation_rules::attachment_caption(attachment); !caption.isEmpty()) {
        auto* label = create_text_label(row, caption, 8, QStringLiteral("text_secondary"));
        QFont italic = label->font();
        italic.setItalic(true);
        label->setFont(italic);
        line->addWidget(label);
    }
    line->addStretch(1);
    auto* remove = create_text_label(row, QStringLiteral("X"), 9, QStringLiteral("#EF4444"), true);
    remove->setObjectName(QStringLiteral("attachment_delete"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->installEventFilter(this);
    line->addWidget(remove);
    // Both entries hold copies of the callbacks, because actions is only a reference and the form
    // passes a temporary.
    m_line_actions[name] = [open = actions.open_file, path] { open(path); };
    m_line_actions[remove] = [del = actions.delete_attachment, id, row] { del(id, row); };
    return row;
}

void AttachmentsSection::add_attachment() {
    const QString path =
        file_choice::open_file(this, {QStringLiteral("Ajouter une piece jointe"), kAttachmentFilter});
    if (path.isEmpty())
        return;
    auto* row = new QWidget(m_list);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(create_text_label(row, QFileInfo(path).fileName(), 9, QStringLiteral("info")));
    QLineEdit* label = create_entry(row, kLabelWidth);
    label->setMaximumWidth(label->minimumWidth());
    line->addWidget(label);
    line->addWidget(create_text_label(row, QStringLiteral("(etiquette)"), 8, QStringLiteral("text_light")));
    line->addStretch(1);
    m_list_layout->addWidget(row);
    // The row owns the label field and m_pending only points to it; the label's text is read when
    // the consultation is saved, not here.
    m_pending.push_back({path, label});
}

void AttachmentsSection::keep_stored() {
    // Locking comes before clearing, since m_pending holds the pointers to these fields. The lines
    // themselves stay in the list.
    for (const Pending& p : m_pending)
        p.label->setReadOnly(true);
    m_pending.clear();
}

void AttachmentsSection::remove_line(QWidget* line) {
    // Matching by direct parent works because stored_line() lays both labels straight in the row.
    // An entry left behind would keep a deleted widget as its key.
    for (auto it = m_line_actions.begin(); it != m_line_actions.end();) {
        if (it->first->parent() == line)
            it = m_line_actions.erase(it);
        else
            ++it;
    }
    m_list_layout->removeWidget(line);
    line->hide();
    // Deletion waits for the event loop, because this can run inside a click on the line's own "X"
    // while Qt is still delivering that event.
    line->deleteLater();
}

std::vector<QWidget*> AttachmentsSection::lines() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < m_list_layout->count(); ++i)
        if (QWidget* w = m_list_layout->itemAt(i)->widget())
            out.push_back(w);
    return out;
}

bool AttachmentsSection::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto it = m_line_actions.find(qobject_cast<QWidget*>(watched));
        if (it != m_line_actions.end()) {
            // The action may remove the line, and this map entry with it.
            const std::function<void()> action = it->second;
            run_guarded(this, action);
            // The release is consumed here, as the clicked label may already be waiting for
            // deletion.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
