#pragma once

// The configuration header of every screen that the schema catalogue lists: a strip in #005B96
// with the screen's caption and a gear button on the right. An administrator who presses the
// gear opens the review-and-update window restricted to that screen, which reviews the screen's
// objects and adds its missing columns. The form presentation attaches it to every form it shows.

#include <QObject>
#include <QPointer>

class QLabel;
class QTimer;
class QToolButton;
class QWidget;

class TWexaConfiguracionPantalla : public QObject {
    Q_OBJECT
public:
    TWexaConfiguracionPantalla(QWidget *form, QString unidad);

    QWidget *FCabecera = nullptr;
    QToolButton *FBoton = nullptr;
    bool FOcupado = false;

    // Button state and places follow the sign-in and the header's size.
    void Actualizar();
    void Pulsado();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void ConstruirCabecera();

    QPointer<QWidget> FActual;
    QString FUnidad;
    int FAlto = 32;
    QTimer *FReloj = nullptr;
};

// Gives the form its header when the catalogue lists its class; does nothing otherwise, for the
// main window, for the review window itself, for report layouts and for a form that has one.
void AdjuntarConfiguracionPantalla(QWidget *form);
// Throws "Guarde o cancele la captura pendiente antes de configurar la pantalla." when a dataset
// of the form is being edited or inserted.
void VerificarCapturaPendiente(QObject *componente);
