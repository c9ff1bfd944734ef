#pragma once

// The outgoing declarations captured field by field, with their lines edited in a line dialog:
// the exports, the changes of regime and the regularisations. What they share:
//  - the lists of brokers, parties (customers or suppliers, by the screen's "qClientes"),
//    warehouses and the other numbers of the family ("qRectificados", reread for every header);
//  - the builders of the header's fields (three columns on areaEncabezado, the totals and the
//    screen's buttons under them) and of the pages under it;
//  - the complements of the document ("Complementos usuario");
//  - the search over the document number under every kind of the list; "*" leaves the list;
//  - where the lines' navigator edits lines itself (changes of regime, regularisations): its
//    insert refuses a blocked document as "Agregar" does, the header list is read again after a
//    line is deleted, and the headers' navigator has no post.

#include "outgoing/editorsalidas.h"
#include "app/forms/textossql.h"

#include <QHash>
#include <QStringList>

class QGridLayout;
class QLabel;
class QPushButton;

namespace wexa {

class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBLookupComboBox;
class DBMemo;
class DBNumericEdit;

class EditorPedimentoSalida : public EditorSalidas {
    Q_OBJECT
public:
    // The customs offices of the exports; another family's: those without `sin`, with `con`,
    // sorted.
    static const QStringList Aduanas;
    static QStringList OtrasAduanas(const QStringList &sin, const QStringList &con);
    // The kinds of the declarations' search list, every one of them on the number.
    static const QStringList BusquedasPedimento;
    // The country codes, sorted.
    static QStringList Paises();
    // The texts of a family (its kinds of Tipo_operacion): its periods, its headers by period
    // and by number, the duplicate number, the totals and the lists; the lines' text and the
    // parties' list are the screen's, and its own texts follow (or replace those of their name).
    static QList<TextoSql> TextosFamilia(const QStringList &tipos, const QString &lineas, const QString &partes,
                                         const QList<TextoSql> &propios = {});

    Dataset *qAgentes;
    Dataset *qClientes;
    Dataset *qAlmacen;
    Dataset *qRectificados;

    DBLookupComboBox *lcAgente = nullptr;
    DBLookupComboBox *lcCliente = nullptr;
    QPushButton *btnAltaAgente = nullptr;
    QPushButton *btnAltaCliente = nullptr;
    QPushButton *btnDescargos = nullptr;      // the discharge report
    QPushButton *btnComplementos = nullptr;   // "Complementos usuario"

    // "Complementos usuario": the complements of the document on screen.
    void complementos();

protected:
    struct Descripcion {
        Opciones opciones;
        QString nombre;          // the form's name
        QString titulo;          // the window's title
        QString periodos;        // the caption over the periods
        QString altaParte;       // the quick add beside the party
        QStringList busquedas;   // the kinds of the search list (all search the number)
        bool navegadorPartidas = true;   // the header's navigator without post; a line's delete rereads the list
    };
    EditorPedimentoSalida(const EntornoPantalla &entorno, const TextosPantalla &sql, const Descripcion &d,
                          QWidget *owner = nullptr);

    // Controls bound to a header column (named after it).
    DBComboBox *lista(const char *campo, const QStringList &valores, bool editable = false);
    DBEdit *texto(const char *campo, int largo);
    DBNumericEdit *numero(const char *campo);
    DBDateEdit *fecha(const char *campo);
    DBMemo *memo(const char *campo, int largo);

    // A field in a column of the header (0 to 2), with a button beside it; answers its caption.
    QLabel *poner(int columna, const QString &titulo, QWidget *control, QWidget *junto = nullptr);
    // The broker (leaving it starts the number), the party, the warehouse and the currency
    // factor with their buttons.
    void ponerAgente(int columna, const QString &titulo);
    void ponerParte(int columna, const QString &titulo);
    DBLookupComboBox *ponerAlmacen(int columna, const QString &titulo);
    DBNumericEdit *ponerFactor(int columna, const QString &titulo);
    // The discharge report's button ("Imprimir Descargos", "Informe de descarga").
    QPushButton *botonDescargos(const QString &texto);
    // The totals and the screen's buttons, under the fields.
    void cerrarEncabezado(const QList<QPushButton *> &botones);

    // A page under the header, and a field on it.
    QGridLayout *pagina(const QString &titulo);
    void enPagina(QGridLayout *pagina, const QString &titulo, QWidget *control);
    // "Rectificaciones": the original number among the family's others, and "Descarga:".
    void paginaRectificaciones();
    // "Complementos usuario" on a page.
    void ponerComplementos(QGridLayout *pagina);

    // Grid columns.
    static GridColumn columna(const char *campo, const char *titulo, const char *formato = nullptr);
    static GridColumn suma(const char *campo, const char *titulo);
    // The "Buscar" grid: broker, number, key, office, date, discharge and the warehouse's name
    // (captioned `almacen`), after the columns `antes`.
    void columnasBuscarPedimento(const char *almacen, const QList<GridColumn> &antes = {});

    bool aceptaBusqueda(const QString &texto) const override;
    void alMostrar() override;

private:
    Descripcion descripcion_;
    QGridLayout *rejilla_ = nullptr;
    int filas_[3] = {0, 0, 0};
    QHash<QGridLayout *, int> filasPagina_;
    DataSource *dsAgentes_;
    DataSource *dsClientes_;
    DataSource *dsAlmacen_;
    DataSource *dsRectificados_;
};

} // namespace wexa
