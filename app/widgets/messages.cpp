#include "app/widgets/messages.h"

#include "app/data/dataset.h"
#include "app/data/error.h"

#include <QDebug>

namespace wexa {

namespace {

ConfirmHandler &confirmHandler()
{
    static ConfirmHandler h;
    return h;
}

ErrorHandler &errorHandler()
{
    static ErrorHandler h;
    return h;
}

} // namespace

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
