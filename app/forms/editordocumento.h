#pragma once

// The header-and-lines editor of the customs documents, incoming and outgoing: one header
// dataset (Table1) with its lines (the family's lines dataset) as detail, a side list of
// periods through which the headers are loaded one month at a time, a search box, the pages
// "Datos" and "Buscar", the checks before each header post collected into one message, keys
// from the key generator, defaults and remembered last-line values for new lines, the modal
// line dialog, the delete sequences and the balance of a saved line.
//
// A document screen describes its family (FamiliaDocumento), hands over its SQL texts (its
// TextosPantalla, with the texts named below), and in its constructor:
//   - builds its header controls on areaEncabezado (and pestanas), its title on panelTitulos;
//   - declares its checks in order (verificarTexto, verificarFecha, verificarPositivo, verificar);
//     the duplicate-number test runs last by itself;
//   - declares its search modes (declararBusqueda), the columns of its grids (columnasBuscar,
//     columnasPartidas), the delete steps of a header and of a line (declararBorrado) and the
//     line columns it remembers for the next new line (declararRecordados);
//   - calls abrir() last.
// It overrides the hooks it needs: valoresEncabezado / valoresPartida (defaults), the hooks
// before a post, alAplicarPartida (inside the line's own transaction: the balance), antesDeBorrar
// and antesDeCambiarPartidas (refusals such as a blocked document), crearDialogoPartida and
// prepararDialogo.
//
// SQL texts the editor runs, by name in the screen's TextosPantalla:
//   "qFiltros"                 the periods: columns yy, mm, newest first;
//   "Table1"                   the headers of a period: parameters :desde, :hasta;
//   familia.textoPartidas      the lines of the current header (parameter: the header key's name);
//   familia.textoDuplicados    the duplicate test: :documento (the number typed) and the key;
//   "Totales"                  (optional) totals of the current header, a detail of the header;
//   the texts of declararBusqueda (parameter :texto, the typed text) and of declararBorrado
//   (parameters: :usuario, the signed-in user, and the deleted row's columns by name).
//
//     class TfrmModRegularizacion : public wexa::EditorDocumento {
//     public:
//         TfrmModRegularizacion(const wexa::EntornoPantalla &e, QWidget *o)
//             : EditorDocumento(e, wexa::FamiliaDocumento::salidas(), Sql, o)
//         {
//             ... controls on areaEncabezado ...
//             verificarTexto(QStringLiteral("Documento"), QStringLiteral(" Falta Pedimento "));
//             declararBusqueda(QStringLiteral("Pedimento:"), QStringLiteral("Table1.Pedimento"));
//             declararBorrado(Table1, {QStringLiteral("SP_SalidasBorradas"), QStringLiteral("ScriptDelDescargaPed"),
//                                      QStringLiteral("QDelpartidas")});
//             abrir();
//         }
//         wexa::DialogoPartida *crearDialogoPartida() override { return new TDetailExportR(entorno(), DataSource2, this); }
//         void antesDeBorrar(wexa::Dataset &ds) override { ... throw wexa::Error(" El pedimento esta bloqueado "); }
//         static const wexa::TextosPantalla Sql;
//     };

#include "app/data/dataset.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/forms/descripcionpartida.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLayout;
class QLayoutItem;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace wexa {

class DBNavigator;
class DataSource;
class DialogoPartida;
class TextosPantalla;

// Where a family keeps its documents and how its screens word what they refuse.
struct FamiliaDocumento {
    QString tablaEncabezado;        // importaciones | salidas
    QString claveEncabezado;        // Ipedimentokey | SalidaKey
    QString campoNumero;            // Numero_ped | Documento
    QString campoFecha;             // Fecha
    QString tablaPartidas;          // partidas | psalidas
    QString clavePartida;           // Partidakey | Psalidakey
    QString ligaPartida;            // Importacionlink | Salidalink
    QString textoPartidas;          // tblDialog | Table2: the lines dataset and its SQL text
    QString textoDuplicados;        // QImport | QExport
    QString prefijoErrores;         // "Errores : " | "Error en los siguientes campos: "
    QString textoDuplicado;         // " El pedimento ya existe" | " El pedimento ya existe "
    QString preguntaBorrarPartida;  // "Desea Borrar el registro ?" | "Desea borrar el registro ?"

    static FamiliaDocumento entradas();
    static FamiliaDocumento salidas();
};

class EditorDocumento : public Pantalla {
    Q_OBJECT
public:
    EditorDocumento(const EntornoPantalla &entorno, const FamiliaDocumento &familia, const TextosPantalla &sql,
                    QWidget *owner = nullptr);
    ~EditorDocumento() override;

    const FamiliaDocumento &familia() const { return familia_; }
    const TextosPantalla &sql() const { return sql_; }

    // A header control bound to a column of the current header; the column also names it.
    template <class T>
    T *enlazar(T *control, const QString &columna)
    {
        control->setDataSource(DataSource1);
        control->setDataField(columna);
        control->setObjectName(columna);
        return control;
    }

    // Datasets and their data sources.
    Dataset *Table1;         // headers
    Dataset *lineas;         // lines of the current header (tblDialog, Table2)
    Dataset *qFiltros;       // periods
    Dataset *Totales;        // totals of the current header (when the screen has them)
    DataSource *DataSource1;
    DataSource *DataSource2;
    DataSource *DataSource3;
    DataSource *dsFiltros;

    // Controls.
    QGroupBox *cxGroupBox3;          // "Periodos de Fechas", on "Buscar" beside the headers
    QLabel *lblPeriodos;             // the family's caption over the periods
    DataGrid *gridPeriodos;
    QWidget *panelTitulos;           // the screen's titles
    DBNavigator *navEncabezado;
    QPushButton *BitBtn1;            // "Salvar los Cambios"
    QComboBox *FlatComboBox1;        // search modes
    QLineEdit *Edit971;              // search text
    QToolButton *ToolbarButton971;   // "Buscar"
    QTabWidget *PageControl1;
    QWidget *tabDatos;
    QWidget *tabBuscar;
    QWidget *areaEncabezado;         // the screen's header controls
    QTabWidget *pestanas;            // the header's detail tabs, the lines' page first
    QWidget *paginaPartidas;         // "Partidas": the lines
    QVBoxLayout *zonaPartidas;       // where the lines grid sits (a screen may add an alternative)
    DBNavigator *DBNavigator1;       // lines navigator
    DataGrid *DBGridlist;            // lines grid
    DataGrid *gridBuscar;            // the "Buscar" grid
    QMenu *RxPopupMenu1;
    QAction *mnuAgregar;
    QAction *mnuBorrar;
    QAction *mnuModificar;
    QAction *mnuActualizar;

    // The period loaded.
    QDate desde() const { return desde_; }
    QDate hasta() const { return hasta_; }

    // What the user does.
    void elegirPeriodo(int fila);
    // Loads the headers of the month that starts on `inicio`.
    void cargarPeriodo(const QDate &inicio);
    void buscar();
    void salvar();
    void verDocumento(int fila);
    void agregarPartida();
    void modificarPartida();
    void borrarPartida();
    void actualizarPartidas();
    // Posts the current line (the header first when it is still new: both in one transaction).
    void guardarPartida();

    // The value of a line column remembered from the last line saved (declararRecordados).
    QVariant recordado(const QString &columna) const;

    // A header being captured (new, or changed) is kept, saved or dropped as the user answers.
    bool puedeDejarse() override;

    // What the editor made of the screen's declarations: grid columns, checks, commands.
    formas::Plano &plano() const { return *plano_; }

protected:
    // Opening: periods, the headers of the newest period, their lines; the "Buscar" page.
    void abrir();

    // Checks before each header post, in order; each failing text is appended to the message.
    void verificar(const QString &texto, std::function<bool(Dataset &)> falla);
    void verificarTexto(const QString &columna, const QString &texto);     // empty text
    void verificarFecha(const QString &columna, const QString &texto);     // missing or 0
    void verificarPositivo(const QString &columna, const QString &texto);  // missing, 0 or below
    // A check that runs after the duplicate-number test (a blocked document, say).
    void verificarAlFinal(const QString &texto, std::function<bool(Dataset &)> falla);
    // Texts of the family's base that the screen's TextosPantalla does not repeat.
    void usarTextosBase(const TextosPantalla &base) { base_ = &base; }
    // The screen's text of that name, else the family base's.
    const QString &texto(const QString &nombre) const;
    // A search mode of the list and the text it runs (an empty mode: whatever mode is chosen).
    void declararBusqueda(const QString &modo, const QString &texto);
    // Statements run, in order, inside the transaction that deletes a row of the dataset.
    void declararBorrado(Dataset *ds, const QStringList &pasos);
    // Line columns remembered when a line is saved (when `condicion` is not null) and copied
    // into the next new line; the initial values stand until then.
    void declararRecordados(const QHash<QString, QVariant> &iniciales, const QString &condicion);
    // The screen's title (declared as the report title) and its subtitle over the toolbar.
    void ponerTitulos(const QString &titulo, const QString &subtitulo = {});
    // The "Buscar" grid: a button column that shows "Datos" for its row, then the columns.
    void columnasBuscar(const QList<GridColumn> &columnas, const QString &boton = QStringLiteral(" Ver "));
    void columnasPartidas(const QList<GridColumn> &columnas);

    // Hooks.
    virtual void valoresEncabezado(Dataset &) {}
    virtual void valoresPartida(Dataset &) {}
    // Before the checks of a header post, whether it goes on or is refused.
    virtual void antesDeVerificar(Dataset &) {}
    virtual void antesDeGuardarEncabezado(Dataset &) {}
    virtual void antesDeGuardarPartida(Dataset &) {}
    virtual void alAplicarPartida(Dataset &, UpdateKind) {}
    virtual void antesDeBorrar(Dataset &) {}
    // Before "Agregar", "Modificar" and "Borrar" of a line (a refusal such as a blocked document).
    virtual void antesDeCambiarPartidas() {}
    virtual void alMostrar() {}
    // False: the search text is ignored (the list stays as it is).
    virtual bool aceptaBusqueda(const QString &) const { return true; }
    virtual QWidget *primerControl() { return nullptr; }
    virtual DialogoPartida *crearDialogoPartida() = 0;
    virtual void prepararDialogo(DialogoPartida &) {}

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

    // The header's grid of fields: `grupos` side-by-side groups of `columnasPorGrupo` columns
    // (label, control, the button beside it), each group filled top-down; items spanning groups
    // or right of them sit below. When the screen would be wider than the room it is given, the
    // fields flow into fewer groups (in their order) and the items below stack, so that the
    // screen never scrolls sideways.
    void encabezadoEnGrupos(QGridLayout *rejilla, int columnasPorGrupo, int grupos);
    // A control of the screen's own on the next row of that grid, across the first group's columns.
    void agregarBajoEncabezado(QWidget *control, Qt::Alignment alineacion = {});
    // A row of the screen's own on "Buscar", over the periods and the headers, under the rows added before.
    void agregarSobreBusqueda(QLayout *fila);

    // "..." beside the currency factor: the factor calculator's quotient into FactorME; a header
    // in browse is put into edit for it, and the header is posted in either case.
    void factorMonedaExtranjera();
    // Leaving the broker while the header is edited starts an empty document number with the
    // customs office and the broker's patent ("240-3456-"); a number that starts with the office
    // and another patent ("240-1678-...", the broker corrected) takes the new patent in its place,
    // the rest as typed; any other number stays.
    void iniciarNumero(const QString &columnaAgente);
    // The item number a new line of the document proposes: one above the largest that its
    // lines hold (those not yet saved too), 1 for the first line.
    static int siguientePartida(const Dataset &lineas, const QString &campo = QStringLiteral("partida"));
    // "Carga Archivos M": after the warning, the quick capture checks the declaration of the
    // header's `columnaPedimento` (`tipo` 1 import, 2 export) and may replace its lines. False,
    // with a message, while the header is edited; the caller rereads its lines otherwise.
    bool capturaRapida(const QString &columnaPedimento, int tipo);

    // The signed-in user (empty without a data module).
    QString usuario() const;
    // Runs one of the screen's texts with the values of a row (:usuario is the signed-in user).
    void ejecutarTexto(const QString &nombre, const Dataset &fila);

private:
    void construir();
    void enlazarEventos();
    void abrirConSql(const QString &texto, const std::function<void()> &parametros);
    void actualizarVisibilidad(bool abierto);
    void dialogoPartida(bool nueva);
    // Refuses a line that leaves a column its dialog requires empty, however it is saved.
    void verificarPartida(Dataset &l);
    void recordar(Dataset &l);
    QString errores(Dataset &encabezado);

    formas::Plano *plano_;
    FamiliaDocumento familia_;
    const TextosPantalla &sql_;
    QDate desde_;
    QDate hasta_;
    struct Verificacion {
        QString texto;
        std::function<bool(Dataset &)> falla;
    };
    QList<Verificacion> verificaciones_;
    QList<Verificacion> verificacionesFinales_;
    const TextosPantalla *base_ = nullptr;
    QList<QPair<QString, QString>> busquedas_;
    QHash<Dataset *, QStringList> borrados_;
    QHash<QString, QVariant> recordados_;   // lower-case column -> value
    QStringList ordenRecordados_;
    QString condicionRecordar_;
    QList<GridColumn> columnasBuscar_;
    // The required columns of the last line dialog made (none made yet: not known).
    std::optional<QList<partidas::Requerido>> requeridosPartida_;

    // The header grid as built, taken on the first fit, and its fit.
    struct Celda {
        QLayoutItem *item;
        int fila, columna, filas, columnas;
    };
    void acomodarEncabezado();
    void disponerEncabezado(int grupos);
    QGridLayout *rejilla_ = nullptr;
    QVBoxLayout *zonaBuscar_ = nullptr;
    int columnasGrupo_ = 0;
    int grupos_ = 0;
    int gruposPuestos_ = 0;
    int anchoVisto_ = -1;
    bool acomodando_ = false;
    QList<Celda> celdas_;
    QList<int> estiramientos_;
};

} // namespace wexa
