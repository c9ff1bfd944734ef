/*
 * Builds a row of flat tool buttons for the dataset behind a data source and enables them
 * according to what that dataset allows at the moment. A press goes through click(), which runs a
 * replacement action or the dataset's own method inside runGuarded() and then recomputes the
 * buttons. Changes made elsewhere arrive through the subscriptions in links_, which lead to
 * updateButtons(). Both methods look the dataset up anew when called, so it can be replaced behind
 * the same source without rewiring the buttons.
 */
#include "app/widgets/dbnavigator.h"

#include "app/widgets/messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QRegularExpression>

namespace wexa {

QString TextoConTecla(const QAction *accion)
{
    QString texto = accion->text();
    // Drops the accelerator mark but keeps one ampersand of a doubled pair: "&Agregar" gives
    // "Agregar" and "A && B" gives "A & B".
    texto.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    texto = texto.trimmed();
    if (accion->shortcut().isEmpty())
        return texto;
    // The key caps of a Spanish keyboard.
    QStringList partes = accion->shortcut().toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    // Portable text names keys in English whatever the system language, so Shift+Del becomes
    // Mayús+Supr here. Parts not listed pass through unchanged.
    for (QString &p : partes) {
        if (p == QLatin1String("Ins"))
            p = QStringLiteral("Insert");
        else if (p == QLatin1String("Del"))
            p = QStringLiteral("Supr");
        else if (p == QLatin1String("Shift"))
            p = QStringLiteral("Mayús");
    }
    return texto + QStringLiteral(" (") + partes.join(QLatin1Char('+')) + QLatin1Char(')');
}

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const struct {
        Button b;
        const char *glyph;
        const char *hint;
    } defs[] = {
        {First, "|\u25C0", "Primer registro"},  {Prior, "\u25C0", "Registro anterior"},
        {Next, "\u25B6", "Siguiente registro"}, {Last, "\u25B6|", "Ultimo registro"},
        {Insert, "+", "Insertar registro"},     {Delete, "\u2212", "Borrar registro"},
        {Edit, "\u270E", "Editar registro"},    {Post, "\u2714", "Guardar cambios"},
        {Cancel, "\u2716", "Cancelar cambios"}, {Refresh, "\u27F3", "Actualizar datos"},
    };
    for (const auto &d : defs) {
        auto *btn = new QToolButton(this);
        btn->setText(QString::fromUtf8(d.glyph));
        btn->setToolTip(QString::fromUtf8(d.hint));
        btn->setAutoRaise(true);
        // Without focus on the buttons, a press leaves the keyboard in the control the user was
        // typing in.
        btn->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(btn);
        buttons_.insert(d.b, btn);
        const Button b = d.b;
        connect(btn, &QToolButton::clicked, this, [this, b] { click(b); });
    }
    layout->addStretch();
    // With no source yet, this leaves the whole row disabled.
    updateButtons();
}

void DBNavigator::setDataSource(DataSource *source)
{
    // Emptied before source_ changes, so that links_ holds only subscriptions to the current
    // source.
    links_.clear();
    source_ = source;
    if (source) {
        // Besides the edit state, the position and the number of rows matter: removing the only
        // row, for instance, must turn Delete off.
        links_.push_back(source->stateChanged.subscribe([this](DatasetState) { updateButtons(); }));
        links_.push_back(source->activeChanged.subscribe([this](bool) { updateButtons(); }));
        links_.push_back(source->currentChanged.subscribe([this](int) { updateButtons(); }));
        links_.push_back(source->rowsReset.subscribe([this] { updateButtons(); }));
        links_.push_back(source->datasetReplaced.subscribe([this] { updateButtons(); }));
        links_.push_back(source->rowRemoved.subscribe([this](int) { updateButtons(); }));
        links_.push_back(source->rowInserted.subscribe([this](int) { updateButtons(); }));
    }
    updateButtons();
}

void DBNavigator::nameCommand(Button b, const QAction *command)
{
    if (QToolButton *btn = buttons_.value(b))
        btn->setToolTip(TextoConTecla(command));
}

void DBNavigator::setButtonVisible(Button b, bool visible)
{
    if (QToolButton *btn = buttons_.value(b))
        btn->setVisible(visible);
}

void DBNavigator::click(Button b)
{
    Dataset *ds = source_ ? source_->dataset() : nullptr;
    QToolButton *btn = buttons_.value(b);
    if (!ds || !btn || !btn->isEnabled())
        return;
    // Asked before the action is chosen, so a replacement set with setAction() is confirmed too. A
    // No returns before clicked is emitted.
    if (b == Delete && !question_.isEmpty() && !confirmMessage(question_))
        return;
    const bool done = runGuarded([&] {
        // An empty function counts as no replacement, and the dataset's own method runs.
        if (const auto a = actions_.constFind(b); a != actions_.cend() && *a) {
            (*a)();
            return;
        }
        switch (b) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert: ds->insert(); break;
        case Delete: ds->remove(); break;
        case Edit: ds->edit(); break;
        case Post: ds->post(); break;
        case Cancel: ds->cancel(); break;
        case Refresh: ds->refresh(); break;
        }
    });
    // Done after a failure as well, since the action may have changed the dataset before it threw.
    updateButtons();
    if (done)
        emit clicked(b);
}

void DBNavigator::updateButtons()
{
    // The other flags build on active, which keeps a null or closed dataset from being queried.
    Dataset *ds = source_ ? source_->dataset() : nullptr;
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    const bool browse = active && !editing;
    const bool modifiable = active && ds->canModify();
    const bool bidirectional = active && !ds->isForwardOnly();
    const bool empty = !active || ds->isEmpty();
    const bool atFirst = active && (ds->recNo() <= 0);
    // The last row is known only when fetching has finished: with 10 records, recNo 9 is the last,
    // but while more may come Next stays enabled.
    const bool atLast = active && ds->isAllFetched() && ds->recNo() >= ds->recordCount() - 1;
    // Delete does not depend on editing, while Insert and Edit need browsing and Post and Cancel
    // need editing. For Refresh, bidirectional comes first because it is false when ds is null.
    auto set = [this](Button b, bool on) {
        if (QToolButton *btn = buttons_.value(b))
            btn->setEnabled(on);
    };
    set(First, bidirectional && !atFirst);
    set(Prior, bidirectional && !atFirst);
    set(Next, active && !atLast && !empty);
    set(Last, bidirectional && !atLast && !empty);
    set(Insert, modifiable && !editing);
    set(Delete, modifiable && !empty);
    set(Edit, modifiable && browse && !empty);
    set(Post, editing);
    set(Cancel, editing);
    set(Refresh, bidirectional && !editing && !ds->sql().isEmpty());
}

} // namespace wexa
