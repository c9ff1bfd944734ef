/*
 * Ties a control to one field of a data source, showing the field's value and writing back what
 * the user enters. Changes come in through subscriptions that end in read(); values go out through
 * write() or writeText(), which call edit() first. While writing_ is set, the link's own change is
 * not shown again, and modified_ marks typed text that is still to be written when the source asks
 * for it. Text that cannot be taken goes to refuse(), which uses an application-wide mouse watcher
 * to decide when the message appears.
 */
#include "app/widgets/fieldlink.h"

#include "app/data/dataset.h"
#include "app/widgets/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace wexa {

namespace {

// Whether a mouse button is down, and what waits for its release: a press that takes the focus
// from a box comes before the click it starts, and that click may close the window.
class MouseWatch : public QObject {
public:
    using QObject::QObject;
    // Created once, on first use, with qApp as owner. As a filter on qApp it sees events for the
    // widgets of the whole application.
    static MouseWatch &instance()
    {
        static MouseWatch *w = [] {
            auto *m = new MouseWatch(qApp);
            qApp->installEventFilter(m);
            return m;
        }();
        return *w;
    }
    bool down = false;
    QList<std::function<void()>> afterClick;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::FocusOut:
            // A press gives the focus before anyone sees the press itself.
            if (static_cast<QFocusEvent *>(e)->reason() == Qt::MouseFocusReason)
                down = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            down = true;
            break;
        case QEvent::MouseButtonRelease:
            // Lowered before the waiting functions run, so that a refusal raised by the click
            // itself is told at once instead of being queued again.
            down = false;
            if (!afterClick.isEmpty()) {
                // After the release has done its work (the button's click).
                QTimer::singleShot(0, this, [w = std::move(afterClick)] {
                    for (const auto &f : w)
                        f();
                });
                // A moved-from list has no guaranteed content, so it is emptied explicitly before
                // the next press adds to it.
                afterClick.clear();
            }
            break;
        default:
            break;
        }
        // The filter only observes; events go on to their receivers.
        return false;
    }
};

QString textOf(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return {};
}

} // namespace

FieldLink::FieldLink(QObject *parent) : QObject(parent)
{
    // Watching from the first control on: a refusal needs to know how the focus left.
    if (qApp)
        MouseWatch::instance();
}

void FieldLink::setDataSource(DataSource *source)
{
    links_.clear();
    source_ = source;
    if (source) {
        // A null field stands for a change of the whole record. Otherwise only this link's own
        // field, matched without regard to case, is read again.
        links_.push_back(source->dataChanged.subscribe([this](Field *f) {
            if (writing_)
                return;
            if (!f || f->name().compare(fieldName_, Qt::CaseInsensitive) == 0)
                read();
        }));
        // Once editing has ended there is no typed text left to write. modified_ is cleared before
        // read(), which then also forgets earlier refusals.
        links_.push_back(source->stateChanged.subscribe([this](DatasetState) {
            if (dataset() && !dataset()->isEditing())
                modified_ = false;
            updateState();
            read();
        }));
        links_.push_back(source->activeChanged.subscribe([this](bool) {
            updateState();
            read();
        }));
        links_.push_back(source->datasetReplaced.subscribe([this] {
            updateState();
            read();
        }));
        // onFlush runs only for text not yet written, so an untouched control does not write its
        // field before a post.
        links_.push_back(source->updateData.subscribe([this] {
            if (modified_ && onFlush)
                onFlush();
        }));
    }
    updateState();
    read();
}

void FieldLink::setFieldName(const QString &name)
{
    fieldName_ = name;
    updateState();
    read();
}

Field *FieldLink::field() const
{
    // Looked up anew on each call, so no pointer outlives a replaced or closed dataset.
    Dataset *ds = dataset();
    return ds && ds->isActive() ? ds->findField(fieldName_) : nullptr;
}

bool FieldLink::canModify() const
{
    // A non-null field implies a dataset, which makes the unchecked dataset() call below valid.
    Field *f = field();
    return applies_ && f && dataset()->canModify() && !f->isReadOnly() && f->kind() == FieldKind::Data;
}

void FieldLink::setApplies(bool applies)
{
    if (applies == applies_)
        return;
    applies_ = applies;
    updateState();
}

bool FieldLink::edit()
{
    Dataset *ds = dataset();
    if (!canModify())
        return false;
    if (ds->isEditing())
        return true;
    // Entering edit must not overwrite what the user is typing with the field's value.
    writing_ = true;
    // edit() may return without an exception and still leave the dataset browsing, so the state is
    // checked as well.
    const bool ok = runGuarded([ds] { ds->edit(); }) && ds->isEditing();
    writing_ = false;
    return ok;
}

bool FieldLink::write(const QVariant &value)
{
    if (!edit())
        return false;
    // edit() may have lowered the flag, so it is raised again around the assignment.
    writing_ = true;
    const bool ok = runGuarded([&] { field()->setValue(value); });
    writing_ = false;
    // After a failure modified_ stays as it was, so text still marked as typed is offered again at
    // the next flush.
    if (ok)
        modified_ = false;
    return ok;
}

bool FieldLink::writeText(const QString &text)
{
    if (!edit())
        return false;
    // Works as write() does, but leaves the conversion of the text to the field; an Error from it
    // is shown by runGuarded().
    writing_ = true;
    const bool ok = runGuarded([&] { field()->setAsString(text); });
    writing_ = false;
    if (ok)
        modified_ = false;
    return ok;
}

void FieldLink::read()
{
    if (onRead && !writing_) {
        // Once nothing typed is pending, the same wrong text entered later counts as a new entry
        // and is reported again.
        if (!modified_) {
            leftWith_.clear();
            pending_.clear();
        }
        onRead();
    }
}

void FieldLink::refuse(QWidget *control, const QString &text, const QString &message, bool beforePost)
{
    // Leaving the box with "12x" reports it; leaving again with "12x" is silent; a later post
    // reports it once more, because leftWith_ is ignored before a post.
    const bool said = text == told_ || (!beforePost && text == leftWith_);
    if (!said) {
        MouseWatch &mouse = MouseWatch::instance();
        if (mouse.down && qApp) {
            // Several refusals of the same text during one press queue a single message.
            if (pending_ != text) {
                pending_ = text;
                // The click may destroy the link or the control before the queued function runs,
                // hence the guarded pointers.
                QPointer<FieldLink> self(this);
                QPointer<QWidget> box(control);
                mouse.afterClick << [self, box, text, message] {
                    // pending_ no longer matches when the text was read afresh, already told or
                    // followed by another refusal.
                    if (!self || self->pending_ != text)
                        return;
                    self->pending_.clear();
                    // The click closed the window or gave the field back its value: nothing to mend.
                    if (!box || !box->isVisible() || textOf(box) != text || (self->dataSource() && !self->modified_))
                        return;
                    self->tell(text, message);
                };
            }
        } else {
            tell(text, message);
        }
    }
    // Thrown even when the message was already said or is still waiting: the post has to stop in
    // either case.
    if (beforePost)
        throw Abort();
    leftWith_ = text;
}

void FieldLink::tell(const QString &text, const QString &message)
{
    // The three texts are set before the message is shown, because a dialog can move the focus and
    // lead back into refuse() with the same text.
    pending_.clear();
    told_ = text;
    leftWith_ = text;
    showErrorMessage(message);
    // One action says it once; the next one may say it again.
    QTimer::singleShot(0, this, [this, text] {
        // The comparison keeps the mark of a newer message from being erased by an older timer.
        if (told_ == text)
            told_.clear();
    });
}

QString FieldLink::caption(const QWidget *control) const
{
    const QString c = controlCaption(control);
    if (!c.isEmpty())
        return c;
    const Field *f = field();
    return f ? f->displayLabel() : QString();
}

void FieldLink::updateState()
{
    if (onEnable)
        onEnable(canModify());
}

} // namespace wexa
