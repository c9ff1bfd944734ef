#pragma once

#include <QString>

class QWidget;

#include <functional>

namespace wexa {

// The texts data-aware widgets put to the user go through these hooks, which the
// application points at its own message dialogs. Unset, a question is answered No
// (nothing is deleted unasked) and an error is only logged.
using ConfirmHandler = std::function<bool(const QString &text)>;
using ErrorHandler = std::function<void(const QString &text)>;

void setConfirmHandler(ConfirmHandler handler);
void setErrorHandler(ErrorHandler handler);
bool confirmMessage(const QString &text);
void showErrorMessage(const QString &text);

// The message of a typed text that is no value of the field the user knows by `caption`.
QString invalidValueMessage(const QString &text, const QString &caption);

// What names a control on its window: the text of the label whose buddy it is or that stands
// before it in its layout, without its accelerator and its closing colon; empty when none.
QString controlCaption(const QWidget *control);

// Runs what a user's action started: a wexa::Error reaches the user through the error hook,
// an Abort ends the action silently. Answers whether the action went through.
bool runGuarded(const std::function<void()> &action);

} // namespace wexa
