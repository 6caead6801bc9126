#include "support/ui_fixture.h"

#include "database/connection.h"
#include "database/users.h"
#include "views/base/desktop.h"

#include <QTest>

prompt::Answer PromptRecorder::ask(QWidget*, prompt::Kind kind, const QString& title, const QString& text) {
    prompts.push_back({kind, title, text});
    if (kind != prompt::Kind::YesNo && kind != prompt::Kind::YesNoDefaultNo &&
        kind != prompt::Kind::YesNoCancel)
        return prompt::Answer::Ok;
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
    QTest::qWait(0);
}
