#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"

#include <QLabel>

class QGroupBox;

// The start screen: how many temporary-import declarations are about to expire, the expiry
// report, and the start messages.
class TfrmInicio : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmInicio(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const QString kSqlPorVencer;

    wexa::Dataset qTotal1;
    wexa::Dataset qMensajes;
    wexa::DataSource dsMensajes;
    wexa::DataGrid *GridMensajes = nullptr;
    QLabel *Image2 = nullptr;   // nothing about to expire
    QLabel *Image3 = nullptr;   // something about to expire
    QLabel *Label2 = nullptr;

    int porVencer() const { return porVencer_; }
    // "Actualizar": refreshes and re-reads the start messages.
    void Actualizar();
    // "Ver Reporte de Vencimientos".
    void VerReporte();
    // "Enviar a archivo xlsx".
    void EnviarArchivo();

private:
    QGroupBox *construirBienvenida();
    QWidget *construirBarraMensajes();
    int porVencer_ = 0;
};

// "Reporte de Vencimientos": every open import line with the date its legal stay ends.
class TRepVencimientosFrm : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TRepVencimientosFrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const QString kSqlVencimientos;

    wexa::Dataset DS;
    wexa::DataSource dsDS;
    wexa::DataGrid *Grid = nullptr;

    // "Generar Reporte Vencimientos": (re)opens the report's query.
    void Generar();
    // "Exportar el Resultado a Hoja de Calculo".
    void Exportar();
};

// Registers the shell's own screens with the dispatcher.
void RegistrarPantallasShell();
