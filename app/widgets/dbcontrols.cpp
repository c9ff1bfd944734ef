#include "app/widgets/dbcontrols.h"

#include "app/widgets/messages.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace wexa {

// ---------------------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    link_.onRead = [this] { showValue(); };
    link_.onEnable = [this](bool on) { setReadOnly(!on); };
    link_.onFlush = [this] { commit(); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (link_.edit())
            link_.setModified(true);
        else
            showValue();
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (link_.isModified())
            commit();
    });
}

void DBEdit::commit()
{
    if (!link_.writeText(text()))
        return;   // the error was shown; the text stays for the user to mend
    showValue();
}

void DBEdit::showValue()
{
    Field *f = link_.field();
    if (!f) {
        setText({});
        return;
    }
    if (f->type() == FieldType::String || f->type() == FieldType::FixedChar)
        setMaxLength(f->size() > 0 ? f->size() : 32767);
    if (link_.isModified())
        return;
    QString text = hasFocus() && !alwaysDisplay_ ? f->editText() : f->displayText();
    // A char(n) column comes padded with blanks, which the user never typed.
    if (f->type() == FieldType::FixedChar)
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    setText(text);
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (!link_.isModified())
        showValue();
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (!link_.isModified())
        showValue();
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    // Escape gives back the field's value.
    if (e->key() == Qt::Key_Escape && link_.isModified()) {
        link_.setModified(false);
        showValue();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

DBNumericEdit::DBNumericEdit(QWidget *parent) : DBEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    link_.onRead = [this] {
        reading_ = true;
        Field *f = link_.field();
        QString text = f ? f->asString() : QString();
        // A char(n) column comes padded with blanks, which its entries do not carry.
        if (f && f->type() == FieldType::FixedChar)
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
        const int i = findText(text, Qt::MatchFixedString);
        if (isEditable())
            setEditText(text);
        else
            setCurrentIndex(i);
        reading_ = false;
    };
    link_.onEnable = [this](bool on) { setEnabled(on && !readOnly_); };
    link_.onFlush = [this] { link_.write(currentText()); };
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (!reading_)
            link_.write(itemText(i));
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!reading_ && isEditable() && link_.edit())
            link_.setModified(true);
    });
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
    setModel(&model_);
    link_.onRead = [this] { showValue(); };
    link_.onEnable = [this](bool on) { setEnabled(on); };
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

void DBComboBox::setReadOnly(bool on)
{
    readOnly_ = on;
    setEnabled(!on && link_.canModify());
}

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
    for (const QString &n : names)
        cols << ModelColumn{n.trimmed(), {}, {}, true};
    model_.setDataSource(list);
    model_.setColumns(cols);
    setModelColumn(qMax(0, model_.columnOf(listField)));
    listReset_ = list ? list->rowsReset.subscribe([this] { showValue(); }) : Subscription();
    showValue();
}

QVariant DBLookupComboBox::keyValue() const
{
    const Field *f = const_cast<FieldLink &>(link_).field();
    return f ? f->value() : QVariant();
}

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

DBDateEdit::DBDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The lowest date stands for "no date" and shows as a blank.
    setMinimumDate(QDate(1752, 9, 14));
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
    link_.onRead = [this] {
        reading_ = true;
        Field *f = link_.field();
        setDate(f && !f->isNull() ? f->asDate() : minimumDate());
        reading_ = false;
    };
    link_.onEnable = [this](bool on) { setReadOnly(!on); };
    link_.onFlush = [this] {
        Field *f = link_.field();
        if (isNull())
            link_.write(QVariant());
        else if (f && f->type() == FieldType::DateTime && !f->isNull())
            link_.write(QDateTime(date(), f->asDateTime().time()));   // the time of day stays
        else
            link_.write(date());
    };
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (reading_)
            return;
        if (link_.edit()) {
            link_.setModified(true);
            if (!hasFocus() || calendarWidget()->isVisible())
                link_.onFlush();
        }
    });
    connect(this, &QDateEdit::editingFinished, this, [this] {
        if (link_.isModified())
            link_.onFlush();
    });
}

void DBDateEdit::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && !isReadOnly()
        && (lineEdit()->selectedText() == lineEdit()->text() || isNull())) {
        clearDate();
        return;
    }
    QDateEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    link_.onRead = [this] {
        reading_ = true;
        Field *f = link_.field();
        bool on = false;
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
        if (!link_.write(v))
            link_.read();
    });
}

void DBCheckBox::setValues(const QVariant &checked, const QVariant &unchecked)
{
    checked_ = checked;
    unchecked_ = unchecked;
    link_.read();
}

// ---------------------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    link_.onRead = [this] {
        if (link_.isModified())
            return;
        reading_ = true;
        Field *f = link_.field();
        setPlainText(f ? f->asString() : QString());
        reading_ = false;
    };
    link_.onEnable = [this](bool on) { setReadOnly(!on); };
    link_.onFlush = [this] { link_.write(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (reading_)
            return;
        if (link_.edit())
            link_.setModified(true);
    });
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (link_.isModified())
        link_.write(toPlainText());
}

} // namespace wexa
