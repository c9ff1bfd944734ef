/*
 * Shows and edits the extras_salidas rows of one outgoing document through a single dataset shared
 * by a navigator and a grid. The constructor only wires these together; the query runs when the
 * window is shown, so the caller has to set Skey before that. Skey then serves twice, as the
 * filter of the query and as the link written into each posted row, which keeps new rows in the
 * list they were added from.
 */
#include "outgoing/frmextras.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/textossql.h"

#include <QVBoxLayout>

#include <cmath>

namespace wexa {

// The database generates extraskey and the insert hands it back, which gives a new row the key
// that the other three statements look rows up by.
const TextosPantalla TFrmExtras::Sql{{
    .unidad = QStringLiteral("FrmExtras"),
    .clase = QStringLiteral("TFrmExtras"),
    .titulo = QStringLiteral("Extras"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qextras"), QStringLiteral("select * from extras_salidas where skey = :SKEY order by extraskey")},
        {QStringLiteral("qextras.insert"),
         QStringLiteral("insert into extras_salidas (skey, extras) values (:Skey, :Extras) returning extraskey")},
        {QStringLiteral("qextras.update"),
         QStringLiteral("update extras_salidas set skey = :Skey, extras = :Extras where extraskey = :old_Extraskey")},
        {QStringLiteral("qextras.delete"), QStringLiteral("delete from extras_salidas where extraskey = :old_Extraskey")},
        {QStringLiteral("qextras.refresh"),
         QStringLiteral("select skey, extras from extras_salidas where extraskey = :Extraskey")},
    }}};

TFrmExtras::TFrmExtras(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmExtras"));
    setWindowTitle(QStringLiteral("Extras"));
    resize(600, 400);
    qextras = new Dataset(&conexion(), this);
    qextras->setObjectName(QStringLiteral("qextras"));
    qextras->setSql(Sql[QStringLiteral("qextras")]);
    // The texts go by position: insert, update, delete, refresh.
    qextras->setUpdateStatements({Sql[QStringLiteral("qextras.insert")], Sql[QStringLiteral("qextras.update")],
                                  Sql[QStringLiteral("qextras.delete")], Sql[QStringLiteral("qextras.refresh")]});
    // A new row belongs to the document whatever the user did.
    qextras->beforePost.add([this](Dataset &d) {
        // Skey is a double but the key is whole, so 1234.0 is written as 1234; showEvent()
        // converts it the same way, so filter and link agree.
        d.field(QStringLiteral("Skey")).setValue(static_cast<qint64>(std::trunc(Skey)));
    });
    dsExtras_ = new DataSource(qextras, this);
    auto *marco = new QVBoxLayout(contenido());
    navegador = new DBNavigator(contenido());
    navegador->setObjectName(QStringLiteral("navegador"));
    navegador->setDataSource(dsExtras_);
    marco->addWidget(navegador);
    grid = new DataGrid(contenido());
    grid->setObjectName(QStringLiteral("grid"));
    grid->setDataSource(dsExtras_);
    grid->setColumns({GridColumn{QStringLiteral("Extras"), QStringLiteral("Extras")}});
    marco->addWidget(grid, 1);
}

void TFrmExtras::showEvent(QShowEvent *e)
{
    Pantalla::showEvent(e);
    accion([this] {
        // Closing first makes a window shown again for another document run the query with the new
        // key.
        qextras->close();
        qextras->setParam(QStringLiteral("SKEY"), static_cast<qint64>(std::trunc(Skey)));
        qextras->open();
    });
}

} // namespace wexa
