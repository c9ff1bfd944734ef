/*
 * Turns a report into an editable list of the proformaped table. descripcion gives the base screen
 * its query, filters and columns; the constructor then adds the write statements, unlocks the grid
 * and attaches a navigator. A row being saved first passes the beforePost check, which can stop
 * it, and then goes out through the insert or update statement. The query, the filters and the
 * columns refer to each other by name, so a renamed field has to change in all of them.
 */
#include "invoices/proformas.h"

#include "app/data/dataset.h"
#include "app/forms/textossql.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"

#include <QComboBox>
#include <QDate>

using namespace wexa;

// The range takes in the whole last day: with hasta at 31 March, the limit is "before 1 April
// 00:00", so a row from 31 March 18:00 is found. ilike on a null gives null and would drop the row
// whatever the filter, hence the coalesce on both columns. The ICU collation lets ilike match
// accented letters in either case. Update and delete find the row by its old key, and the insert
// returns the key the database gave.
const TextosPantalla TfrmInformeProformasPedimentos::Sql{{
    .unidad = QStringLiteral("UfrmInformeProformasPedimentos"),
    .clase = QStringLiteral("TfrmInformeProformasPedimentos"),
    .titulo = QStringLiteral("Proformas Pedimentos"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qInforme"),
         QStringLiteral("select * from proformaped"
                        " where fechacreacion >= :desde and fechacreacion < cast(:hasta as date) + 1"
                        " and coalesce(clave, ' ') collate \"und-x-icu\" ilike :clave"
                        " and coalesce(proformapedimento, '') collate \"und-x-icu\" ilike :proformapedimento"
                        " order by fechacreacion desc, proformapedkey desc")},
        {QStringLiteral("qInforme.insert"),
         QStringLiteral("insert into proformaped (proformapedimento, aduana, clave, firmaelectronica, fechacreacion)"
                        " values (:proformapedimento, :aduana, :clave, :firmaelectronica, :fechacreacion) returning proformapedkey")},
        {QStringLiteral("qInforme.update"),
         QStringLiteral("update proformaped set proformapedimento = :proformapedimento, aduana = :aduana, clave = :clave,"
                        " firmaelectronica = :firmaelectronica, fechacreacion = :fechacreacion where proformapedkey = :old_proformapedkey")},
        {QStringLiteral("qInforme.delete"), QStringLiteral("delete from proformaped where proformapedkey = :old_proformapedkey")},
        {QStringLiteral("qInforme.refresh"), QStringLiteral("select * from proformaped where proformapedkey = :proformapedkey")},
    }}};

// Runs while the base class is still being constructed, so it may use Sql but no member of the
// object.
DescripcionInforme TfrmInformeProformasPedimentos::descripcion()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Proformas Pedimentos");
    d.periodo = true;
    d.boton = QStringLiteral("Generar");
    // Each parametro has to be spelled like the matching parameter of the qInforme query.
    d.filtros = {
        {.control = QStringLiteral("edClave"), .titulo = QStringLiteral("Clave:"), .parametro = QStringLiteral("clave"), .contiene = true},
        {.control = QStringLiteral("edProforma"), .titulo = QStringLiteral("Proforma Pedimento:"),
         .parametro = QStringLiteral("proformapedimento"), .contiene = true}};
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.columnas = ColumnasInforme({{"proformapedimento", "Proforma Pedimento"}, {"aduana", "Aduana"}, {"clave", "Clave"},
                                  {"firmaelectronica", "Firma Electrónica"}, {"fechacreacion", "Fecha de Creación", "dd/mm/yyyy"}});
    return d;
}

TfrmInformeProformasPedimentos::TfrmInformeProformasPedimentos(const EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcion(), owner)
{
    setObjectName(QStringLiteral("frmInformeProformasPedimentos"));
    setWindowTitle(QStringLiteral("Proformas Pedimentos"));
    // The statements go in by position: insert, update, delete, refresh.
    qInforme.setUpdateStatements({Sql[QStringLiteral("qInforme.insert")], Sql[QStringLiteral("qInforme.update")],
                                  Sql[QStringLiteral("qInforme.delete")], Sql[QStringLiteral("qInforme.refresh")]});
    cxGrid1->setReadOnly(false);
    QList<GridColumn> columnas;
    // The columns are set again from the same description, so captions and formats stay those of
    // the report while the cells become editable. The creation date stays locked because
    // beforePost fills it.
    for (const ColumnaInforme &c : descripcion().columnas)
        columnas << GridColumn{.field = c.campo, .caption = c.titulo, .displayFormat = c.formato,
                               .readOnly = c.campo == QLatin1String("fechacreacion")};
    cxGrid1->setColumns(columnas);
    navegador = new DBNavigator(this);
    navegador->setObjectName(QStringLiteral("navegador"));
    navegador->setDataSource(&dsqInforme);
    navegador->setDeleteQuestion(QStringLiteral("¿Borrar registro?"));
    for (auto b : {DBNavigator::First, DBNavigator::Last, DBNavigator::Edit})
        navegador->setButtonVisible(b, false);
    // The grid's own commands sit under the filters, where the box leaves room.
    agregarAlPieDeFiltros(navegador);
    // Gathers every missing field before showing one message, so the user can correct them
    // together. Text made only of spaces counts as missing; the electronic signature may stay
    // empty.
    qInforme.beforePost.add([](Dataset &d) {
        QString f;
        auto falta = [&](const char *campo, const char *texto) {
            if (d.field(QString::fromLatin1(campo)).asString().trimmed().isEmpty())
                f += QString::fromUtf8(texto) + QLatin1Char('\n');
        };
        falta("proformapedimento", " FALTA Proforma Pedimento.");
        falta("aduana", " FALTA Aduana.");
        falta("clave", " FALTA Clave.");
        if (!f.isEmpty()) {
            MostrarMensaje(QStringLiteral("Error: \n") + f);
            // The user has already read the reason; the exception leaves the handler before the
            // date is set.
            throw Abort();
        }
        // Set on each save, for new and edited rows alike, as today at 00:00, which still meets a
        // range that starts today.
        d.field(QStringLiteral("fechacreacion")).setValue(QDate::currentDate().startOfDay());
    });
    if (cbFechas) {
        cbFechas->addItem(QStringLiteral("5 AÑOS"));
        cbFechas->setCurrentIndex(-1);
        // activated fires only on the user's choice, even of the same entry again, so clearing the
        // index above runs no report.
        connect(cbFechas, &QComboBox::activated, this, [this](int i) {
            accion([&] {
                // Recognised by its text, so the number of entries already in the box does not
                // matter. In 2024 it gives 1 January 2020 to 31 December 2024: five calendar years
                // with the current one. The dates must be set before Generar runs; for other
                // entries this handler leaves them alone.
                if (cbFechas->itemText(i) == QStringLiteral("5 AÑOS")) {
                    const int y = QDate::currentDate().year();
                    desde->setDate(QDate(y - 4, 1, 1));
                    hasta->setDate(QDate(y, 12, 31));
                }
                Generar();
            });
        });
    }
}

void TfrmInformeProformasPedimentos::showEvent(QShowEvent *event)
{
    TfrmInformeA24DAC::showEvent(event);
    if (!abierta_) {
        // Set before the query opens, so an open that fails is not tried again at the next show.
        abierta_ = true;
        // Open with no filter values: the grid starts empty, ready for new rows.
        accion([this] {
            // A null :desde makes the date comparison null for every row, so none passes, yet the
            // dataset is open with its fields and can take inserts.
            qInforme.open();
        });
    }
}
