#pragma once

// The base of every item-line dialog, of incoming and outgoing documents alike. The dialog has
// no record of its own: its data source is the owner screen's lines dataset, so each control
// edits the current line in place, and the owner posts or cancels the line after the dialog
// closes (EditorDocumento's line-dialog protocol).
//
// A dialog describes:
//  - its controls, bound with enlazar() to the line's columns;
//  - its required columns, in order, with requerir() / requerirFecha(): verifica() lists the
//    empty ones after "Los siguientes campos estan vacios : " and keeps the dialog open;
//  - its calculators: conCalculo(button, calculator) runs one of calculos.h on the line with
//    the header's rates (tc, FactME); alSalir(control, reaction) reacts when the focus leaves a
//    box; teclasUnidad(box, "YLK") converts the typed number with the unit letters;
//  - the part-number lookups and catalogue pickers it offers (import family).
//
//     TDetailExport1::TDetailExport1(const wexa::EntornoPantalla &e, wexa::DataSource *lineas, QWidget *o)
//         : DialogoPartida(e, lineas, o)
//     {
//         auto *cantidad = enlazar(new wexa::DBNumericEdit, QStringLiteral("Cantidad"));
//         teclasUnidad(cantidad, QStringLiteral("YL"));
//         requerir(QStringLiteral("Clave"), QStringLiteral("Clave, "));
//     }
//
// Close protocol: "Aceptar" (result 1, Enter) runs verifica() first; "Cancelar" (result 2,
// Escape) and the window's close box, which is the same, close without checks.

#include "app/data/decimal.h"
#include "app/shell/pantalla.h"
#include "app/forms/calculos.h"
#include "app/forms/descripcionpartida.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QPushButton;

namespace wexa {

class DBComboBox;
class DBEdit;
class DataSource;
class Dataset;

class DialogoPartida : public Pantalla {
    Q_OBJECT
public:
    DialogoPartida(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    // The header's exchange rate and currency factor; nothing else happens.
    void setTC(const Decimal &tc1, const Decimal &vME);
    // The required-field check; true when nothing required is empty.
    bool verifica();
    // The required columns, in the order the check lists them.
    const QList<partidas::Requerido> &requeridos() const { return requeridos_; }

    Decimal tc;
    Decimal FactME;
    Decimal FactAd;          // import family: the header's incrementables factor
    bool cancelado = false;  // "Cancelar" was pressed
    // Import family: on show the line's FacInc := FactAd.
    bool tomaFactorDelEncabezado = false;

    DataSource *DataSource1;
    QPushButton *Aceptar;
    QPushButton *Cancelar;

    static const QStringList Paises;    // the 239 country codes of the country boxes
    static const QStringList Unidades;  // the units of the quantity boxes

    Dataset &linea() const;
    // The date-time value 0 of the line columns (30 December 1899).
    static QDateTime fechaCero();

protected:
    // Binds a data-aware control (DBEdit, DBComboBox, DBDateEdit, ...) to a column of the line.
    template <class T>
    T *enlazar(T *control, const QString &columna)
    {
        control->setDataSource(DataSource1);
        control->setDataField(columna);
        control->setObjectName(columna);
        return control;
    }
    void requerir(const QString &columna, const QString &texto);
    void requerirFecha(const QString &columna, const QString &texto);

    // Runs the calculator on the line when the button is pressed (and answers nothing else).
    using Calculadora = std::function<bool(ValoresPartida &, const Tasas &)>;
    void conCalculo(QPushButton *boton, Calculadora calculo);
    void calcular(const Calculadora &calculo);
    // Runs the reaction when the focus leaves the control, after the control wrote its text.
    void alSalir(QWidget *control, std::function<void()> reaccion);
    // The unit letters convert what was typed in the box; the letter itself is not entered.
    void teclasUnidad(DBEdit *caja, const QString &letras = QStringLiteral("YLK"));
    Tasas tasas() const { return {tc, FactME}; }

    // A drop-down of fixed values.
    static DBComboBox *listaFija(const QStringList &valores, bool editable = false);

    // The dialog's groups as described.
    void construir(const QList<partidas::Grupo> &grupos);
    // Fields described, as rows of a group made otherwise.
    void filas(QGridLayout *grupo, const QList<partidas::Campo> &campos);
    // The required marks of every field described so far, by their order, after any required
    // column already named.
    void requerirMarcados();
    // A required column the dialog does not show (its calculators fill it), marked in that order.
    void requerirOculto(const QString &columna, const QString &texto, int orden);

    // A group box of controls in a column of the dialog, under the column's earlier groups.
    QGridLayout *grupo(const QString &titulo, int columna);
    // A caption, its control and what stands beside it (a "=" or "..." button) on the next row.
    void fila(QGridLayout *grupo, const QString &titulo, QWidget *control, QWidget *junto = nullptr);
    // Under the groups, above "Aceptar" and "Cancelar" (pages of the line's own).
    void agregarBajoLosGrupos(QWidget *w);

    // Lists the distinct tariff items of every line into the box's drop-down.
    void llenarFracciones(QComboBox *caja);
    // Part-number lookup: the material of the line's Clave fills Descripcion, Unidad, UnidadT,
    // Fraccion (and NICO), each empty when the key is unknown; TipoMat := 'SV'.
    void buscarNumeroParte(bool conNico);
    // "Nuevo Articulo", "Buscar Articulo", the supplier picker, the incrementables factor. The
    // material quick add may create another tipo than 'MAT'; the picker may list another select
    // of its five columns, and mark the line with another TipoMat than 'SV'.
    void nuevoArticulo(bool conNico, const QString &tipo = {});
    void buscarArticulo(QWidget *siguiente, const QString &lista = {}, const QString &tipoMat = QStringLiteral("SV"));
    void buscarProveedor();
    void factorIncrementables();
    // Typing in the key box of a line being edited empties what a lookup filled.
    void alTeclearClave(DBEdit *clave);

    // Import family's boxes: the key with its "(F2)" button (returned in f2) and the F2 shortcut
    // of the part-number lookup; the read-only description; a quantity with the unit letters
    // and, when asked, its pop-up "Calculo Dolares y Peso".
    DBEdit *cajaClave(bool conNico, QPushButton *&f2);
    DBEdit *cajaDescripcion();
    DBEdit *cajaCantidad(const QString &columna, bool conProrrateo);
    // CantidadT := Cantidad when the line's two units are equal (on leaving a quantity).
    void copiarCantidadTarifa();

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Polished before its first showing, a dialog wider than the screen moves the groups of its
    // last columns under the shortest of the others.
    bool event(QEvent *e) override;
    void reject() override;
    virtual void alMostrar() {}
    // Every close request, before the check (also a cancelled one).
    virtual void alCerrar() {}

private:
    using Requerido = partidas::Requerido;
    void cerrar(int resultado);

    QList<Requerido> requeridos_;
    bool cerrando_ = false;
    QBoxLayout *bajoLosGrupos_ = nullptr;
    ExactosPartida exactos_;   // before forma_, whose calculators keep it
    formas::Forma forma_;
};

} // namespace wexa
