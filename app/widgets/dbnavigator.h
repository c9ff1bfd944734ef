#pragma once

#include "app/data/datasource.h"

#include <QHash>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QAction;

namespace wexa {

// The record navigator: first, prior, next, last, insert, delete (after its confirmation),
// edit, post, cancel and refresh of the dataset behind a data source. Errors reach the user
// through the error hook; a refused post (Abort) ends silently.
// The text of a command with its key, as a hint names it: "Agregar (Insert)".
QString TextoConTecla(const QAction *accion);

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)

    explicit DBNavigator(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    void setButtonVisible(Button b, bool visible);
    QToolButton *button(Button b) const { return buttons_.value(b); }

    // The question asked before a delete; empty: no question.
    void setDeleteQuestion(const QString &text) { question_ = text; }
    const QString &deleteQuestion() const { return question_; }

    // Acts as the button would (when it is enabled).
    void click(Button b);
    // What the button does in place of its own action (a screen's dialog on a new record...).
    void setAction(Button b, std::function<void()> action) { actions_[b] = std::move(action); }
    // The button stands for a command that also has a key: its hint names both.
    void nameCommand(Button b, const QAction *command);

signals:
    // After the button's action went through.
    void clicked(wexa::DBNavigator::Button button);

private:
    void updateButtons();
    QPointer<DataSource> source_;
    QHash<int, QToolButton *> buttons_;
    QString question_ = QStringLiteral("Desea Borrar el registro ?");
    QHash<int, std::function<void()>> actions_;
    std::vector<Subscription> links_;
};

} // namespace wexa
