#pragma once

#include "core/record.h"
#include "support/test_home.h"
#include "views/base/prompt.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

class QLineEdit;
class QTimer;

struct RecordedPrompt {
    prompt::Kind kind;
    QString title;
    QString text;
};

// Answers every message box and question without a window: records each
// one and answers questions from a queue. With the queue empty a yes/no
// question gets "Non" and a yes/no/cancel question "Annuler".
class PromptRecorder : public prompt::Service {
public:
    prompt::Answer ask(QWidget* parent, prompt::Kind kind, const QString& title,
                       const QString& text) override;

    std::vector<RecordedPrompt> prompts;
    std::deque<prompt::Answer> answers;
};

// The program's look (style, palette, font, style sheet) for as long as it
// lives; the run's own look after.
class ScopedAppStyle {
public:
    ScopedAppStyle();
    ~ScopedAppStyle();
    ScopedAppStyle(const ScopedAppStyle&) = delete;
    ScopedAppStyle& operator=(const ScopedAppStyle&) = delete;

private:
    QString m_style;
    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
};

// Whether a box too narrow for its text shows how the text begins: the
// cursor at its start and the view scrolled to it (at the box's left edge).
::testing::AssertionResult shows_start_of_text(const QLineEdit* box);

// Window tests: a temporary home, recorded prompts and recorded openings
// of files and web pages.
class UiTest : public TestHome {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues the answers of the next questions, in order.
    void answer(std::initializer_list<prompt::Answer> answers);
    const std::vector<RecordedPrompt>& prompts() const { return m_prompts->prompts; }
    void clear_prompts() { m_prompts->prompts.clear(); }
    // Titles of the recorded prompts, in order.
    QStringList prompt_titles() const;
    const std::vector<QUrl>& opened_urls() const { return m_opened; }

    // Audit rows of one action in the file in use, oldest first.
    static db::Records audit_rows(const QString& action);
    // Lets queued calls, timers due now and deferred deletions run.
    static void process_events();
    // Runs what an active single-shot timer would run when it times out,
    // at once and once: tests never wait for a delay to pass.
    static void fire(QTimer* timer);

private:
    std::shared_ptr<PromptRecorder> m_prompts;
    std::vector<QUrl> m_opened;
};
