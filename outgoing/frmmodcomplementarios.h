#pragma once

// "Complementarios 303": the complementary declarations (key CT) with their item lines, edited in
// TfrmDetalleComplementario, and the audit sheet of a declaration (TRptAuditoria3).

#include "app/printing/reportform.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/editordocumento.h"

namespace wexa {

class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class TextosPantalla;

class TfrmModComplementarios : public EditorDocumento {
    Q_OBJECT
public:
    explicit TfrmModComplementarios(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;
    static FamiliaDocumento familia();

    Dataset *qAgentes;
    Dataset *qClientes;
    Dataset *qRectificaciones;
    Dataset *qExportaciones;

    DBComboBox *cbAduana;
    DBLookupComboBox *lcPatente;
    QPushButton *btnAltaAgente;
    DBEdit *edDocumento;
    QPushButton *btnInforme;

    // The broker left: the start of the declaration number, from the office and the patent.
    void prellenarDocumento();
    // "Informe": the audit sheet of the current declaration, previewed.
    void informe();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void alMostrar() override;
    QWidget *primerControl() override;
    // The single asterisk only shows the list.
    bool aceptaBusqueda(const QString &texto) const override { return texto != QLatin1String("*"); }
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    DBLookupComboBox *listaDocumentos(const char *campo, Dataset *origen);
    void construirRectificaciones();
    void declararColumnas();
};

// "Detalle Complementarios": one item line of a complementary declaration.
class TfrmDetalleComplementario : public DialogoPartida {
    Q_OBJECT
public:
    TfrmDetalleComplementario(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);
};

// The audit sheet of one complementary declaration (layout "TRptAuditoria3"): the declaration
// (Query1), its lines (Query2) and the reviewer's closing box.
class TRptAuditoria3 : public ReportForm {
    Q_OBJECT
public:
    TRptAuditoria3(const QString &connectionName, QObject *parent = nullptr);

    static const TextosPantalla Sql;

    Dataset *Query1;
    Dataset *Query2;

    // Opens both queries on the declaration of that key.
    void abrir(const QVariant &complementariokey);
};

} // namespace wexa
