/*
 * Shows two read-only grids for one declaration number, one on the glosa table and one on the
 * comparison view. The constructor builds both datasets and ties them to their grids but opens
 * neither. Pressing the button calls verInformes(), which hands the text of the box to both
 * queries and opens them, so the two tabs answer for the same number. The column lists are fixed
 * here and refer to the query's fields by name.
 */
#include "incoming/frmverglosa.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/datagrid.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa {

// Both texts take the same :pedimento, which lets verInformes() treat them alike. The quotes
// around PedimentoA24 are needed because PostgreSQL folds unquoted names to lower case.
const TextosPantalla TfrmVerGlosa::Sql{{
    .unidad = QStringLiteral("frmVerGlosa"),
    .clase = QStringLiteral("TfrmVerGlosa"),
    .titulo = QStringLiteral("Ver Glosa"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("MSGlosa"), QStringLiteral("select * from glosa where pedimentoarmado = :pedimento order by glosakey")},
        {QStringLiteral("MSCompulsa"), QStringLiteral("select * from v_compulsa where \"PedimentoA24\" = :pedimento")},
    }}};

namespace {

// The glosa's columns by their names, three of them with a caption of their own.
QList<GridColumn> ColumnasGlosa()
{
    // Each field name serves as caption too, until it is replaced below.
    QList<GridColumn> glosa;
    for (const char *c : {"PedimentoArmado", "S_Adu", "Patente", "Pedimento", "T_Oper", "Cve_Docto", "R_F_C",
                          "Contribuyente", "Fec_Pago_Real", "Tipo_Ped", "Fraccion", "Sec", "Descripcion", "Pais_OD",
                          "Pais_CV", "Valor_en_Aduana", "Valor_Comercial", "CantU_M_C", "ClaveUMC", "CantU_M_T",
                          "ClaveUMT", "Llave", "c2fp0", "c2fp15", "c3fp0", "c3fp9", "c3fp15", "c6fp0", "c6fp3", "c6fp5",
                          "c6fp9", "c6fp12", "c6fp15"})
        glosa << GridColumn{QString::fromLatin1(c), QString::fromLatin1(c)};
    // These positions count from zero in the list above: 1 is S_Adu, 4 is T_Oper and 5 is
    // Cve_Docto. A name inserted ahead of them shifts the captions onto other columns.
    glosa[1].caption = QStringLiteral("Aduana");
    glosa[4].caption = QStringLiteral("Tipo Operación");
    glosa[5].caption = QStringLiteral("Clave Pedimento");
    return glosa;
}

// The comparison's columns by their names; the last two captioned in full.
QList<GridColumn> ColumnasCompulsa()
{
    QList<GridColumn> compulsa;
    for (const char *c : {"PedimentoGlosa", "SEC GLOSA", "PedimentoA24", "SEC A24", "Clave Pedimento Glosa",
                          "Clave Pedimento A24", "STATUS CLAVE PEDIMENTO", "FechaGlosa", "FechaA24", "STATUS FECHAS",
                          "Fraccion Glosa", "Fraccion A24", "STATUS FRACCION", "Pais OD Glosa", "Pais OD A24",
                          "STATUS PAIS OD", "Pais CV Glosa", "Pais CV A24", "STATUS PAIS CV", "Valor Aduana Glosa",
                          "Valor Aduana A24", "STATUS VALOR ADUANAL", "Valor Comercial Glosa", "Valor Comercial A24",
                          "STATUS VALOR COMERCIAL", "Cantidad UMC Glosa", "Cantidad UMC A24",
                          "STATUS CANTIDAD COMERCIAL", "Cantidad UMT Glosa", "Cantidad UMT A24",
                          "STATUS CANTIDAD TARIFA", "toper", "tipoped"})
        compulsa << GridColumn{QString::fromLatin1(c), QString::fromLatin1(c)};
    // Counted from the end, so toper and tipoped must stay the last two names; columns added
    // before them do no harm.
    compulsa[compulsa.size() - 2].caption = QStringLiteral("TIPO OPERACION");
    compulsa.last().caption = QStringLiteral("TIPO PEDIMENTO");
    return compulsa;
}

} // namespace

TfrmVerGlosa::TfrmVerGlosa(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmVerGlosa"));
    setWindowTitle(QStringLiteral("Ver Glosa"));
    resize(1000, 560);
    auto *marco = new QVBoxLayout(contenido());
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Pedimento:"), contenido()));
    cxTextEdit1 = new QLineEdit(contenido());
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setMinimumWidth(200);
    barra->addWidget(cxTextEdit1);
    btnVerInformes = new QPushButton(QStringLiteral("Ver Informes"), contenido());
    barra->addWidget(btnVerInformes);
    barra->addStretch();
    marco->addLayout(barra);

    // Both datasets stay closed here; they have no value for :pedimento until the button is
    // pressed.
    MSGlosa = new Dataset(&conexion(), this);
    MSGlosa->setObjectName(QStringLiteral("MSGlosa"));
    MSGlosa->setSql(Sql[QStringLiteral("MSGlosa")]);
    MSCompulsa = new Dataset(&conexion(), this);
    MSCompulsa->setObjectName(QStringLiteral("MSCompulsa"));
    MSCompulsa->setSql(Sql[QStringLiteral("MSCompulsa")]);

    paginas = new QTabWidget(contenido());
    // Made without a parent because addTab() hands the grid to the tab widget, which then owns it.
    gridGlosa = new DataGrid;
    gridGlosa->setDataSource(new DataSource(MSGlosa, this));
    gridGlosa->setReadOnly(true);
    gridGlosa->setColumns(ColumnasGlosa());
    paginas->addTab(gridGlosa, QStringLiteral("Glosa"));

    gridCompulsa = new DataGrid;
    gridCompulsa->setDataSource(new DataSource(MSCompulsa, this));
    gridCompulsa->setReadOnly(true);
    gridCompulsa->setColumns(ColumnasCompulsa());
    paginas->addTab(gridCompulsa, QStringLiteral("Compulsa"));
    // The stretch of 1 gives the spare height to the tabs rather than to the bar.
    marco->addWidget(paginas, 1);

    alPulsar(btnVerInformes, [this] { verInformes(); });
}

void TfrmVerGlosa::verInformes()
{
    // A dataset that is already open is closed first, so that the new number takes effect in a
    // fresh query. The text goes in exactly as typed, and both queries compare it for equality.
    for (Dataset *d : {MSGlosa, MSCompulsa}) {
        d->close();
        d->setParam(QStringLiteral("pedimento"), cxTextEdit1->text());
        d->open();
    }
}

} // namespace wexa
