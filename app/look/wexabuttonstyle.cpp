#include "app/look/wexabuttonstyle.h"

#include "app/look/wexazoom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace {

const QString kMarca = QStringLiteral("/* wexa: botones */");

} // namespace

QString HojaEstiloBotones()
{
    // The border keeps the face colour, so the focus frame does not shift the caption; the focus
    // and default rules come last and are more specific, so a focused or default button always
    // shows the 2-pixel frame around the light face. A button too narrow for the padding (the
    // "=" and "..." beside value boxes) is marked by the text fitting and drops it.
    return kMarca + QStringLiteral(R"(
QPushButton {
    background-color: #D3E1EE; color: #102A43;
    border: 2px solid #D3E1EE; border-radius: 0px;
    padding: 3px 12px;
}
QPushButton:hover { background-color: #DEEAF4; border-color: #DEEAF4; }
QPushButton:pressed, QPushButton:checked { background-color: #B7C9DA; border-color: #B7C9DA; }
QPushButton:disabled { background-color: #E8EDF1; border-color: #E8EDF1; color: #818A93; }
QPushButton:focus:enabled, QPushButton:default:enabled { background-color: #DEEAF4; border-color: #0078D4; }
QPushButton[wexaEstrecho="true"] { padding: 0px 1px; }
)");
}

void AplicarEstiloAplicacion()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->styleSheet().contains(kMarca))
        return;
    app->setStyleSheet(app->styleSheet() + QLatin1Char('\n') + HojaEstiloBotones());
}

void AplicarEstiloBoton(QAbstractButton *boton)
{
    if (boton && !boton->styleSheet().contains(kMarca))
        boton->setStyleSheet(boton->styleSheet() + QLatin1Char('\n') + HojaEstiloBotones());
}

QWidget *FormularioDe(QObject *control)
{
    auto *w = qobject_cast<QWidget *>(control);
    const TControlZoom *zoom = ControlZoom();
    const QWidget *area = zoom ? zoom->FArea.data() : nullptr;
    for (; w; w = w->parentWidget())
        if (w->isWindow() || (area && w->parentWidget() == area))
            return w;
    return nullptr;
}

void CerrarFormularioDe(QObject *control)
{
    if (QWidget *form = FormularioDe(control))
        form->close();
}
