#pragma once

// What the invoices ("Facturacion.") and the transfer certificates ("Constancias de
// Transferencia") share: both list, with their own documents of the month, the invoicing
// module's transfer documents 'T' and 'R' (whose months alone are not listed), which keep their
// type when saved here; the search by part of the number ("*" changes nothing); the customer
// with its quick add and the warehouse; the checks of their header in the family's order; a
// null block mark saved as 0; new lines carrying the header's number and date with their values
// at 0; every line taking the header's number and date when the header is saved; the lines'
// navigator opening the line dialog as the pop-up commands do; "Imprimir Descargos".
//
// A screen declares its texts as
//     .textos = EditorFacturacion::Textos("Factura") + QList<TextoSql>{ ... its own ... }
// and builds its header with campo(), enlazar(), cliente(), almacen().

#include "outgoing/editorsalidas.h"
#include "app/forms/textossql.h"

class QGridLayout;
class QPushButton;

namespace wexa {

class DBLookupComboBox;

class EditorFacturacion : public EditorSalidas {
    Q_OBJECT
public:
    struct Documentos {
        QString tipo;           // the screen's own Tipo_operacion ('Factura', 'Const Transferencia')
        QString faltaNumero;    // the text of a missing number
        bool exigeTipoCambio;   // a missing or 0 rate is refused (else it becomes 1 quietly)
    };

    // The texts both screens run, for the documents of `tipo` with 'T' and 'R': qFiltros,
    // Table1, Table1.Buscar, Table2, QExport, qLineasFactura, qClientes, qAlmacen.
    static QList<TextoSql> Textos(const char *tipo);

    Dataset *qClientes;
    Dataset *qAlmacen;
    QPushButton *btnAltaCliente;   // "+" beside the customer
    QPushButton *btnDescargos;     // "Imprimir Descargos"

protected:
    EditorFacturacion(const EntornoPantalla &entorno, const TextosPantalla &sql, const Documentos &documentos,
                      QWidget *owner = nullptr);

    // A caption and its control (and what stands beside it) on the next rows (`alto`) of a column
    // of the header.
    void campo(int columna, const QString &titulo, QWidget *control, QWidget *junto = nullptr, int alto = 1);
    // The first free row under both columns of the header.
    int filaLibre() const;
    QGridLayout *rejillaEncabezado() const { return rejilla_; }
    // "Cliente:" with its quick add beside it, and "Division/Almacen Salida:".
    DBLookupComboBox *cliente(int columna);
    DBLookupComboBox *almacen(int columna);
    // A page of the header's tabs; its rows take a caption and a control.
    QGridLayout *pagina(const QString &titulo);
    static void enPagina(QGridLayout *pagina, int fila, const QString &titulo, QWidget *control);
    // The Buscar grid's warehouse column, by the warehouse's name.
    static QString columnaAlmacen() { return QStringLiteral("NombreAlmacen"); }
    // A column of the Buscar or lines grid, wide enough for its caption.
    static GridColumn columna(const QString &campo, const char *titulo, const char *formato = nullptr);

    void valoresPartida(Dataset &l) override;
    void antesDeGuardarEncabezado(Dataset &ds) override;
    bool aceptaBusqueda(const QString &texto) const override;
    void alMostrar() override;

private:
    Documentos documentos_;
    QGridLayout *rejilla_;
    int filas_[2] = {0, 0};
};

} // namespace wexa
