#pragma once

// Zoom of the content between 75 % and 200 %: the one controller builds the zoom bar of the main
// window's footer and brings docked screens and dialog-border windows to the chosen percentage.
// Each form keeps its geometry at 100 % (TEstadoZoom), so zooming back and forth never
// accumulates rounding.

#include <QFont>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
class QLayout;
class QSlider;
class QStatusBar;
class QToolButton;

constexpr int kZoomMinimo = 75;
constexpr int kZoomMaximo = 200;

// The next percentage one step (10) up (sentido > 0) or down, within 75..200: 75 -> 80 -> 90,
// 100 -> 110, 85 -> 80.
int PasoZoom(int actual, int sentido);

// Geometry of one control at 100 %.
struct TBaseControleZoom {
    QString Nome;
    QPointer<QWidget> Controle;
    QPointer<QWidget> Pai;
    QRect Limites;
    QFont Fuente;
    bool FontePropria = false;
    bool Gestionado = false;
    QSize Minimo;
    QSize Maximo;
};

// Per-form zoom state, placed on the form as "WexaEstadoZoom".
class TEstadoZoom : public QObject {
    Q_OBJECT
public:
    explicit TEstadoZoom(QWidget *form);

    int Porcentaje = 100;
    int BasePPI = 0; // 0: no base stored yet
    QFont FuenteBase;
    int AnchoClienteBase = 0;
    int AltoClienteBase = 0;
    QSize MinimoBase, MaximoBase;
    QList<TBaseControleZoom> Base;

    void GuardarBase(QWidget *form);
    // Brings the form back to its base scaled to the percentage (100: the designed geometry).
    void RestaurarBase(QWidget *form, int porcentaje = 100);

private:
    struct BaseLayout {
        QPointer<QLayout> layout;
        QMargins margenes;
        int espaciado = -1, horizontal = -1, vertical = -1;
    };
    QList<BaseLayout> layouts_;
};

// The footer's bar: a minus button, a slider with 100 % in its middle, a plus button.
class TBarraZoom : public QWidget {
    Q_OBJECT
public:
    explicit TBarraZoom(QWidget *parent = nullptr);
    int valor() const;
    // Sets the position without reporting it as a user's move.
    void setValor(int porcentaje);
    QSlider *deslizador() const { return slider_; }
    QToolButton *botonMenos() const { return menos_; }
    QToolButton *botonMas() const { return mas_; }
    void Paso(int sentido);

    static int PosicionDe(int porcentaje);
    static int PorcentajeDe(int posicion);

signals:
    void valorCambiado(int porcentaje);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QSlider *slider_;
    QToolButton *menos_;
    QToolButton *mas_;
    bool fijando_ = false;
};

class TControlZoom : public QObject {
    Q_OBJECT
public:
    explicit TControlZoom(QWidget *principal);
    ~TControlZoom() override;

    void Preparar(QWidget *principal, QWidget *area, QStatusBar *estado);
    void Ajustar(int porcentaje);

    QPointer<QWidget> FPrincipal;
    QPointer<QWidget> FArea;
    QWidget *FPie = nullptr; // "WexaPieZoom"
    TBarraZoom *FBarra = nullptr;
    QLabel *FTexto = nullptr;
    int FPorcentaje = 100;
    bool FCambiando = false;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

// Creates the controller and its footer once; later calls do nothing.
void InstalarZoom(QWidget *principal, QWidget *area, QStatusBar *estado);
// The program's controller, or none.
TControlZoom *ControlZoom();
int PorcentajeZoomActual();
int PorcentajeZoomFormulario(const QWidget *form);
// Brings one form to the current zoom: a screen docked in the content area, or a free-floating
// window with a dialog border (EsBordeDialogo); the main window never.
void AplicarZoom(QWidget *form);
// A dialog border: a QDialog without a size grip, unless the property "wexaBordeDialogo" says
// otherwise; other windows only with that property set to true.
bool EsBordeDialogo(const QWidget *w);
