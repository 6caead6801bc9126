/*
 * Gives screens the current user, their message boxes and a way to run actions without an
 * exception leaving a Qt slot, and routes the mouse wheel to scroll areas. What guarded catches as
 * a std::exception goes to show_failure, whose wording depends on a counter that after_commit
 * raises while its follow-up runs. The wheel part works apart from the screens: bind_mousewheel
 * marks an area, and one filter on the application remembers the marked area under the pointer and
 * turns wheel deltas into scroll bar steps.
 */
#include "views/base/base_view.h"

#include "core/error.h"
#include "views/base/app_context.h"
#include "views/base/prompt.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <stdexcept>

BaseView::BaseView(QWidget* parent, AppContext* app)
    : QFrame(parent)
    , m_app(app) {}

db::Record* BaseView::current_user() const {
    return m_app ? &m_app->current_user() : nullptr;
}

std::optional<qint64> BaseView::current_user_id() const {
    const db::Record* user = current_user();
    // A missing key and a null value are both ruled out before the conversion, so an absent id
    // gives an empty optional.
    if (!user || !user->contains(u"id") || (*user)[u"id"].is_null())
        return std::nullopt;
    return user->integer(u"id");
}

void BaseView::open_patient_form(qint64 /*patient_id*/) {
    throw std::runtime_error("Cet ecran n'ouvre pas de formulaire pour un patient.");
}

void BaseView::show_info(const QString& message) {
    prompt::info(this, QStringLiteral("Information"), message);
}

void BaseView::show_error(const QString& message) {
    prompt::error(this, QStringLiteral("Erreur"), message);
}

void BaseView::show_failure(const std::exception& failure) {
    show_error(m_following_commit > 0 ? reload_failure_message(failure) : db::french_message(failure));
}

void BaseView::show_warning(const QString& message) {
    prompt::warning(this, QStringLiteral("Attention"), message);
}

bool BaseView::confirm(const QString& message) {
    return prompt::yes_no(this, QStringLiteral("Confirmation"), message);
}

bool BaseView::guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        show_failure(e);
    } catch (...) {
        show_error(QStringLiteral("Erreur inattendue."));
    }
    return false;
}

bool BaseView::after_commit(const std::function<void()>& follow_up) {
    // A counter rather than a flag lets calls nest: an inner call brings it from 2 back to 1, and
    // the outer follow-up keeps its wording.
    ++m_following_commit;
    const bool ran = run_after_commit(this, follow_up);
    --m_following_commit;
    return ran;
}

QString reload_failure_message(const std::exception& failure) {
    QString cause = db::french_message(failure);
    // The cause never reads as if the save itself had been undone.
    if (const auto* error = dynamic_cast<const db::Error*>(&failure); error && error->rolled_back()) {
        // The caught failure is const, so the flag is cleared on a copy.
        db::Error as_read = *error;
        as_read.set_rolled_back(false);
        cause = db::french_message(as_read);
    }
    return QStringLiteral("Les donnees ont bien ete enregistrees, mais l'affichage n'a pas pu etre "
                          "recharge.\n\n") +
           cause;
}

bool run_after_commit(QWidget* parent, const std::function<void()>& follow_up) {
    QString failure;
    try {
        follow_up();
        return true;
    } catch (const std::exception& e) {
        failure = reload_failure_message(e);
    } catch (...) {
        failure = reload_failure_message(std::runtime_error("Erreur inattendue."));
    }
    prompt::error(parent, QStringLiteral("Erreur"), failure);
    return false;
}

bool holds_focus(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

bool focus_first_stop(QWidget* area) {
    if (!area)
        return false;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at area
    // and skips widgets outside it. isVisible is false until the window is shown: a call made
    // earlier finds nothing.
    for (QWidget* w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain()) {
        if (area->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

namespace {

// One application-wide routing of the wheel, to the area last entered.
class WheelRouter : public QObject {
public:
    static WheelRouter& instance() {
        // Built at the first binding, so the filter is installed once however many areas follow.
        // QApplication must exist by then; it owns the router.
        static WheelRouter* router = [] {
            auto* r = new WheelRouter(qApp);
            qApp->installEventFilter(r);
            return r;
        }();
        return *router;
    }

    // The scroll step comes from the font at the time of the call: a line spacing of 16 pixels
    // gives 48 a notch.
    void bind(QAbstractScrollArea* area) {
        area->setProperty(kBound, true);
        // One notch, one unit: three lines of text.
        area->verticalScrollBar()->setSingleStep(kLinesPerNotch * area->fontMetrics().lineSpacing());
        // Not a Tab stop of its own: the fields it holds are, and a page
        // holding the focus shows nothing of it.
        area->setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
            // The part of a notch left over from the previous area is dropped, so that it does not
            // count toward this one.
            if (auto* area = bound_area(watched)) {
                m_target = area;
                m_pending = 0;
            }
            return false;
        case QEvent::Leave:
            // Leave events of unmarked widgets inside the area are ignored, since the pointer may
            // still be over it.
            if (bound_area(watched))
                m_target = nullptr;
            return false;
        case QEvent::Wheel:
            return route(watched, static_cast<QWheelEvent*>(event));
        default:
            return false;
        }
    }

private:
    static constexpr const char* kBound = "calvenor_wheel_bound";
    static constexpr int kLinesPerNotch = 3;

    using QObject::QObject;

    static QAbstractScrollArea* bound_area(QObject* watched) {
        auto* area = qobject_cast<QAbstractScrollArea*>(watched);
        return area && area->property(kBound).toBool() ? area : nullptr;
    }

    // A list that floats over the page (a choice box's open list, a menu,
    // the suggestions of an autocomplete field) scrolls itself, and the page
    // under an open popup stays where it is.
    static bool over_floating_list(QObject* watched) {
        if (QApplication::activePopupWidget())
            return true;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const Qt::WindowType type = widget->window()->windowType();
        return type == Qt::Popup || type == Qt::ToolTip;
    }

    bool route(QObject* watched, QWheelEvent* event) {
        if (!m_target || over_floating_list(watched))
            return false;
        // A notch is 120; finer devices (touchpads) send parts of one, which
        // add up until they make whole steps instead of being lost.
        m_pending += event->angleDelta().y();
        // The division truncates toward zero and the rest keeps its sign, so both directions work
        // alike: three deltas of 50 give no step, no step, then one step with 30 left; -150 gives
        // -1 with -30 left.
        const int steps = m_pending / 120;
        m_pending -= steps * 120;
        if (steps != 0) {
            QScrollBar* bar = m_target->verticalScrollBar();
            bar->setValue(bar->value() - steps * bar->singleStep());
        }
        // Consumed even when no whole step was reached, so that a combo box or number field under
        // the pointer does not react to the wheel itself.
        event->accept();
        return true;
    }

    QPointer<QAbstractScrollArea> m_target;
    int m_pending = 0;
};

} // namespace

void bind_mousewheel(QAbstractScrollArea* area) {
    if (area)
        WheelRouter::instance().bind(area);
}
