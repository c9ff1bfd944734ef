#pragma once

// The load screens of the interface workbooks: declarations, bills of materials, export
// invoices, sales invoices, transfer certificates, and the EML and dismantling structures.

#include "authority/cargagen.h"

class QPlainTextEdit;

namespace wexa::catalogos {
class ListaErroresCarga;
}

// "Carga Archivo Pedimentos": the declaration lines, merged by cargapedimentos().
class TfrmCargaFacturas : public wexa::catalogos::PantallaCarga {
    Q_OBJECT
public:
    explicit TfrmCargaFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::catalogos::CargaCatalogo &Carga();

    void refrescar();
    void nuevaCargaPedimentos();
    // Refused inside a transaction already open on the screen's connection.
    void limpiarPedimentos();
    void insertarPedimentos();

    QTabWidget *cxPageControl1;
    wexa::Dataset *qCarga, *qErroresRenglon, *qErrores;
    wexa::DataGrid *GridCarga, *GridErroresRenglon, *GridErrores;
};

// The errors of the last bill-of-materials merge, read on "Ver errores".
class TfrmErrorCartaMateriales : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmErrorCartaMateriales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    wexa::catalogos::ListaErroresCarga *Lista;
    QPlainTextEdit *Memo1;
};

// "Carga Carta de Materiales": bills of materials, merged by creaestructuras().
class TfrmCargaGenCartadeMateriales : public wexa::autoridad::TfrmCargaGen {
    Q_OBJECT
public:
    explicit TfrmCargaGenCartadeMateriales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::catalogos::CargaCatalogo &Carga();

    void crearEstructuras();
    void verErrores();

    QPushButton *btnCrear, *btnErrores;
};

// "i-Facturas Exportacion": export invoice lines, merged by carga_facturas() when the wizard
// closes.
class TCargaFacturasfrm : public wexa::catalogos::PantallaCarga {
    Q_OBJECT
public:
    explicit TCargaFacturasfrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::catalogos::CargaCatalogo &Carga();

    void actualizar();
    void limpiar();

    QTabWidget *cxPageControl1;
    wexa::Dataset *qFacturas, *qErrores, *qUltima;
    wexa::DataGrid *GridFacturas, *GridErrores, *GridUltima;
};

// "Carga facturas venta": any table given by the dispatcher, loaded as the sheet has it.
class TfrmCargaFacturasVenta : public wexa::catalogos::PantallaCarga {
    Q_OBJECT
    Q_PROPERTY(QString tabla MEMBER tabla)
    Q_PROPERTY(QString campokey MEMBER campokey)
public:
    explicit TfrmCargaFacturasVenta(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    QString tabla;
    QString campokey;

    void actualizar();
    void limpiar();
    void nuevaCargaTabla();

    wexa::Dataset *qGeneral;
    wexa::DataGrid *Grid;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool mostrada_ = false;
};

// "Carga de constancias": transfer certificate lines, merged by cargaconstancias().
class TfrmCargaConstancias : public wexa::catalogos::PantallaCarga {
    Q_OBJECT
public:
    explicit TfrmCargaConstancias(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::catalogos::CargaCatalogo &Carga();

    void insertarConstancias();

    QTabWidget *cxPageControl1;
    wexa::Dataset *qCarga, *qErroresRenglon, *qErrores;
    wexa::DataGrid *GridCarga, *GridErroresRenglon, *GridErrores;
};

// The two structure loads: the staging table emptied at "Nueva carga", its grid, "Crear
// estructuras" with its procedure, and the refused rows with their export.
class PantallaCargaEstructuras : public wexa::catalogos::PantallaCarga {
    Q_OBJECT
public:
    struct Descripcion {
        QString titulo;
        const char *nombre;                          // the form's object name
        QStringList pestanas;                        // load and errors
        QString procedimiento;                       // its text in the screen's declarations
        QList<QPair<QString, QString>> columnasCarga;
        QList<QPair<QString, QString>> columnasErrores;
    };
    PantallaCargaEstructuras(const wexa::EntornoPantalla &entorno, QWidget *owner, const wexa::TextosPantalla &sql,
                             const wexa::catalogos::CargaCatalogo &carga, const Descripcion &d);

    QTabWidget *cxPageControl1;
    wexa::Dataset *qCarga, *qErrores;
    wexa::DataGrid *GridCarga, *GridErrores;
};

// "EML": product structures by level, merged by crea_estructuras_ml().
class TFrmcargaestructurasml : public PantallaCargaEstructuras {
    Q_OBJECT
public:
    explicit TFrmcargaestructurasml(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::catalogos::CargaCatalogo &Carga();
};

// "EDESENSAMBLE": dismantling structures, merged by carga_estructuradesensamble().
class TFrmCargaestructurasdesensamble : public PantallaCargaEstructuras {
    Q_OBJECT
public:
    explicit TFrmCargaestructurasdesensamble(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static const wexa::catalogos::CargaCatalogo &Carga();
};
