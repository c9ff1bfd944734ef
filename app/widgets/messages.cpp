/*
 * Passes questions and errors from the widgets to handlers set by the application, runs user
 * actions so that their errors end up there, and finds the caption by which a message names a
 * control. The caption comes from a buddy label if there is one, otherwise from the label placed
 * before the control in its layout.
 */
#include "app/widgets/messages.h"

#include "app/data/dataset.h"
#include "app/data/error.h"

#include <QBoxLayout>
#include <QRegularExpression>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace wexa {

namespace {

ConfirmHandler &confirmHandler()
{
    // A local static is built on first use, so a handler can be set at any point of start-up.
    static ConfirmHandler h;
    return h;
}

ErrorHandler &errorHandler()
{
    static ErrorHandler h;
    return h;
}

// Finds the layout that holds the control and returns the label beside it. In a grid, a control at
// row 2, column 3 is named by the label at row 2, column 2. If the neighbour is not a label the
// answer is null.
QLabel *labelBefore(QLayout *layout, const QWidget *control)
{
    if (!layout)
        return nullptr;
    const int i = layout->indexOf(const_cast<QWidget *>(control));
    if (i >= 0) {
        if (auto *form = qobject_cast<QFormLayout *>(layout))
            return qobject_cast<QLabel *>(form->labelForField(const_cast<QWidget *>(control)));
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, col = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            QLayoutItem *before = col > 0 ? grid->itemAtPosition(row, col - 1) : nullptr;
            return before ? qobject_cast<QLabel *>(before->widget()) : nullptr;
        }
        if (qobject_cast<QBoxLayout *>(layout) && i > 0)
            return qobject_cast<QLabel *>(layout->itemAt(i - 1)->widget());
        return nullptr;
    }
    // indexOf() sees only a layout's own items, so nested layouts are searched one by one until a
    // label turns up.
    for (int k = 0; k < layout->count(); ++k)
        if (QLayout *inner = layout->itemAt(k)->layout())
            if (QLabel *l = labelBefore(inner, control))
                return l;
    return nullptr;
}

} // namespace

QString invalidValueMessage(const QString &text, const QString &caption)
{
    // Both values are filled in by one arg() call, so a "%2" typed by the user is not taken for
    // the caption's place.
    return QStringLiteral("'%1' no es un valor valido para el campo %2").arg(text, caption);
}

QString controlCaption(const QWidget *control)
{
    if (!control)
        return {};
    QLabel *label = nullptr;
    // A buddy is an explicit link and wins over position, wherever in the window the label stands.
    if (QWidget *w = control->window())
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy() == control) {
                label = l;
                break;
            }
    if (!label && control->parentWidget())
        label = labelBefore(control->parentWidget()->layout(), control);
    if (!label)
        return {};
    QString t = label->text();
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    t = t.trimmed();
    // Trims after each colon, so "Fecha : :" ends as "Fecha".
    while (t.endsWith(QLatin1Char(':')))
        t = t.chopped(1).trimmed();
    return t;
}

void setConfirmHandler(ConfirmHandler handler)
{
    confirmHandler() = std::move(handler);
}

void setErrorHandler(ErrorHandler handler)
{
    errorHandler() = std::move(handler);
}

bool confirmMessage(const QString &text)
{
    if (confirmHandler())
        return confirmHandler()(text);
    qWarning().noquote() << "sin dialogo de confirmacion:" << text;
    return false;
}

void showErrorMessage(const QString &text)
{
    if (errorHandler())
        errorHandler()(text);
    else
        qWarning().noquote() << text;
}

bool runGuarded(const std::function<void()> &action)
{
    // Exceptions other than these two types pass on to the caller.
    try {
        action();
        return true;
    } catch (const Abort &) {
        return false;
    } catch (const Error &e) {
        showErrorMessage(e.mensaje());
        return false;
    }
}

} // namespace wexa
