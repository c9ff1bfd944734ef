// The balance, declaration, catalogue and glosa report screens, opened from the dispatcher on
// the demo company and run as a user runs them; a small company worked out by hand for the
// screens that do more than show their query.
#include "reports/bases.h"
#include "reports/compulsa.h"
#include "reports/declaraciones.h"
#include "reports/registro.h"
#include "reports/saldos.h"
#include "app/widgets/chartview.h"
#include "app/widgets/dbcontrols.h"
#include "tests/app/sesion.h"
#include "tests/export/lectores.h"
#include "tests/reports/apoyo.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>

using wexa::EntornoPantalla;

namespace {

struct CasoPantalla {
    const char *elemento;   // what the user clicks or types
    const char *conteo;     // the rows the demo company has for it
};

const CasoPantalla kPantallas[] = {
    {"Saldos", "select count(*) from pr_informe_saldos(null, null, '')"},
    {"Saldos a la fecha", "select count(*) from informe_saldos_a_fecha(current_date)"},
    {"Saldos PIE", "select 2 * count(*) from partidas"},
    {"CONCENTRADO", "select count(*) from partidas"},
    {"Exportar Saldos", "select count(*) from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                        " where i.cve_pedimento in ('A2', 'IN', 'V1', 'V5') and p.cantidad > 0"},
    {"Importaciones", "select count(*) from partidas"},
    {"Exportaciones", "select count(*) from psalidas"},
    {"Informe importaciones con fracciones sensibles", "select count(*) from v_importacionesfraccionsensible"},
    {"303", "select count(*) from descarga d join psalidas ps on ps.psalidakey = d.psalidalink"
            " join salidas s on s.salidakey = ps.salidalink where ps.paisd in ('USA', 'CAN')"
            " and s.cve_pedimento not in ('F4', 'F5', 'A3')"},
    {"Complementarios", "select count(*) from detalle_complementario"},
    {"Informe Productos", "select count(*) from productos"},
    {"Informe Plantas", "select count(*) from plantas"},
    {"Informe Agentes", "select count(*) from agentes"},
    {"Informe Clientes", "select count(*) from clientes"},
    {"Informe Proveedores", "select count(*) from proveedores"},
    {"Compulsa Detallada", "select count(*) from v_operaciones"},
    {"Compulsa General", "select count(*) from v_compulsa_gen"},
    {"Compulsa Pedimentos", "select count(distinct pedimento) from v_operaciones"},
};

class PantallasDemo : public wexa::test::PruebaInforme {
protected:
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        PruebaInforme::SetUp();
    }
};

} // namespace

TEST_F(PantallasDemo, EveryReportOpensRunsAndGoesToASpreadsheetUnderTheCompanyHeader)
{
    RegistrarPantallasInformes();
    wexa::test::SesionPrueba sesion(t);
    const QString empresa = t.scalar(QStringLiteral("select trim(denominacion) from datosgenerales limit 1")).toString();
    QTemporaryDir dir;
    for (const CasoPantalla &c : kPantallas) {
        SCOPED_TRACE(c.elemento);
        sesion.principal().Outlook1ItemClick(QString::fromUtf8(c.elemento));
        auto *f = qobject_cast<wexa::InformeBase *>(sesion.principal().frmClient.data());
        ASSERT_NE(f, nullptr);
        if (f->desde) {
            f->desde->setDate(QDate(2000, 1, 1));
            f->hasta->setDate(QDate::currentDate().addYears(1));
        }
        if (auto *fecha = qobject_cast<wexa::DBDateEdit *>(f->filtro(QStringLiteral("cxDateEdit1"))))
            fecha->setDate(QDate::currentDate());
        f->botonGenerar->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        auto *grid = f->findChild<wexa::DataGrid *>(QStringLiteral("cxGrid1"));
        ASSERT_NE(grid, nullptr);
        const int n = t.scalar(QString::fromUtf8(c.conteo)).toInt();
        EXPECT_EQ(grid->model()->rowCount(), n);

        const QString archivo = dir.filePath(QString::number(&c - kPantallas) + QStringLiteral(".xlsx"));
        wexa::test::ResponderDialogo(archivo);
        auto *xlsx = f->findChild<QPushButton *>(qobject_cast<wexa::TfrmConsultasG *>(f) ? QStringLiteral("cxButton5")
                                                                                        : QStringLiteral("cxButton4"));
        ASSERT_NE(xlsx, nullptr);
        xlsx->click();
        ASSERT_TRUE(escritorio.mensajes.isEmpty()) << escritorio.mensajes.join('\n').toStdString();
        const QJsonArray filas = wexa::test::LeerConOpenpyxl(archivo, 2000)
                                     .value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                     .value(QStringLiteral("primeras")).toArray();
        ASSERT_GT(filas.size(), n);
        // The company heads the sheet; the grid's rows close it.
        EXPECT_EQ(filas.at(0).toArray().at(0).toString(), empresa);
        int primera = -1;
        for (int i = 0; i < filas.size() && primera < 0; ++i)
            if (filas.at(i).toArray().at(0).toString() == grid->model()->headerData(0, Qt::Horizontal).toString())
                primera = i;
        ASSERT_GE(primera, 0);
        EXPECT_GE(filas.size() - primera - 1, n);
    }
}
