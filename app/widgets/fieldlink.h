#pragma once

#include "app/data/datasource.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace wexa {

// What a data-aware control shares: the field it shows, reading it when the record or the
// field changes, and writing into it (putting the dataset into edit first) when the user
// changes the control. Pending text is written when the dataset asks before a post.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return fieldName_; }
    Field *field() const;
    Dataset *dataset() const { return source_ ? source_->dataset() : nullptr; }

    // Whether the user may change the value now (dataset open, modifiable, field writable, and
    // the field applying to the record as it is).
    bool canModify() const;
    // A rule of the screen (a declaration key, say) says whether the field applies; one that
    // does not stays in its place but cannot be changed.
    void setApplies(bool applies);
    bool applies() const { return applies_; }
    // Puts the dataset into edit when it is browsing; answers whether it is editing.
    bool edit();
    // Writes a value into the field (after edit()); errors reach the user, answer false.
    bool write(const QVariant &value);
    bool writeText(const QString &text);

    // The control's part.
    std::function<void()> onRead;          // show field()'s value
    std::function<void()> onFlush;         // write what the user typed but did not confirm
    std::function<void(bool)> onEnable;    // the value may or may not be changed now
    void setModified(bool m) { modified_ = m; }
    bool isModified() const { return modified_; }

    void read();

    // The text the user typed into `control` could not be taken; `message` says why. It is said
    // once for one entry: not again when the user leaves the box again with the same text, nor
    // twice in one action; when a mouse press took the focus away, only after that click, and
    // not at all when the click closed the window or cancelled the edit ("Cancelar" always
    // cancels). Before a post (`beforePost`) the post is abandoned: throws Abort.
    void refuse(QWidget *control, const QString &text, const QString &message, bool beforePost);
    // What the user sees naming the control: its label, else the field's caption.
    QString caption(const QWidget *control) const;

private:
    void tell(const QString &text, const QString &message);
    QString told_;      // said in this action
    QString leftWith_;  // said when the user left the box with it
    QString pending_;   // to say after the click that took the focus
    void updateState();
    QPointer<DataSource> source_;
    QString fieldName_;
    bool modified_ = false;
    bool writing_ = false;
    bool applies_ = true;
    std::vector<Subscription> links_;
};

} // namespace wexa
