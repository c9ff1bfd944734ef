/*
 * Binds Qt edit boxes, lists, check boxes, labels and memos to the fields of a dataset. A control
 * owns a FieldLink and gives it callbacks that show the field's value, enable or lock the control
 * and, where text can be pending, write it before a post. What the user types marks the link as
 * modified and reaches the field on leaving the control, on Enter or on a flush; choices and
 * clicks are written at once. While a link is modified, the text controls refuse to repaint, so
 * the flag must go down before the field's value can come back. The reading_ flags keep a repaint
 * from being taken for the user's own change.
 */
#include "app/widgets/dbcontrols.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/widgets/messages.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wexa {

namespace {

// Whether the focus left the box for another control (not for a pop-up or another window).
bool leftTheBox(const QFocusEvent *e)
{
    // A Tab or a click on a sibling control counts as leaving. Switching to another window does
    // not, so a half-typed text stays pending and draws no refusal.
    const Qt::FocusReason r = e->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason;
}

// Whether `text` is a value of the field; the refusal names the control's caption.
bool acceptable(FieldLink &link, QWidget *control, const QString &text, bool beforePost)
{
    // Without a field, or with a text field, there is nothing to parse and any text passes.
    const Field *f = link.field();
    if (!f || f->isText())
        return true;
    // The parsed value is dropped: only whether parse() throws matters here. The writing is left
    // to the caller.
    try {
        f->parse(text);
        return true;
    } catch (const Error &) {
        link.refuse(control, text, invalidValueMessage(text, link.caption(control)), beforePost);
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    link_.onRead = [this] { showValue(); };
    link_.onEnable = [this](bool on) { setReadOnly(!on); };
    link_.onFlush = [this] { commit(true); };
    // textEdited comes from the user's typing and not from setText(), so showValue() never marks
    // the link as modified. When the dataset cannot be edited, the keystroke is undone by showing
    // the field again.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (link_.edit())
            link_.setModified(true);
        else
            showValue();
    });
}

// The parse check comes first, so a text that is no value of the field never reaches writeText().
// beforePost is true only when the link flushes; leaving the box or pressing Enter passes false.
bool DBEdit::commit(bool beforePost)
{
    // A refused text stays for the user to mend.
    if (!acceptable(link_, this, text(), beforePost) || !link_.writeText(text()))
        return false;
    // Shows the value as the field now gives it, which may be formatted differently from what was
    // typed.
    showValue();
    return true;
}

// Repaints from the field unless typed text is pending. The length limit is set even then, and
// before setText(), which would cut the text to an older limit.
void DBEdit::showValue()
{
    Field *f = link_.field();
    if (!f) {
        setText({});
        return;
    }
    // A text field without a declared size gets 32767, the QLineEdit default.
    if (f->type() == FieldType::String || f->type() == FieldType::FixedChar)
        setMaxLength(f->size() > 0 ? f->size() : 32767);
    if (link_.isModified())
        return;
    // The editable form is used only while the box has the focus; alwaysDisplay_ keeps the display
    // form even then.
    QString text = hasFocus() && !alwaysDisplay_ ? f->editText() : f->displayText();
    // A char(n) column comes padded with blanks, which the user never typed.
    if (f->type() == FieldType::FixedChar)
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    setText(text);
    // A read-only box (a description a lookup fills) shows the start of a text longer than
    // itself; a box one types in keeps its cursor at the end for what is typed next.
    if (isReadOnly())
        setCursorPosition(0);
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Changes the display form into the edit form. A text still pending, such as a refused one, is
    // left as typed.
    if (!link_.isModified())
        showValue();
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (link_.isModified() && leftTheBox(e))
        commit(false);
    // After a refused commit the link is still modified, so the wrong text stays in view.
    // Otherwise the box returns to the display form.
    if (!link_.isModified())
        showValue();
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    // Escape gives back the field's value.
    if (e->key() == Qt::Key_Escape && link_.isModified()) {
        // The flag goes down first, because showValue() leaves a modified box alone.
        link_.setModified(false);
        showValue();
        return;
    }
    // Enter takes the text, then goes on to the window (its default button).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && link_.isModified())
        commit(false);
    QLineEdit::keyPressEvent(e);
}

DBNumericEdit::DBNumericEdit(QWidget *parent) : DBEdit(parent)
{
    // Alignment is all that is added; the change between display and edit text comes from
    // DBEdit::showValue().
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    // reading_ covers the whole repaint because setEditText() emits editTextChanged, which would
    // otherwise look like typing.
    link_.onRead = [this] {
        reading_ = true;
        Field *f = link_.field();
        QString text = f ? f->asString() : QString();
        // A char(n) column comes padded with blanks, which its entries do not carry.
        if (f && f->type() == FieldType::FixedChar)
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
        // MatchFixedString ignores case, so a stored "si" selects the entry "SI". A value missing
        // from the list gives -1, which leaves a box that is not editable blank.
        const int i = findText(text, Qt::MatchFixedString);
        if (isEditable())
            setEditText(text);
        else
            setCurrentIndex(i);
        reading_ = false;
    };
    // readOnly_ has the last word, so a dataset going into edit mode cannot enable a box set as
    // read-only.
    link_.onEnable = [this](bool on) { setEnabled(on && !readOnly_); };
    link_.onFlush = [this] { commit(true); };
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (reading_)
            return;
        // Leaving an untouched box (or Enter in it) makes the list pick the entry that matches
        // its text without regard to case: the stored value stays as it is.
        if (confirming_ && !link_.isModified()) {
            // The zero timer waits until Qt has finished the key or focus event that is changing
            // the text, then shows the stored spelling again. With this box as its context, the
            // call is dropped if the box is destroyed first.
            QTimer::singleShot(0, this, [this] { link_.read(); });
            return;
        }
        link_.write(itemText(i));
    });
    // This signal also comes with changes made by the program, so reading_ and the focus are
    // tested first. edit() comes last, to put the dataset into edit mode for real typing only.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!reading_ && isEditable() && hasFocus() && link_.edit())
            link_.setModified(true);
    });
}

void DBComboBox::keyPressEvent(QKeyEvent *e)
{
    // The base class emits activated from within this call, so the flag has to be up before it and
    // down right after. A later choice with the mouse then counts as a real one.
    confirming_ = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QComboBox::keyPressEvent(e);
    confirming_ = false;
}

// Unlike DBEdit, a successful commit does not repaint the box here.
bool DBComboBox::commit(bool beforePost)
{
    const QString t = currentText();
    return acceptable(link_, this, t, beforePost) && link_.writeText(t);
}

void DBComboBox::focusOutEvent(QFocusEvent *e)
{
    // Same bracket as for Enter: the base class may pick a matching entry while it handles the
    // loss of focus.
    confirming_ = true;
    QComboBox::focusOutEvent(e);
    confirming_ = false;
    // A list that is not editable has nothing pending, since its choice was written on activation.
    if (isEditable() && link_.isModified() && leftTheBox(e))
        commit(false);
}

// ---------------------------------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    auto *view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setView(view);
    // After the list's own container: this filter sees the list's keys first.
    view->installEventFilter(this);
    setModel(&model_);
    link_.onRead = [this] { showValue(); };
    link_.onEnable = [this](bool on) { setEnabled(on); };
    // The row of the box is used directly as the record number in the list dataset, so model_ must
    // keep the dataset's order. list_ is a QPointer and turns null when its source is destroyed,
    // hence the test on each choice.
    connect(this, &QComboBox::activated, this, [this](int row) {
        if (reading_ || !list_ || !list_->dataset())
            return;
        Dataset *ds = list_->dataset();
        const Field *k = ds->findField(keyField_);
        if (!k)
            return;
        link_.write(ds->valueAt(row, k->index()));
    });
}

// The state is remembered as well as applied, because the link's onEnable callback consults it
// later.
void DBComboBox::setReadOnly(bool on)
{
    readOnly_ = on;
    setEnabled(!on && link_.canModify());
}

// Can be called again to change the list. The columns must be in the model before the shown column
// is looked up, and the final showValue() finds the row for the key the field already holds.
void DBLookupComboBox::setListSource(DataSource *list, const QString &keyField, const QString &listField,
                                     const QString &gridFields)
{
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    QList<ModelColumn> cols;
    QStringList names = gridFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        names << listField;
    // "clave=Clave;nombre" gives two columns: clave with the caption "Clave", and nombre with an
    // empty caption. Blanks around names and captions are trimmed.
    for (const QString &n : names) {
        const int eq = n.indexOf(QLatin1Char('='));
        cols << ModelColumn{(eq < 0 ? n : n.left(eq)).trimmed(), eq < 0 ? QString() : n.mid(eq + 1).trimmed(), {}, true};
    }
    model_.setDataSource(list);
    model_.setColumns(cols);
    // listField may carry a caption too, so only the part before '=' is looked up. If it is not
    // among the columns, the first one is shown.
    setModelColumn(qMax(0, model_.columnOf(listField.section(QLatin1Char('='), 0, 0).trimmed())));
    // Rows that are loaded or reordered later can move the key to another row, so the box searches
    // again after each reset.
    listReset_ = list ? list->rowsReset.subscribe([this] { showValue(); }) : Subscription();
    showValue();
}

void DBLookupComboBox::showPopup()
{
    auto *lista = qobject_cast<QTableView *>(view());
    if (lista) {
        // Each column as wide as its caption and its values, within reason; the list at least
        // as wide as its columns.
        constexpr int kAnchoMaximo = 320;
        // Widths add up from the frame on both sides. Contents 100 wide give a column of 108;
        // contents 400 wide are held at 320. The scroll bar's width is then added, so that it does
        // not cover the last column.
        int total = 2 * lista->frameWidth();
        for (int c = 0; c < model_.columnCount(); ++c) {
            lista->resizeColumnToContents(c);
            lista->setColumnWidth(c, std::min(kAnchoMaximo, lista->columnWidth(c) + 8));
            total += lista->columnWidth(c);
        }
        if (lista->verticalScrollBar())
            total += lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        lista->setMinimumWidth(std::max(width(), total));
    }
    typed_.clear();
    QComboBox::showPopup();
    // Only after the base call does the drop-down have its final geometry to correct. The
    // comparison with window() makes sure that the box's own window is never moved.
    if (QWidget *ventana = view()->window(); ventana && ventana != window()) {
        const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
        QRect r = ventana->geometry();
        if (r.width() > area.width())
            r.setWidth(area.width());
        // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 1919, a list 500
        // wide may start at 1420 at most and ends on 1919. The width was cut first, so the upper
        // bound cannot fall below the lower.
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
        // The height is not cut, so a list taller than the screen would give an upper bound above
        // the top, which std::clamp does not allow. std::max keeps the bounds in order and the top
        // visible.
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1)));
        ventana->setGeometry(r);
    }
}

namespace {

// A key that writes a character (not a command with Ctrl or Alt).
bool escribe(const QKeyEvent *k)
{
    // Enter, Tab and Backspace carry control characters that are not printable, and arrows carry
    // no text, so none of them counts as writing.
    const QString t = k->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

// Goes through every row, since the number of matches matters as much as the first. With "3210",
// "3211" and "321", typing "321" returns row 0, with 3 in starting and row 2 in whole. Case and
// outer blanks of the entries are ignored. When equal entries repeat, whole is the last of them.
int DBLookupComboBox::matching(const QString &typed, int *starting, int *whole) const
{
    int primera = -1;
    *starting = 0;
    *whole = -1;
    for (int r = 0; r < count(); ++r) {
        const QString t = itemText(r).trimmed();
        if (!t.startsWith(typed, Qt::CaseInsensitive))
            continue;
        if (primera < 0)
            primera = r;
        ++*starting;
        if (t.compare(typed, Qt::CaseInsensitive) == 0)
            *whole = r;
    }
    return primera;
}

void DBLookupComboBox::focusInEvent(QFocusEvent *e)
{
    typed_.clear();
    QComboBox::focusInEvent(e);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *e)
{
    // An editable box leaves typing to Qt; the prefix search is for the closed list of fixed
    // entries.
    if (isEditable())
        return QComboBox::keyPressEvent(e);
    if (e->key() == Qt::Key_Backspace) {
        // Only the remembered prefix gets shorter: the chosen entry stays until the next
        // character. With nothing typed, chop() does nothing.
        typed_.chop(1);
        return;
    }
    // A space before anything typed opens the list, as in every list box; the arrows move
    // from what was typed.
    if (!escribe(e) || (typed_.isEmpty() && e->key() == Qt::Key_Space)) {
        switch (e->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        case Qt::Key_Home: case Qt::Key_End:
            typed_.clear();
            break;
        default:
            break;
        }
        return QComboBox::keyPressEvent(e);
    }
    int empiezan = 0;
    int entera = -1;
    // The longer prefix is tried before it is stored. With "321" typed and no entry starting
    // "3215", a 5 beeps and typed_ stays "321", ready for the right key.
    const int primera = matching(typed_ + e->text(), &empiezan, &entera);
    if (primera < 0) {
        QApplication::beep();
        return;
    }
    typed_ += e->text();
    // With the list closed, each accepted key that changes the row writes its key to the field at
    // once. In the open list, typing only moves the highlight.
    take(primera);
}

bool DBLookupComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the open list are handled here; other events go to the base class.
    if (watched != view() || event->type() != QEvent::KeyPress || !view()->isVisible())
        return QComboBox::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        // The highlighted row is read before the list closes, and taken before the focus moves on,
        // so the next control finds the field already written.
        const QModelIndex elegida = view()->currentIndex();
        hidePopup();
        if (elegida.isValid())
            take(elegida.row());
        // Shift+Tab may arrive as Backtab or as Tab with Shift; both go backwards.
        focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
        return true;
    }
    if (k->key() == Qt::Key_Backspace) {
        typed_.chop(1);
        return true;
    }
    if (!escribe(k))
        return QComboBox::eventFilter(watched, event);
    // The key is used up here, so the table's own keyboard search never sees it.
    return typedInList(k->text());
}

// With "32" and "321" in the list, typing "32" only highlights, because two entries start so.
// Typing the 1 leaves a single whole match, which is taken and closes the list.
bool DBLookupComboBox::typedInList(const QString &text)
{
    int empiezan = 0;
    int entera = -1;
    const int primera = matching(typed_ + text, &empiezan, &entera);
    if (primera < 0) {
        // Nothing starts so: the list goes, the box keeps what it had.
        typed_.clear();
        hidePopup();
    } else if (entera >= 0 && empiezan == 1) {
        typed_.clear();
        hidePopup();
        take(entera);
    } else {
        typed_ += text;
        // Moves the highlight of the list alone: the box and the field do not change until an
        // entry is taken.
        view()->setCurrentIndex(model()->index(primera, modelColumn()));
    }
    return true;
}

// Acts as if the user had chosen the row. setCurrentIndex() does not emit activated, and it is the
// handler of that signal in the constructor that writes the key. Taking the row already shown
// writes nothing.
void DBLookupComboBox::take(int row)
{
    if (row == currentIndex())
        return;
    setCurrentIndex(row);
    emit activated(row);
}

// Gives the key held by the field, not that of the row shown. When the list lacks that key the box
// is blank, yet this still returns it.
QVariant DBLookupComboBox::keyValue() const
{
    const Field *f = const_cast<FieldLink &>(link_).field();
    return f ? f->value() : QVariant();
}

// Searches the list from the top and stops at the first record with the field's key. A closed
// list, a null field or an unknown key leaves row at -1, which blanks the box without touching the
// field.
void DBLookupComboBox::showValue()
{
    reading_ = true;
    int row = -1;
    Dataset *ds = list_ ? list_->dataset() : nullptr;
    const Field *f = link_.field();
    if (ds && ds->isActive() && f && !f->isNull()) {
        if (const Field *k = ds->findField(keyField_)) {
            // A char(n) key comes padded with blanks and a varchar one does not; the database
            // compares them without the blanks, and so does the box.
            auto sinBlancos = [](QString s) {
                while (s.endsWith(QLatin1Char(' ')))
                    s.chop(1);
                return s;
            };
            const QVariant want = f->value();
            const QString wantText = sinBlancos(want.toString());
            for (int r = 0; r < ds->recordCount(); ++r) {
                const QVariant v = ds->valueAt(r, k->index());
                // Values are compared as they are, then as text without trailing blanks: "A1  "
                // finds "A1". An empty text is kept out of the second test, so a blank key does
                // not match a record merely because its key is blank or null.
                if (v == want || (!wantText.isEmpty() && sinBlancos(v.toString()) == wantText)) {
                    row = r;
                    break;
                }
            }
        }
    }
    setCurrentIndex(row);
    reading_ = false;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The drop-down of a date box: a calendar that Escape closes.
class DatePopup : public QFrame {
public:
    explicit DatePopup(QWidget *owner) : QFrame(owner, Qt::Popup)
    {
        setFrameShape(QFrame::StyledPanel);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(1, 1, 1, 1);
        calendar = new QCalendarWidget(this);
        calendar->setGridVisible(true);
        // Its month and day names are Spanish, whatever the workstation's language.
        calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
        // Set after the locale, which brings a first day of the week of its own.
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        l->addWidget(calendar);
    }
    QCalendarWidget *calendar;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Hides the calendar without emitting clicked or activated, so the date stays as it was.
        if (e->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QFrame::keyPressEvent(e);
    }
};

QIcon calendarIcon()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(80, 80, 80));
    g.drawRect(1, 2, 13, 12);
    g.fillRect(2, 3, 12, 3, QColor(80, 80, 80));
    // y takes 8, 10 and 12, and x takes 3, 6, 9 and 12: twelve dots for the days under the dark
    // heading.
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            g.drawPoint(x, y);
    return QIcon(p);
}

} // namespace

DBDateEdit::DBDateEdit(QWidget *parent) : QLineEdit(parent)
{
    // Ten characters are exactly dd/MM/yyyy.
    setMaxLength(10);
    // Limits the characters only, not their order: "99/99" can be typed, and whether the text is a
    // date is decided on commit.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\- ]*")), this));
    button_ = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    button_->setToolTip(QStringLiteral("Calendario (F4)"));
    connect(button_, &QAction::triggered, this, &DBDateEdit::showCalendar);
    link_.onRead = [this] { showValue(); };
    link_.onEnable = [this](bool on) {
        setReadOnly(!on);
        button_->setEnabled(on);
    };
    link_.onFlush = [this] { commit(true); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Raised even without a field, because the box also works unbound: date() and the commit
        // on leaving depend on edited_, not on the link. If the field cannot be edited,
        // showValue() lowers it again.
        edited_ = true;
        if (link_.field()) {
            if (link_.edit())
                link_.setModified(true);
            else
                showValue();
        }
    });
}

bool DBDateEdit::parseDate(const QString &text, QDate *date)
{
    return parseTypedDate(text, date);
}

// An edited box answers with what is typed, before any commit, so one just emptied already gives
// no date. A text that cannot be read as a date falls back to the last date taken.
QDate DBDateEdit::date() const
{
    QDate typed;
    if (edited_ && parseDate(text(), &typed))
        return typed;
    return date_;
}

QSize DBDateEdit::minimumSizeHint() const
{
    // The line edit's own hint is 17 x's wide, with its frame, margins and calendar button.
    const QFontMetrics fm(font());
    // Takes the 17 x's out of the hint and puts a whole date in. With a hint of 160, an x of 7 and
    // a date of 60, that is 160 - 119 + 60 + 2 = 103.
    const int ancho = sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17
        + fm.horizontalAdvance(QStringLiteral("00/00/0000")) + 2;
    QSize s = QLineEdit::minimumSizeHint();
    s.setWidth(std::max(s.width(), ancho));
    return s;
}

void DBDateEdit::showValue()
{
    if (link_.isModified())
        return;
    reading_ = true;
    Field *f = link_.field();
    QDate d = f && !f->isNull() ? f->asDate() : QDate();
    // A date that EsFechaCero() recognises is shown as no date at all.
    if (EsFechaCero(d))
        d = QDate();
    // Compared before date_ is overwritten. The signal goes out last, when date(), the text and
    // the flags already agree, and only if the date differs.
    const bool changed = d != date_;
    date_ = d;
    edited_ = false;
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    reading_ = false;
    if (changed)
        emit dateChanged(date_);
}

// Common end of typing, calendar and setDate(): shows the date in full form, then writes it if
// asked. Without a field the date is simply kept in date_, and an invalid one writes an empty
// value.
void DBDateEdit::take(const QDate &d, bool write)
{
    const bool changed = d != date_;
    date_ = d;
    edited_ = false;
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    if (write && !reading_ && link_.field() && link_.edit()) {
        Field *f = link_.field();
        QVariant v;
        // A field holding 03/02/2026 14:30 that is given 05/02/2026 becomes 05/02/2026 14:30. If
        // it was null there is no time to keep, and the plain date is written.
        if (d.isValid())
            v = f->type() == FieldType::DateTime && !f->isNull() ? QVariant(QDateTime(d, f->asDateTime().time()))   // the time of day stays
                                                                 : QVariant(d);
        if (!link_.write(v))
            link_.read();
    }
    link_.setModified(false);
    if (changed)
        emit dateChanged(date_);
}

void DBDateEdit::setDate(const QDate &d)
{
    take(d, true);
}

// An emptied box parses as no date, so it passes and clears the field. A refused text leaves
// edited_ up, so the next exit or Enter tries it again.
bool DBDateEdit::commit(bool beforePost)
{
    QDate d;
    if (!parseDate(text(), &d)) {
        const QString caption = link_.caption(this);
        link_.refuse(this, text(),
                     caption.isEmpty() ? QStringLiteral("'%1' no es una fecha valida").arg(text())
                                       : invalidValueMessage(text(), caption),
                     beforePost);
        return false;
    }
    take(d, true);
    return true;
}

// Built on first use and then kept, so a caller can set up the calendar before it is ever opened.
QCalendarWidget *DBDateEdit::calendarWidget()
{
    if (!popup_) {
        auto *p = new DatePopup(this);
        popup_ = p;
        calendar_ = p->calendar;
        // A click on a day (the highlighted one too) or Enter takes it.
        auto elegir = [this](QDate d) {
            popup_->hide();
            setFocus(Qt::PopupFocusReason);
            // The box can become read-only while the calendar is open; the click then only closes
            // it.
            if (!isReadOnly())
                take(d, true);
        };
        connect(calendar_, &QCalendarWidget::clicked, this, elegir);
        connect(calendar_, &QCalendarWidget::activated, this, elegir);
    }
    return calendar_;
}

void DBDateEdit::showCalendar()
{
    if (isReadOnly())
        return;
    QCalendarWidget *cal = calendarWidget();
    // Uses date(), so a date typed but not yet committed is where the calendar opens.
    const QDate d = date().isValid() ? date() : QDate::currentDate();
    cal->setSelectedDate(d);
    cal->setCurrentPage(d.year(), d.month());
    popup_->adjustSize();
    // Below the box, or above it when the screen ends first; always inside the screen.
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QSize s = popup_->sizeHint();
    // With the area ending at 1039, a box at 980 that is 24 high and a calendar 200 high, the
    // bottom would be 1204, so it opens at 980 - 200 = 780.
    if (at.y() + s.height() > area.bottom())
        at.setY(mapToGlobal(QPoint(0, 0)).y() - s.height());
    at.setX(qBound(area.left(), at.x(), area.right() - s.width()));
    at.setY(qBound(area.top(), at.y(), area.bottom() - s.height()));
    popup_->move(at);
    popup_->show();
    // Arrows and Enter go to the calendar from here on. The pop-up reason keeps leftTheBox() from
    // taking this as leaving.
    cal->setFocus(Qt::PopupFocusReason);
}

void DBDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // The visible calendar is tested as well, so a half-typed date is not refused while the user
    // is picking another.
    if (edited_ && leftTheBox(e) && !(popup_ && popup_->isVisible()))
        commit(false);
}

void DBDateEdit::keyPressEvent(QKeyEvent *e)
{
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (e->key() == Qt::Key_F4 || (alt && e->key() == Qt::Key_Down)) {
        showCalendar();
        return;
    }
    if (e->key() == Qt::Key_Escape && edited_) {
        // Escape gives back the field's value.
        link_.setModified(false);
        edited_ = false;
        // Without a field showValue() would blank the box, so the last date taken is put back
        // instead.
        if (link_.field())
            showValue();
        else
            setText(date_.isValid() ? date_.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && edited_)
        commit(false);
    // Typed over its text (the box is as long as a date may be), a digit or separator takes the
    // place of the character at the cursor; a digit typed on a separator, of the digit after it.
    const QString t = e->text();
    // In "15/11/2026" with the cursor after 15, typing 0 skips the '/' and replaces the first 1 of
    // the month: "15/01/2026". Selected text is left out, because typing replaces it anyway.
    const QString actual = text();
    int pos = cursorPosition();
    if (!isReadOnly() && t.size() == 1 && !hasSelectedText() && pos < actual.size()
        && (t.at(0).isDigit() || QStringLiteral("/.- ").contains(t.at(0)))) {
        if (t.at(0).isDigit())
            while (pos < actual.size() && !actual.at(pos).isDigit())
                ++pos;
        // Selecting the one character lets QLineEdit replace it as ordinary typing, with the
        // validator and textEdited at work. If no digit follows, as in "15/", the cursor goes to
        // the end and the digit is appended.
        if (pos < actual.size())
            setSelection(pos, 1);
        else
            setCursorPosition(pos);
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

void Aplica(QWidget *control, bool aplica)
{
    // A null control is accepted. DBNumericEdit is caught by the DBEdit cast; a control of no
    // listed type, such as a caption, has no link here and is only enabled or disabled.
    if (!control)
        return;
    FieldLink *link = nullptr;
    if (auto *e = qobject_cast<DBEdit *>(control))
        link = &e->link();
    else if (auto *c = qobject_cast<DBComboBox *>(control))
        link = &c->link();
    else if (auto *l = qobject_cast<DBLookupComboBox *>(control))
        link = &l->link();
    else if (auto *d = qobject_cast<DBDateEdit *>(control))
        link = &d->link();
    else if (auto *k = qobject_cast<DBCheckBox *>(control))
        link = &k->link();
    else if (auto *m = qobject_cast<DBMemo *>(control))
        link = &m->link();
    if (link)
        link->setApplies(aplica);
    // The lists enable themselves by their field; the boxes that only turn read-only, a caption
    // or a button are disabled here.
    if (!qobject_cast<DBComboBox *>(control) && !qobject_cast<DBLookupComboBox *>(control)
        && !qobject_cast<DBCheckBox *>(control))
        control->setEnabled(aplica);
}

// ---------------------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    link_.onRead = [this] {
        reading_ = true;
        Field *f = link_.field();
        bool on = false;
        // A null field shows unchecked, and so does any value other than the checked one. The text
        // comparison ignores case, so "si" matches "SI".
        if (f && !f->isNull()) {
            if (f->type() == FieldType::Boolean)
                on = f->asBoolean();
            else
                on = f->asString().compare(checked_.toString(), Qt::CaseInsensitive) == 0;
        }
        setChecked(on);
        reading_ = false;
    };
    link_.onEnable = [this](bool on) { setEnabled(on); };
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        if (reading_)
            return;
        Field *f = link_.field();
        if (!f)
            return;
        const QVariant v = f->type() == FieldType::Boolean ? QVariant(on) : (on ? checked_ : unchecked_);
        // Qt has already changed the tick when clicked arrives, so a refused write reads the field
        // again to put it back.
        if (!link_.write(v))
            link_.read();
    });
}

void DBCheckBox::setValues(const QVariant &checked, const QVariant &unchecked)
{
    checked_ = checked;
    unchecked_ = unchecked;
    // The same stored value can mean another state under the new values, so the tick is worked out
    // again.
    link_.read();
}

// ---------------------------------------------------------------------------------------------

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    link_.onRead = [this] {
        const Field *f = link_.field();
        setText(f ? f->displayText() : QString());
    };
}

void DBText::setDataSource(DataSource *source)
{
    link_.setDataSource(source);
    // The field that changed is ignored on purpose: a change in another one can alter a calculated
    // text. A null source leaves an empty subscription.
    cambios_ = source ? source->dataChanged.subscribe([this](Field *) { link_.read(); }) : Subscription();
}

// ---------------------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // A memo with typed text pending is not repainted. textChanged, unlike a line edit's
    // textEdited, also fires for setPlainText(), so without reading_ each repaint would put the
    // dataset into edit mode.
    link_.onRead = [this] {
        if (link_.isModified())
            return;
        reading_ = true;
        Field *f = link_.field();
        setPlainText(f ? f->asString() : QString());
        reading_ = false;
    };
    link_.onEnable = [this](bool on) { setReadOnly(!on); };
    // No parse check as in the line boxes: the text is handed to the link as it stands.
    link_.onFlush = [this] { link_.write(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (reading_)
            return;
        if (link_.edit())
            link_.setModified(true);
    });
}

// Writes on any loss of focus, even to a pop-up or another window, where the line boxes would
// wait.
void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (link_.isModified())
        link_.write(toPlainText());
}

} // namespace wexa
