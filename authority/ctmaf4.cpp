#include "authority/ctmaf4.h"

#include "app/data/connection.h"
#include "app/export/exportargrid.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/rejillas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

const wexa::TextosPantalla TfrmDESCCTMAF4::Sql{{
    .unidad = QStringLiteral("DescargasCTMAF4"),
    .clase = QStringLiteral("TfrmDESCCTMAF4"),
    .titulo = QStringLiteral("Informe F4 CTMA"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("LIGACTMA"), QStringLiteral("call dbo.ligactma()")},
        {QStringLiteral("LLENAHISTORIA"), QStringLiteral("call dbo.llenahistoriadescargosf4ctma()")},
        {QStringLiteral("qHistoria"),
         QStringLiteral("select tipocolumna, documento, fecha, anexo, clavepedimento, saldoctma, utilizado, regularizado,"
                        " material, importacion, fraccion, partida, umc, documentoregularizacion, cantidadregularizada"
                        " from historiaf4ctma where sesion = pg_backend_pid()"
                        " order by fecha, descargakey, tipocolumna collate \"C\", historiaf4ctmakey")},
        // A CTM A transfer of an import of key A1 is linked but never pending.
        {QStringLiteral("qPendientes"),
         QStringLiteral("select * from (select btrim(s.documento) as documento, s.fecha, btrim(ps.anexo) as anexo,"
                        " s.cve_pedimento, round(d.cantutil - coalesce(l.cantidad, 0), 4) as saldoctma, d.cantutil,"
                        " coalesce(l.cantidad, 0) as regularizado, p.clave, i.numero_ped as importacion, d.descargakey"
                        " from descarga d join salidas s on s.salidakey = d.salidalink"
                        " join psalidas ps on ps.psalidakey = d.psalidalink"
                        " join partidas p on p.partidakey = d.pentradalink"
                        " join importaciones i on i.ipedimentokey = p.importacionlink"
                        " left join lateral (select sum(x.cantidad) as cantidad from descdirctma x"
                        " where x.descargakey = d.descargakey) l on true"
                        " where s.cve_pedimento = 'CT' and btrim(ps.anexo) = 'A'"
                        " and coalesce(i.cve_pedimento, '') <> 'A1') t"
                        " where t.saldoctma > 0.001 order by t.fecha, t.documento collate \"C\", t.descargakey")},
    }}};

namespace {

QPushButton *boton(QWidget *parent, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

} // namespace

TfrmDESCCTMAF4::TfrmDESCCTMAF4(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qHistoria(&conexion(), this), qPendientes(&conexion(), this),
      dsHistoria(&qHistoria, this), dsPendientes(&qPendientes, this)
{
    setObjectName(QStringLiteral("frmDESCCTMAF4"));
    setWindowTitle(QStringLiteral("Informe F4 CTMA"));
    qHistoria.setObjectName(QStringLiteral("qHistoria"));
    qPendientes.setObjectName(QStringLiteral("qPendientes"));
    qHistoria.setSql(Sql[QStringLiteral("qHistoria")]);
    qPendientes.setSql(Sql[QStringLiteral("qPendientes")]);

    auto *marco = new QVBoxLayout(contenido());
    auto *titulo = new QLabel(QStringLiteral("Informe F4 CTMA"), contenido());
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 3);
    titulo->setFont(f);
    marco->addWidget(titulo);

    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    auto *aplicados = new QWidget(cxPageControl1);
    auto *col = new QVBoxLayout(aplicados);
    auto *fila = new QHBoxLayout;
    btnAplicar = boton(aplicados, "btnAplicar", QStringLiteral("APLICAR "));
    btnVerInformes = boton(aplicados, "btnVerInformes", QStringLiteral("Ver Informes"));
    btnExportarHistoria = boton(aplicados, "btnExportarHistoria", QStringLiteral("Exportar"));
    for (QPushButton *b : {btnAplicar, btnVerInformes, btnExportarHistoria})
        fila->addWidget(b);
    fila->addStretch(1);
    col->addLayout(fila);
    cxGrid1 = wexa::Rejilla(aplicados, "cxGrid1", &dsHistoria, {}, {.pie = true});
    cxGrid1->setColumns({{QStringLiteral("tipocolumna"), QStringLiteral("Tipo Columna")},
                         {QStringLiteral("documento"), QStringLiteral("Documento")},
                         {QStringLiteral("fecha"), QStringLiteral("Fecha")},
                         {QStringLiteral("anexo"), QStringLiteral("Anexo")},
                         {QStringLiteral("clavepedimento"), QStringLiteral("Clave Pedimento")},
                         {QStringLiteral("saldoctma"), QStringLiteral("Saldo CTMA")},
                         {QStringLiteral("utilizado"), QStringLiteral("Utilizado")},
                         {QStringLiteral("regularizado"), QStringLiteral("Regularizado")},
                         {QStringLiteral("material"), QStringLiteral("Material")},
                         {QStringLiteral("importacion"), QStringLiteral("Importacion")},
                         {QStringLiteral("fraccion"), QStringLiteral("Fraccion")},
                         {QStringLiteral("partida"), QStringLiteral("Partida")},
                         {QStringLiteral("umc"), QStringLiteral("UMC")},
                         {QStringLiteral("documentoregularizacion"), QStringLiteral("Documento Regularizacion")},
                         {QStringLiteral("cantidadregularizada"), QStringLiteral("Cantidad Regularizada")}});
    col->addWidget(cxGrid1, 1);
    cxPageControl1->addTab(aplicados, QStringLiteral("F4 APLICADOS"));

    auto *pendientes = new QWidget(cxPageControl1);
    auto *col2 = new QVBoxLayout(pendientes);
    btnExportarPendientes = boton(pendientes, "btnExportarPendientes", QStringLiteral("Exportar"));
    col2->addWidget(btnExportarPendientes, 0, Qt::AlignLeft);
    cxGrid2 = wexa::Rejilla(pendientes, "cxGrid2", &dsPendientes, {}, {.pie = true});
    col2->addWidget(cxGrid2, 1);
    cxPageControl1->addTab(pendientes, QStringLiteral("Pendientes de regularizar"));
    marco->addWidget(cxPageControl1, 1);

    declararTitulo(titulo);
    alPulsar(btnAplicar, [this] { Aplicar(); });
    alPulsar(btnVerInformes, [this] { VerInformes(); });
    alPulsar(btnExportarHistoria, [this] { wexa::ExportarGridConDialogo(cxGrid1, this); });
    alPulsar(btnExportarPendientes, [this] { wexa::ExportarGridConDialogo(cxGrid2, this); });
}

void TfrmDESCCTMAF4::Aplicar()
{
    wexa::Dataset paso(&conexion());
    paso.setSql(Sql[QStringLiteral("LIGACTMA")]);
    paso.execSql();
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

void TfrmDESCCTMAF4::VerInformes()
{
    // The history is this connection's own rows.
    wexa::Dataset paso(&conexion());
    paso.setSql(Sql[QStringLiteral("LLENAHISTORIA")]);
    paso.execSql();
    for (wexa::Dataset *q : {&qHistoria, &qPendientes}) {
        q->close();
        q->open();
    }
    for (wexa::DataGrid *g : {cxGrid1, cxGrid2})
        g->tableView()->resizeColumnsToContents();
    MostrarMensaje(QStringLiteral("Reporte generado"));
}
