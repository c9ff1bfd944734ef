#pragma once

// Text fitting and font normalisation. Screens are laid out with Qt layouts, which already fit
// their texts through size hints; what this unit adds is for what a layout does not govern:
// controls placed at fixed positions, and fixed sizes that would cut a caption. AjustarTextos
// runs when a form is presented, after each zoom change, and again once the events are handled
// after the form is shown, a tab page is switched or a text changes; a layout fingerprint kept on the form makes runs over an
// unchanged form cost one pass without text measurement.

#include <QList>
#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

// The fingerprint holder a form carries under the name "WexaEstadoTextos".
class TEstadoTextos : public QObject {
    Q_OBJECT
public:
    explicit TEstadoTextos(QWidget *form);

    // The layout fingerprint after the last fitting; 0 at creation.
    quint64 Firma = 0;

    // Watches the form's showing, its tab widgets and its containers without layout, so that a
    // changed page or a changed text is fitted again once the events are handled.
    void Vigilar();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Programar();

    QPointer<QWidget> form_;
    bool pendiente_ = false;
};

// The whole fitting of a form; nothing for no form or while a fitting is in progress.
void AjustarTextos(QWidget *form);
// Its steps.
void NormalizarFuentes(QWidget *form);
quint32 HuellaDiseno(QWidget *form);
void DesplazarControles(QLabel *etiqueta, QWidget *control, int separacion);

// The designed controls of a form, parents before children: the descent stops at composite
// widgets (views, editors, buttons, bars), whose inner parts are theirs to place.
QList<QWidget *> ControlesDeFormulario(QWidget *form);
// Whether something else places the widget: a layout of its parent, a stacked or tabbed
// container, a splitter, a scroll area, a main window. Such a widget counts as aligned.
bool EsGestionado(const QWidget *w);
// A part of a print layout (its name, or a parent's, starts with QR, QUICKREP, PAGEHEADERBAND or
// PAGEFOOTERBAND): never touched.
bool EsParteImpresion(const QWidget *w);
