#pragma once

#include "app/data/numeros.h"
#include "app/export/hojacalculo.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wexa {

// One column of the target table and its link to a sheet column.
struct CampoDestino {
    QString campo;            // the table's column name
    QString xlsCampo;         // title of the linked sheet column; empty when unlinked
    std::optional<int> columna; // linked sheet column (0-based); -1 for columns left alone
    QString tipoDato;         // "Cadena", "Numerico", "Fecha" or empty
    QString obligatorio;      // "SI" or "NO"
    int longitud = 0;         // length limit of text values; 0 for none
    ColumnaNumerica numero;   // what a "Numerico" column holds exactly
    bool vinculado() const { return columna.has_value() && *columna >= 0; }
};

// One titled column of the sheet.
struct CampoHoja {
    QString campo;   // the cleaned title
    int columna = 0; // 0-based index
};

// The import wizard's work without its window: reads the target table's columns, links them to
// the titles of the sheet's first row, checks every value and loads the rows in one transaction
// with bound parameters.
class AsistenteCarga {
public:
    explicit AsistenteCarga(QSqlDatabase empresa);

    // Set by the caller before the wizard opens.
    QString tableName;         // the table whose columns are offered ("dbo." is dropped)
    QStringList noObligatorios; // columns never filled from the sheet (letter case ignored)
    QString tabla;             // the table rows are inserted into
    QString campokey;          // key column numbered by the wizard; empty when the table numbers itself

    // When the wizard is shown: checks that the key column can be read. The keys themselves are
    // reserved from the table's counter (generador_bloque) by each load.
    void iniciar();
    // Loads a workbook and links its active sheet's titles to the table's columns.
    void abrirArchivo(const QString &archivo);
    // The workbook last opened (empty before any): loads stamp their rows with its name.
    QString archivo;
    // The same for a sheet already read.
    void abrirHoja(const HojaCalculo &hoja);

    QList<CampoDestino> &campos() { return campos_; }
    const QList<CampoHoja> &camposHoja() const { return camposHoja_; }
    const HojaCalculo &hoja() const { return hoja_; }

    // Rows to load (the spin edit): sheet rows 1 to this one.
    int registros = 0;

    // Links a table column to a titled sheet column by hand (the column picker).
    void vincular(int campo, int campoHoja);

    struct Resultado {
        enum Estado { ErrorCarga, ErrorValidacion, Cargado } estado = Cargado;
        QString mensaje;   // the text to show
        int registros = 0; // rows inserted
        bool cerrar = false; // the wizard closes with OK
    };
    // "Realizar Carga": link check, value checks, then the load. Database errors are thrown,
    // after everything the load had inserted is rolled back.
    Resultado realizarCarga();

    // Where "Realizar Carga" sends the checked rows. Unset, they go into `tabla` on the wizard's
    // connection in a transaction of their own; a caller whose load does more in the same
    // transaction (a staging table merged by a procedure, in a job) writes them itself with
    // escribirFilas and answers how many went in; what it throws stops the load.
    std::function<qint64(AsistenteCarga &)> destino;

    // The links and values checked as "Realizar Carga" checks them: the result to show when
    // something is wrong, nothing when the rows may go in.
    std::optional<Resultado> revisar();
    // Writes sheet rows 1 to `registros` of the linked columns into `tabla` on `db`, with one
    // COPY inside whatever transaction is open there; the key column takes keys reserved with
    // generador_bloque. It only reads what the wizard holds, so a job may run it on its own
    // connection while the wizard waits. `avance` hears (rows written, rows to write).
    qint64 escribirFilas(QSqlDatabase db, const std::function<void(qint64, qint64)> &avance = {}) const;

    // Building blocks, public for the dialog and for tests.
    static QString LimpiarTitulo(const QString &titulo);
    static QString TipoDatoDeColumna(const QString &tipoSql);
    QString TipoVariableError(int columna, int renglon, const QString &tipo, int longitud,
                              const ColumnaNumerica &columnaNumerica = {}) const;
    QVariant ValorXLS(int columna, int renglon, const QString &tipo, const ColumnaNumerica &columnaNumerica = {}) const;

private:
    void iniciaMT();
    void ObtieneColumnas();
    void ligar();
    QString ValidaColumna(const CampoDestino &campo) const;

    QSqlDatabase db_;
    QList<CampoDestino> campos_;
    QList<CampoHoja> camposHoja_;
    HojaCalculo hoja_;
};

// A text date in the workstation's short date format (four-digit years accepted too).
QDate FechaCorta(const QString &texto);

} // namespace wexa
