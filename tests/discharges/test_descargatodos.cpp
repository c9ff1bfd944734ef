// The batch discharge dialog driven through its controls: the date it needs, its run as a job
// that the dialog follows every three seconds, the refusal of a second run, a failed run, and
// its errors exported to a workbook.
#include "app/export/hojacalculo.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/frmdescargatodos.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::esperar;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

const QString kOtraSesion =
    QStringLiteral("Ya hay una descarga en proceso en otra sesión. Espere a que termine e intente de nuevo.");

class DescargaTodos : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        e.material(QStringLiteral("MAT-1"));
        const qint64 pt = e.producto(QStringLiteral("PT-1"));
        e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"),
                          QStringLiteral("1"));
        e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
                  QStringLiteral("10"), QStringLiteral("10"));
        // A declaration without its discharge flag: one error row.
        e.importacion(QStringLiteral("SIN-BANDERA"), QStringLiteral("2024-01-02"), 20, QVariant());
        e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"),
                  QStringLiteral("4"));
    }

    // What the progress grid shows, "settings=value" per row.
    static QString progreso(const TfrmDescargaTodos &d)
    {
        QStringList filas;
        for (int r = 0; r < d.GridStatus->model()->rowCount(); ++r)
            filas << d.GridStatus->cellText(r, 0) + QLatin1Char('=') + d.GridStatus->cellText(r, 1);
        filas.sort();
        return filas.join(QLatin1Char(';'));
    }

    static QString estadoMostrado(const TfrmDescargaTodos &d)
    {
        for (int r = 0; r < d.GridStatus->model()->rowCount(); ++r)
            if (d.GridStatus->cellText(r, 0) == QStringLiteral("ESTADO_DESCARGA_"))
                return d.GridStatus->cellText(r, 1);
        return {};
    }

    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
};

} // namespace

TEST_F(DescargaTodos, WithoutADateNothingStarts)
{
    TfrmDescargaTodos d(wexa::EntornoPantalla::de(dm));
    d.show();
    EXPECT_EQ(d.Paginas->tabText(d.Paginas->currentIndex()), QStringLiteral("Errores"));
    d.IniciarDescarga->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Seleccione una fecha hasta")});
    EXPECT_TRUE(d.IniciarDescarga->isEnabled());
    EXPECT_FALSE(d.enCurso());
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from settings where settings = 'ESTADO_DESCARGA_'")).toInt(), 0);
}

// Held up at the flat bill of materials by another session, the run shows its state on the next
// tick of the dialog's own timer; meanwhile the dialog does not close, and a second workstation
// is refused. Once it ends the button comes back, the errors are listed and exported.
TEST_F(DescargaTodos, FollowsTheRunAndExportsItsErrors)
{
    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(freno);
    ASSERT_TRUE(freno.transaction());
    ASSERT_TRUE(f.exec(QStringLiteral("lock table dbo.estructurasml in share mode")));

    TfrmDescargaTodos d(wexa::EntornoPantalla::de(dm));
    d.show();
    d.cxFechaDescarga->setDate(QDate(2024, 2, 1));
    d.IniciarDescarga->click();
    EXPECT_FALSE(d.IniciarDescarga->isEnabled());
    EXPECT_TRUE(d.enCurso());
    d.Paginas->setCurrentIndex(0);
    // No button is pressed: the timer rereads the progress rows.
    ASSERT_TRUE(esperar([&] { return estadoMostrado(d) == QStringLiteral("Creando auxiliar de estructuras"); }))
        << progreso(d).toStdString();
    EXPECT_EQ(progreso(d), QStringLiteral("DOCUMENTO_ACTUAL_DESCARGA_=;ESTADO_DESCARGA_=Creando auxiliar de estructuras;"
                                          "REGISTRO_ACTUAL_DESCARGA_=;TOTAL_REGISTROS_DESCARGA_="));
    EXPECT_FALSE(d.close());
    d.reject();
    EXPECT_TRUE(d.isVisible());

    // Another workstation: its run is refused at once with the engine's text.
    TDescargasdm otraEstacion;
    otraEstacion.conectar(t.params());
    TfrmDescargaTodos otro(wexa::EntornoPantalla::de(otraEstacion));
    otro.show();
    otro.cxFechaDescarga->setDate(QDate(2024, 2, 1));
    bool botonDeVuelta = false;
    usuario.alMostrar = [&](const QString &) { botonDeVuelta = otro.IniciarDescarga->isEnabled(); };
    otro.IniciarDescarga->click();
    ASSERT_TRUE(esperar([&] { return !otro.enCurso() && !usuario.textos().isEmpty(); }));
    EXPECT_EQ(usuario.tomar(), QStringList{kOtraSesion});
    EXPECT_TRUE(botonDeVuelta);
    EXPECT_TRUE(d.enCurso());
    usuario.alMostrar = {};

    freno.rollback();
    ASSERT_TRUE(esperar([&] { return !d.enCurso(); }));
    EXPECT_TRUE(d.IniciarDescarga->isEnabled());
    EXPECT_TRUE(usuario.tomar().isEmpty());
    d.VerStatus->click();
    EXPECT_EQ(estadoMostrado(d), QStringLiteral("PROCESO FINALIZADO CON ERRORES VER LOG"));
    EXPECT_EQ(e.valor(QStringLiteral("select sum(cantutil) from descarga")).toString(), QStringLiteral("4.0000"));

    d.VerErrores->click();
    ASSERT_EQ(d.GridErrores->model()->rowCount(), 1);
    EXPECT_EQ(d.GridErrores->cellText(0, 0), QStringLiteral("SIN-BANDERA"));
    EXPECT_EQ(d.GridErrores->cellText(0, 1), QStringLiteral("02/01/2024"));
    EXPECT_EQ(d.GridErrores->cellText(0, 2), QStringLiteral("ERROR EN DESCARGA SI/NO"));
    EXPECT_EQ(d.GridErrores->cellText(0, 5), QStringLiteral("SIN-BANDERA"));

    // Saved under another extension (under the company header), the workbook takes .xlsx, holds the grid and is opened.
    e.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA', 'EMP010101AAA')"));
    QTemporaryDir dir;
    usuario.guardarComo(dir.filePath(QStringLiteral("errores.txt")));
    d.Exportar->click();
    const QString libro = dir.filePath(QStringLiteral("errores.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(libro)) << usuario.textos().join(QLatin1Char('/')).toStdString()
                                          << QDir(dir.path()).entryList().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("errores.txt"))));
    ASSERT_EQ(usuario.abiertos().size(), 1);
    EXPECT_EQ(usuario.abiertos().front().toLocalFile(), libro);
    const wexa::LibroCalculo leido = wexa::LeerLibroCalculo(libro);
    const wexa::HojaCalculo &hoja = *leido.hojaActiva();
    QStringList titulos, fila;
    int renglon = -1;
    for (int r = 0; r <= hoja.ultimaFila() && renglon < 0; ++r)
        if (hoja.celda(0, r).toString() == QStringLiteral("PEDIMENTO"))
            renglon = r;
    ASSERT_GE(renglon, 0);
    for (int c = 0; c < 7; ++c) {
        titulos << hoja.celda(c, renglon).toString();
        fila << hoja.celda(c, renglon + 1).toString();
    }
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("PEDIMENTO"), QStringLiteral("FECHA"), QStringLiteral("MENSAJE"),
                                    QStringLiteral("DOCUMENTO EXPORTACION"), QStringLiteral("PRODUCTO"),
                                    QStringLiteral("IMPORTACION"), QStringLiteral("MATERIAL")}));
    EXPECT_EQ(fila.at(0), QStringLiteral("SIN-BANDERA"));
    EXPECT_EQ(fila.at(2), QStringLiteral("ERROR EN DESCARGA SI/NO"));
    EXPECT_EQ(hoja.ultimaFila(), renglon + 1);

    // A cancelled save dialog writes nothing.
    usuario.guardarComo(QString());
    d.Exportar->click();
    EXPECT_EQ(usuario.abiertos().size(), 1);

    EXPECT_TRUE(d.close());
}

// A run that fails gives the buttons back first and then shows the server's text, once.
TEST_F(DescargaTodos, AFailedRunShowsTheServersTextAfterTheButtonsComeBack)
{
    e.call(QStringLiteral("create function dbo.falla_prueba() returns trigger language plpgsql as"
                          " $$ begin raise exception 'falla de prueba en la estructura'; end $$"));
    e.call(QStringLiteral("create trigger falla_prueba before insert on dbo.estructurasml"
                          " for each row execute function dbo.falla_prueba()"));
    TfrmDescargaTodos d(wexa::EntornoPantalla::de(dm));
    d.show();
    d.cxFechaDescarga->setDate(QDate(2024, 2, 1));
    bool botonDeVuelta = false;
    usuario.alMostrar = [&](const QString &) { botonDeVuelta = d.IniciarDescarga->isEnabled() && !d.enCurso(); };
    d.IniciarDescarga->click();
    ASSERT_TRUE(esperar([&] { return !d.enCurso() && !usuario.textos().isEmpty(); }));
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("falla de prueba en la estructura")});
    EXPECT_TRUE(botonDeVuelta);
    d.VerStatus->click();
    EXPECT_EQ(estadoMostrado(d), QStringLiteral("PROCESO INTERRUMPIDO POR ERROR (Creando auxiliar de estructuras): "
                                                "falla de prueba en la estructura"));
    EXPECT_TRUE(d.close());
}
