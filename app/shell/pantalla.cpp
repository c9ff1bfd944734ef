/*
 * Builds the frame the screens share and routes their actions. A margin-free vertical layout holds
 * the content, and ponerCabecera later inserts the header at index 0. Clicks go through alPulsar
 * to accion and on to runGuarded. The declarar methods only store pointers in partes_, so a screen
 * calls them before asking for its report title or header.
 */
#include "app/shell/pantalla.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/jobs/dlgprogreso.h"
#include "app/look/presentation.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/messages.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace wexa {

EntornoPantalla EntornoPantalla::de(TDescargasdm &dm)
{
    return {&dm, &dm.MSConnection1};
}

EntornoPantalla EntornoPantalla::delPrograma()
{
    // Before Descargasdm is set this yields an empty environment, which the constructor of
    // Pantalla rejects.
    return Descargasdm ? de(*Descargasdm) : EntornoPantalla{};
}

Pantalla::Pantalla(const EntornoPantalla &entorno, QWidget *owner) : QDialog(owner), entorno_(entorno)
{
    // Only the connection is required here; a missing data module surfaces at the first call of
    // dm().
    if (!entorno_.conexion)
        throw Error(QStringLiteral("La pantalla no tiene conexion a la base de datos."));
    marco_ = new QVBoxLayout(this);
    marco_->setContentsMargins(0, 0, 0, 0);
    marco_->setSpacing(0);
    contenido_ = new QWidget(this);
    contenido_->setObjectName(QStringLiteral("Contenido"));
    marco_->addWidget(contenido_, 1);
}

TDescargasdm &Pantalla::dm() const
{
    if (!entorno_.dm)
        throw Error(QStringLiteral("La pantalla no tiene modulo de datos."));
    return *entorno_.dm;
}

bool Pantalla::accion(const std::function<void()> &hacer)
{
    return runGuarded(hacer);
}

void Pantalla::alPulsar(QAbstractButton *boton, std::function<void()> hacer)
{
    // With this as context the connection ends with the screen, so hacer cannot run after it is
    // destroyed.
    connect(boton, &QAbstractButton::clicked, this, [this, hacer = std::move(hacer)] { accion(hacer); });
}

void Pantalla::declararTitulo(QLabel *titulo, QLabel *subtitulo)
{
    partes_.titulo = titulo;
    partes_.subtitulo = subtitulo;
}

void Pantalla::declararPanelTitulo(QWidget *panel, QWidget *panelBajoTitulo, bool creaTitulo)
{
    partes_.panelTitulo = panel;
    partes_.panelBajoTitulo = panelBajoTitulo;
    partes_.creaTitulo = creaTitulo;
}

void Pantalla::declararPeriodo(QObject *desde, QObject *hasta)
{
    partes_.desde = desde;
    partes_.hasta = hasta;
}

QString Pantalla::tituloReporte()
{
    return TituloReporte(this);
}

QStringList Pantalla::encabezadoReporte()
{
    return EncabezadoReporte(this);
}

QSqlDatabase Pantalla::baseEmpresa() const
{
    return entorno_.conexion->db();
}

void Pantalla::ponerCabecera(QWidget *cabecera)
{
    // A second header is ignored and stays with its caller.
    if (cabecera_ || !cabecera)
        return;
    cabecera_ = cabecera;
    cabecera->setParent(this);
    marco_->insertWidget(0, cabecera);
    // A hint of 30 with a minimum of 40 gives 40.
    const int alto = std::clamp(cabecera->sizeHint().height(), cabecera->minimumHeight(), cabecera->maximumHeight());
    if (isWindow())
        resize(width(), height() + alto);
    // setParent hides a widget, so it has to be shown again.
    cabecera->show();
}

bool Pantalla::ejecutarTrabajo(Trabajo &trabajo, const QString &titulo)
{
    return EjecutarConProgreso(trabajo, titulo, this, [](QDialog *d) { return MostrarModal(d); });
}

void Pantalla::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape and click the default button on Enter.
    if (acoplada()) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace wexa
