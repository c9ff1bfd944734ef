#pragma once

#include "app/data/datasetmodel.h"
#include "app/widgets/fieldlink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class QCalendarWidget;
class QFrame;

namespace wexa {

// A one-line editor of a field: shows its display text, edits its edit text.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *source) { link_.setDataSource(source); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    FieldLink &link() { return link_; }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    virtual void showValue();
    FieldLink link_;
    bool alwaysDisplay_ = false;

private:
    // Writes the typed text; a text that is no value of the field is refused and stays.
    bool commit(bool beforePost);
};

// A number editor: right-aligned, the display format while not focused.
class DBNumericEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBNumericEdit(QWidget *parent = nullptr);
};

// A list of texts to choose from (or type, when editable), written as text.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *source) { link_.setDataSource(source); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    FieldLink &link() { return link_; }
    // Shows the value and never takes a choice, whatever the state of the dataset.
    void setReadOnly(bool on);

protected:
    // A typed text reaches the field when the box is left, before anything reads it.
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool commit(bool beforePost);
    FieldLink link_;
    bool reading_ = false;
    bool readOnly_ = false;
    bool confirming_ = false;
};

// Picks a record of a list dataset through a grid drop-down and writes its key field into the
// field; shows the list field of the record whose key the field holds.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *source) { link_.setDataSource(source); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    // The list: its key field, the field shown in the box, and the columns of the drop-down
    // (names separated by ';', each with its caption after '=' ("tipo_operacion=Tipo de
    // operacion"); the list field alone when empty).
    void setListSource(DataSource *list, const QString &keyField, const QString &listField,
                       const QString &gridFields = {});
    FieldLink &link() { return link_; }
    QVariant keyValue() const;
    // The list shows its values whole, and stays inside the screen.
    void showPopup() override;

protected:
    // What is typed, however slowly, picks the first entry that starts with all of it (typed since
    // the box took the focus); a key that would make it start no entry is refused, so that a
    // slow "3210" never ends on another entry. In the open list: an entry typed whole that no
    // other continues is taken and the list closes, so that the next click reaches what it aims
    // at; a text that starts no entry closes the list and changes nothing; Tab and Shift+Tab
    // take the entry shown chosen, close the list and go on to the next or previous control.
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Subscription listReset_;
    void showValue();
    void take(int row);
    bool typedInList(const QString &text);
    // The first entry that starts with `typed` (-1 when none), how many do, and the one that is
    // `typed` whole (-1 when none).
    int matching(const QString &typed, int *starting, int *whole) const;
    FieldLink link_;
    QPointer<DataSource> list_;
    DatasetModel model_;
    QString keyField_, listField_;
    bool reading_ = false;
    QString typed_;
};

// A date editor that also holds no date: an empty field shows blank. It takes a typed date
// with or without separators ("15/11/2026", "1-6-2026", "15112026", "150626") when it is left
// or Enter is pressed, refuses an impossible one with a message (the text stays to be
// mended), and shows dd/MM/yyyy. Its button (or F4, Alt+Down) opens a calendar on its date,
// on today when empty; the day clicked is the date.
class DBDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *source) { link_.setDataSource(source); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    FieldLink &link() { return link_; }

    // The date shown (a typed one as soon as it is a date); invalid when empty.
    QDate date() const;
    bool isNull() const { return !date().isValid(); }
    // Shows the date (an invalid one empties the box) and writes it into the field.
    void setDate(const QDate &date);
    void clearDate() { setDate(QDate()); }
    // The calendar of the drop-down.
    QCalendarWidget *calendarWidget();
    void showCalendar();

    // Reads a typed date; answers false for a text that is no date (empty is no date, true).
    static bool parseDate(const QString &text, QDate *date);

    // However narrow its layout makes it, the box shows a whole date beside its calendar button.
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showValue();
    bool commit(bool beforePost);
    void take(const QDate &date, bool write);
    FieldLink link_;
    QDate date_;
    bool reading_ = false;
    bool edited_ = false;
    QAction *button_ = nullptr;
    QFrame *popup_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
};

// Whether the control of a field (or its caption, its button) applies to the record as it is:
// one that does not stays where it is, shown disabled and unchangeable.
void Aplica(QWidget *control, bool aplica);

// A check box over a Boolean field, or over a text or number field with the values for
// checked and unchecked (for instance "SI" and "NO").
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *source) { link_.setDataSource(source); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    void setValues(const QVariant &checked, const QVariant &unchecked);
    FieldLink &link() { return link_; }

private:
    FieldLink link_;
    QVariant checked_ = true, unchecked_ = false;
    bool reading_ = false;
};

// A field's display text as a label, never edited; shown again whenever the record changes, so
// that a calculated field follows the fields it is made of.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &name) { link_.setFieldName(name); }
    FieldLink &link() { return link_; }

private:
    FieldLink link_;
    Subscription cambios_;
};

// A memo (text of many lines), written when the editor loses focus or before a post.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setDataSource(DataSource *source) { link_.setDataSource(source); }
    void setDataField(const QString &name) { link_.setFieldName(name); }
    FieldLink &link() { return link_; }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    FieldLink link_;
    bool reading_ = false;
};

} // namespace wexa
