/*
 * Replaces what would reach the user's desktop with recorders: prompts go to a PromptRecorder and
 * opened addresses to a list, so no test waits for a person. Tests queue replies with answer() and
 * then read what was asked. The rest applies and restores the application's style, checks how a
 * line edit shows a long text, and drives events and timers without real delays.
 */
#include "support/ui_fixture.h"

#include "database/connection.h"
#include "database/users.h"
#include "views/base/desktop.h"
#include "views/base/style.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

// The style is kept by name, because QApplication deletes the old style object when another is
// set.
ScopedAppStyle::ScopedAppStyle()
    : m_style(QApplication::style()->name())
    , m_sheet(qApp->styleSheet())
    , m_palette(QApplication::palette())
    , m_font(QApplication::font()) {
    apply_app_style(*qApp);
}

ScopedAppStyle::~ScopedAppStyle() {
    qApp->setStyleSheet(m_sheet);
    QApplication::setStyle(QStyleFactory::create(m_style));
    // Palette and font follow the style, so that setting it cannot override the saved ones.
    QApplication::setPalette(m_palette);
    QApplication::setFont(m_font);
}

::testing::AssertionResult shows_start_of_text(const QLineEdit* box) {
    if (!box)
        return ::testing::AssertionFailure() << "no box";
    const QString text = box->text();
    // A text that fits shows its start wherever the cursor stands, so such a box would prove
    // nothing and fails the check.
    if (box->fontMetrics().horizontalAdvance(text) <= box->contentsRect().width())
        return ::testing::AssertionFailure() << "the box is wide enough for \"" << text.toStdString() << '"';
    // The cursor may stand up to 8 pixels into the contents: if they start at x 2, x 10 passes and
    // x 11 fails.
    const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (box->cursorPosition() != 0 || cursor.left() > box->contentsRect().left() + 8)
        return ::testing::AssertionFailure() << "the cursor stands at " << box->cursorPosition() << " (x "
                                             << cursor.left() << ") in \"" << text.toStdString() << '"';
    return ::testing::AssertionSuccess();
}

prompt::Answer PromptRecorder::ask(QWidget*, prompt::Kind kind, const QString& title, const QString& text) {
    prompts.push_back({kind, title, text});
    // Only the three question kinds use up a queued answer. With a single Yes queued, another kind
    // gets Ok, the first YesNo gets Yes and the next one No.
    if (kind != prompt::Kind::YesNo && kind != prompt::Kind::YesNoDefaultNo &&
        kind != prompt::Kind::YesNoCancel)
        return prompt::Answer::Ok;
    // An unexpected question is declined, so nothing goes ahead that the test did not agree to.
    if (answers.empty())
        return kind == prompt::Kind::YesNoCancel ? prompt::Answer::Cancel : prompt::Answer::No;
    const prompt::Answer next = answers.front();
    answers.pop_front();
    return next;
}

void UiTest::SetUp() {
    TestHome::SetUp();
    m_prompts = std::make_shared<PromptRecorder>();
    prompt::set_service(m_prompts);
    desktop::set_opener([this](const QUrl& url) {
        m_opened.push_back(url);
        // Reports success, so the caller goes on as if the address had been opened.
        return true;
    });
}

void UiTest::TearDown() {
    // Deletions a test left pending happen while its home still exists.
    process_events();
    prompt::set_service(nullptr);
    desktop::set_opener({});
    db::set_installation_file(QString());
    TestHome::TearDown();
}

void UiTest::answer(std::initializer_list<prompt::Answer> answers) {
    // Appended, so replies from several calls are used in the order given.
    m_prompts->answers.insert(m_prompts->answers.end(), answers);
}

QStringList UiTest::prompt_titles() const {
    QStringList out;
    for (const RecordedPrompt& p : prompts())
        out << p.title;
    return out;
}

db::Records UiTest::audit_rows(const QString& action) {
    db::Connection conn(db::Access::Read);
    return conn.query("SELECT * FROM audit_log WHERE action = ?1 ORDER BY id", {action});
}

void UiTest::process_events() {
    // Unlike a bare processEvents(), qWait also carries out pending deleteLater() calls.
    QTest::qWait(0);
}

void UiTest::fire(QTimer* timer) {
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive()) << "the timer is not running";
    // Stopped before the signal, so a timer that a slot starts again is still running when fire
    // returns.
    timer->stop();
    // timeout() is a private signal: emitted through the meta-object.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}
