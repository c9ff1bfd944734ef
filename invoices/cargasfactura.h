#pragma once

// The invoice-data loads of the invoice hub's page "Importar Archivos": a spreadsheet goes
// through the import wizard into a staging table, the load's check refills its error table, and
// the merge writes the staged rows into the company tables once no finding that blocks it
// remains. The three loads are one screen described three ways.

#include "app/forms/pantallacarga.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wexa::facturas {

// What tells one load from another. Its SQL texts are the screen's declarations under fixed
// names: "qCarga" and "qErrores" (the two grids), "revisar" (the check), "bloqueos" (the
// findings that block the merge), "renglones" (the staged rows), "fusion" and "limpiar".
struct DescripcionCargaFactura {
    const char *nombre;          // the form's object name
    QString titulo;              // the header
    QString tabla;               // the staging table, also the name of its load lock
    QString clave;               // its key column
    bool numerarClave;           // the wizard numbers the key (otherwise the table does)
    QStringList noObligatorios;  // besides the key
    QString textoFusion;         // the merge button's caption
    QString pestanaCarga;        // the staging grid's tab
    QList<QPair<QString, QString>> columnas;   // the staging grid: {field, caption}
    bool pideFolio;              // after the wizard, TfrmFolio asks for the folio
    QString terminado;           // the merge's message; empty: none
    bool erroresAlFrente;        // a refused merge brings the "Errores" tab to the front
};

class PantallaCargaFactura : public catalogos::PantallaCarga {
    Q_OBJECT
public:
    PantallaCargaFactura(const EntornoPantalla &entorno, QWidget *owner, const TextosPantalla &sql,
                         const DescripcionCargaFactura &d);

    // The staging table's texts shared by the three loads.
    static QList<TextoSql> TextosComunes(const QString &tabla);

    void nuevaCarga();
    void insertar();
    void limpiar();
    void actualizarErrores();
    void exportarErrores();

    QPushButton *btnNuevaCarga = nullptr, *btnLimpiar = nullptr, *btnInsertar = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QPushButton *btnActualizar = nullptr, *btnExportarErrores = nullptr;
    Dataset *qCarga = nullptr, *qErrores = nullptr;
    DataGrid *GridCarga = nullptr, *GridErrores = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The check in a transaction of its own, then both grids read again; answers the findings.
    qint64 revisar();

    const TextosPantalla &sql_;
    const DescripcionCargaFactura &d_;
    // What the wizard loads; from "Nueva Carga" to "Insertar" or "Limpiar" the staging table is
    // this workstation's.
    catalogos::CargaCatalogo carga_;
};

} // namespace wexa::facturas

// "Archivo Importación Diario": invoice lines by folio, merged into the saved invoices.
class TfrmCargaImportDiario : public wexa::facturas::PantallaCargaFactura {
    Q_OBJECT
public:
    explicit TfrmCargaImportDiario(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::facturas::DescripcionCargaFactura &Descripcion();
};

// "Carga Precios Productos Terminados": the price of each finished product.
class TfrmCargaPreciosPT : public wexa::facturas::PantallaCargaFactura {
    Q_OBJECT
public:
    explicit TfrmCargaPreciosPT(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::facturas::DescripcionCargaFactura &Descripcion();
};

// "Carga Border Crossing": the lines of the firm's border crossings.
class TfrmCargaBorderCrossing : public wexa::facturas::PantallaCargaFactura {
    Q_OBJECT
public:
    explicit TfrmCargaBorderCrossing(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::facturas::DescripcionCargaFactura &Descripcion();
};

// The folio of the daily import: "Aceptar" gives every staged row the typed folio (nothing when
// the edit is empty) and closes.
class TfrmFolio : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmFolio(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    void aceptar();

    QLineEdit *Edit1 = nullptr;
    QPushButton *btnAceptar = nullptr;
};
