// The catalogue loads from spreadsheets: each member on a small workbook with a bad row, the
// load as one transaction under its lock, and "Importar" through the wizard and the progress
// dialog with its error list.
#include "app/data/error.h"
#include "app/export/asistentecarga.h"
#include "app/export/libroexcel.h"
#include "app/jobs/dlgprogreso.h"
#include "app/wizard/asistentecargadlg.h"
#include "app/forms/cargas.h"
#include "catalogs/cargas.h"
#include "tests/catalogs/ayuda.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace wexa::catalogos;
using prueba::CatalogoTest;

namespace {

// Adds to the shared fixture a row or more in each catalogue, a way to write workbooks and a way
// to load them without showing the wizard. Tests write a sheet with libro, load it with cargar and
// compare tables through lista.
class CargaTest : public CatalogoTest {
protected:
    void SetUp() override
    {
        // The base goes first because exec needs the database it creates.
        CatalogoTest::SetUp();
        // One earlier row per catalogue, with code X-0 style names, shows what a load does to
        // existing records. The fixed keys 500, 50, 10 and 20 make the next ones predictable: a
        // new material gets 501. Each unit has a code and a number (PZA and 6), so sheets can use
        // either, and warehouse 40 is there for the division MP.
        exec(QStringLiteral(
            "insert into unidad values ('KG', 'KILO', '1'), ('PZA', 'PIEZA', '6');"
            "insert into almacen values (40, 'MP', 'Materia prima');"
            "insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo) values"
            " (500, 'M-0', 'Previo', 'KG', 'KG', 'MAT');"
            "insert into productos (productokey, cve_producto, nombre) values (50, 'PT-0', 'Previo');"
            "insert into proveedores (clave, nombre, idfiscal, proveedorkey) values ('P-0', 'PREVIO', 'X', 10);"
            "insert into clientes (clave, nombre, idfiscal, clientekey) values ('C-0', 'PREVIO', 'Y', 20);"
            "insert into agentes (clave, nombre, patente) values ('A-0', 'PREVIO', '3000')"));
    }

    // Writes a workbook with titulos as its columns and one row per entry of filas, whose values
    // follow the order of the titles. It returns the full path, ready for cargar, and Guardar
    // comes before that because the file is then read back from disk. Tests use a different nombre
    // for each book, since they share dir.
    QString libro(const QString &nombre, const QStringList &titulos, const QList<QVariantList> &filas)
    {
        const QString archivo = dir.filePath(nombre);
        wexa::TWexaLibroExcel l(archivo, titulos);
        for (const QVariantList &f : filas)
            l.Agregar(f);
        l.Guardar();
        return archivo;
    }

    // The wizard's core over the workbook, as "Realizar Carga" checks it, and the load.
    qint64 cargar(const CargaCatalogo &c, const QString &archivo)
    {
        // The assistant works directly on the fixture's connection and takes its target table, key
        // and optional columns from the catalogue's description. These are set before iniciar, and
        // the workbook is opened after it, so that the loop below finds the sheet's columns
        // already linked in xlsCampo.
        wexa::AsistenteCarga a(conexion->db());
        a.tableName = c.tablaAsistente;
        a.noObligatorios = c.noObligatorios;
        a.tabla = c.tabla;
        a.campokey = c.campokey;
        a.iniciar();
        a.abrirArchivo(archivo);
        // The optional columns that the sheet carries are marked to be loaded, as the user does
        // in the wizard's link grid.
        for (wexa::CampoDestino &campo : a.campos())
            if (!campo.xlsCampo.isEmpty())
                campo.obligatorio = QStringLiteral("SI");
        // A value here is an objection to the sheet as a whole. Bad rows are not objections: they
        // pass this check and end up in the load's error list. The check is an EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        const std::optional<wexa::AsistenteCarga::Resultado> error = a.revisar();
        EXPECT_FALSE(error.has_value()) << (error ? error->mensaje.toStdString() : std::string());
        return EjecutarCarga(conexion->db(), c, &a);
    }

    // Folds a query into one string so that a whole table can be compared at once. The query must
    // give a single text column, which t(x) names x. Values are sorted as text, not in load order,
    // and repeats are kept: rows B, A, A give "A | A | B". No rows give an empty string.
    QString lista(const QString &sql) const { return valor(QStringLiteral("select string_agg(x, ' | ' order by x) from (") + sql + QStringLiteral(") t(x)")).toString(); }

    // The workbooks live here and are deleted with the fixture, which gtest creates anew for each
    // test.
    QTemporaryDir dir;
};

} // namespace

// Runs the six catalogue loads one after another on the same database, and checks for each the row
// count, the error list and the resulting catalogue. The order of the cases matters: the fixed
// assets are loaded over the materials left by the first case.
TEST_F(CargaTest, EachLoadMergesItsGoodRowsAndListsTheBadOne)
{
    // One load: the sheet to write, then two queries with the text that lista must return for
    // each. Expected texts therefore have to be written in sorted order.
    struct Caso {
        const CargaCatalogo &carga;
        QStringList titulos;
        QList<QVariantList> filas;
        // Pairs the code with its error, so the test also proves which row was rejected.
        QString errores;     // select of the error rows as text
        QString esperados;
        // Includes the keys where the load assigns them, so that numbering is checked too.
        QString catalogo;    // select of the catalogue rows as text
        QString enCatalogo;
    };
    // In the materials, unit "6" resolves to PZA and "kg" to KG, the 0.5 under KG becomes the
    // factor KG=0.50000000, and division MP becomes warehouse 40. M-0 already exists and keeps its
    // data without being an error. In the assets M-0 does change, to type AF; its "-" shows that
    // at least one of brand, model and serial number stayed null, as || with a null gives null. In
    // the products a unit's description is not accepted, so PT-3 collects two errors in one row. A
    // repeated supplier code rejects both rows, and client C-0 keeps its old name.
    const Caso casos[] = {
        {CargaMateriales(),
         {QStringLiteral("ClaveMaterial"), QStringLiteral("Descripcion Comercial"), QStringLiteral("UnidadComercial"),
          QStringLiteral("UnidadTarifa"), QStringLiteral("Fraccion"), QStringLiteral("KG"), QStringLiteral("DIVISION")},
         {{QStringLiteral("M-2"), QStringLiteral("Tornillo"), QStringLiteral("6"), QStringLiteral("kg"), QStringLiteral("73181599"), 0.5, QStringLiteral("MP")},
          {QStringLiteral("M-1"), QStringLiteral("Resina"), QStringLiteral("KG"), QStringLiteral("KG"), QStringLiteral("39011001"), 0, QVariant()},
          {QStringLiteral("M-3"), QStringLiteral("Pintura"), QStringLiteral("XX"), QStringLiteral("KG"), QStringLiteral("32081001"), 0, QVariant()},
          {QStringLiteral("M-0"), QStringLiteral("Ya estaba"), QStringLiteral("KG"), QStringLiteral("KG"), QStringLiteral("1"), 0, QVariant()}},
         QStringLiteral("select c.clavematerial || ': ' || e.error from ecargamaterial e join cargamaterial c using (cargamaterialkey)"),
         QStringLiteral("M-3: UNIDAD COMERCIAL NO VALIDA: XX"),
         QStringLiteral("select m.materialkey || ' ' || m.clave || ' ' || rtrim(m.unidad) || ' ' || rtrim(m.unidadt) || ' '"
                        " || rtrim(m.tipo) || ' ' || coalesce(m.tipom, '-') || ' ' || coalesce(m.almacenkey::text, '-') || ' '"
                        " || coalesce((select string_agg(f.unidadconvertir || '=' || f.factor, ',') from factoresmp f"
                        " where f.materialkey = m.materialkey), '-') from material m"),
         // New materials keyed in the sheet's order.
         QStringLiteral("500 M-0 KG KG MAT - - - | 501 M-2 PZA KG MAT IMPORTADO 40 KG=0.50000000 | 502 M-1 KG KG MAT IMPORTADO - -")},
        {CargaActivos(),
         {QStringLiteral("ClaveMaterial"), QStringLiteral("DescripcionComercial"), QStringLiteral("UnidadComercial"),
          QStringLiteral("UnidadTarifa"), QStringLiteral("Fraccion"), QStringLiteral("MARCA"), QStringLiteral("MODELO"),
          QStringLiteral("NumeroSerie")},
         {{QStringLiteral("AF-1"), QStringLiteral("Prensa"), QStringLiteral("PZA"), QStringLiteral("PZA"), QStringLiteral("84623901"),
           QStringLiteral("ACME"), QStringLiteral("P-20"), QStringLiteral("S123")},
          {QStringLiteral("AF-2"), QString(), QStringLiteral("PZA"), QStringLiteral("PZA"), QStringLiteral("84623901"),
           QStringLiteral("ACME"), QStringLiteral("P-30"), QStringLiteral("S124")},
          {QStringLiteral("M-0"), QStringLiteral("Ya estaba"), QStringLiteral("KG"), QStringLiteral("KG"), QStringLiteral("1"),
           QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}},
         QStringLiteral("select c.clavematerial || ': ' || e.error from ecargamaterial e join cargamaterial c using (cargamaterialkey)"),
         QStringLiteral("AF-2: FALTA LA DESCRIPCION"),
         QStringLiteral("select clave || ' ' || rtrim(tipo) || ' ' || coalesce(marca || '/' || modelo || '/' || numero_serie, '-')"
                        " from material"),
         // Every code of the sheet is a fixed asset now, also the one that was a material before.
         QStringLiteral("AF-1 AF ACME/P-20/S123 | M-0 AF - | M-1 MAT - | M-2 MAT -")},
        {CargaProductos(),
         {QStringLiteral("CVE_PRODUCTO"), QStringLiteral("NOMBRE"), QStringLiteral("UNIDAD"), QStringLiteral("fraccion")},
         {{QStringLiteral("PT-2"), QStringLiteral("Arnes"), QStringLiteral("6"), QStringLiteral("85443001")},
          {QStringLiteral("PT-1"), QStringLiteral("Cable"), QStringLiteral("pza"), QStringLiteral("85444201")},
          {QStringLiteral("PT-3"), QString(), QStringLiteral("PIEZA"), QStringLiteral("85444201")}},
         QStringLiteral("select t.cve_producto || ': ' || e.error from ecargaproducto e join tmpproductos t"
                        " on t.tmpproductokey = e.cargaproductokey"),
         QStringLiteral("PT-3: FALTA LA DESCRIPCION, UNIDAD NO VALIDA: PIEZA"),
         QStringLiteral("select productokey || ' ' || cve_producto || ' ' || coalesce(rtrim(unidad), '-') from productos"),
         QStringLiteral("50 PT-0 - | 51 PT-2 PZA | 52 PT-1 PZA")},
        {CargaProveedores(),
         {QStringLiteral("Clave"), QStringLiteral("Nombre"), QStringLiteral("Idfiscal"), QStringLiteral("Tipone"), QStringLiteral("Colonia")},
         {{QStringLiteral("P-2"), QStringLiteral("DOS"), QStringLiteral("RFC2"), QStringLiteral("NACIONAL"), QStringLiteral("CENTRO")},
          {QStringLiteral("P-1"), QStringLiteral("UNO"), QStringLiteral("RFC1"), QStringLiteral("NACIONAL"), QVariant()},
          {QStringLiteral("P-3"), QStringLiteral("TRES"), QStringLiteral("RFC3"), QStringLiteral("EXTRANJERO"), QVariant()},
          {QStringLiteral("P-3"), QStringLiteral("TRES BIS"), QStringLiteral("RFC4"), QStringLiteral("EXTRANJERO"), QVariant()}},
         QStringLiteral("select clave || ': ' || error from ecargaproveedores"),
         QStringLiteral("P-3: EXISTEN CLAVES DUPLICADAS | P-3: EXISTEN CLAVES DUPLICADAS"),
         // Keys from the counter, in code order: the first new one is the largest + 1.
         QStringLiteral("select proveedorkey || ' ' || rtrim(clave) || ' ' || coalesce(nullif(rtrim(colonia), ''), '-') from proveedores"),
         QStringLiteral("10 P-0 - | 11 P-1 - | 12 P-2 CENTRO")},
        {CargaClientes(),
         {QStringLiteral("Clave"), QStringLiteral("Nombre"), QStringLiteral("Idfiscal"), QStringLiteral("Tipone")},
         {{QStringLiteral("C-1"), QStringLiteral("UNO"), QStringLiteral("RFC1"), QStringLiteral("NACIONAL")},
          {QStringLiteral("C-2"), QStringLiteral("DOS"), QString(), QStringLiteral("NACIONAL")},
          {QStringLiteral("C-0"), QStringLiteral("OTRO NOMBRE"), QStringLiteral("RFC0"), QStringLiteral("NACIONAL")}},
         QStringLiteral("select clave || ': ' || error from ecargaclientes"),
         QStringLiteral("C-2: EL ID FISCAL NO PUEDE IR VACIO"),
         QStringLiteral("select clientekey || ' ' || rtrim(clave) || ' ' || nombre from clientes"),
         QStringLiteral("20 C-0 PREVIO | 21 C-1 UNO")},
        {CargaAgentes(),
         {QStringLiteral("Clave"), QStringLiteral("Patente"), QStringLiteral("Nombre")},
         {{QStringLiteral("A-1"), QStringLiteral("3001"), QStringLiteral("UNO")},
          {QStringLiteral("A-2"), QStringLiteral("12345"), QStringLiteral("DOS")}},
         QStringLiteral("select clave || ': ' || error from ecargaagentes"),
         QStringLiteral("A-2: la longitud de la patente es erronea"),
         QStringLiteral("select rtrim(clave) || ' ' || rtrim(patente) || ' ' || coalesce(nombre, '-') from agentes"),
         QStringLiteral("A-0 3000 PREVIO | A-1 3001 UNO")},
    };
    // Numbers the workbooks, carga1.xlsx to carga6.xlsx, so that no case overwrites another's
    // file.
    int n = 0;
    for (const Caso &c : casos) {
        // Names the staging table in any failure below, since the checks are the same lines for
        // every case.
        SCOPED_TRACE(c.carga.tabla.toStdString());
        const QString archivo = libro(QStringLiteral("carga%1.xlsx").arg(++n), c.titulos, c.filas);
        // The count covers the whole sheet, including bad rows and codes already known: 4 for the
        // materials, of which only 2 are new.
        EXPECT_EQ(cargar(c.carga, archivo), c.filas.size());
        // Materials and assets share one error table. The second case expects only AF-2, so the
        // M-3 error of the first must be gone by then: a load replaces the previous list.
        EXPECT_EQ(lista(c.errores), c.esperados);
        EXPECT_EQ(lista(c.catalogo), c.enCatalogo);
    }
}

// Checks two guarantees: a load that fails at its last step leaves no trace, and a second session
// cannot load the same staging table at the same time. The failure is forced with a trigger that
// rejects inserts into material.
TEST_F(CargaTest, ALoadIsWholeOrNothingAndOneAtATimePerStagingTable)
{
    const QStringList titulos{QStringLiteral("ClaveMaterial"), QStringLiteral("DescripcionComercial"),
                              QStringLiteral("UnidadComercial"), QStringLiteral("UnidadTarifa"), QStringLiteral("Fraccion")};
    // One good row and one with an unknown unit, so that the staging table, the error list and the
    // catalogue all hold something that a broken rollback would change.
    const QString primera = libro(QStringLiteral("primera.xlsx"), titulos,
                                  {{QStringLiteral("M-1"), QStringLiteral("Resina"), QStringLiteral("KG"), QStringLiteral("KG"), QStringLiteral("1")},
                                   {QStringLiteral("M-9"), QStringLiteral("Mala"), QStringLiteral("ZZ"), QStringLiteral("KG"), QStringLiteral("1")}});
    cargar(CargaMateriales(), primera);
    // A snapshot of the three tables in one string. With union all a code present in two of them
    // counts twice, as M-1 does in the staging table and the catalogue, so losing either copy
    // would show.
    const QString antes = lista(QStringLiteral("select clavematerial from cargamaterial union all select error from ecargamaterial"
                                               " union all select clave from material"));

    // The last step fails: the staging table, the error list and the catalogue stay as they were.
    exec(QStringLiteral("create function dbo.sin_altas() returns trigger language plpgsql as"
                        " $$ begin raise exception 'alta rechazada'; end $$;"
                        "create trigger sin_altas before insert on dbo.material for each row execute function dbo.sin_altas()"));
    // The only row is valid, so nothing but the trigger can stop this load, and it does so once
    // the merge reaches the catalogue.
    const QString segunda = libro(QStringLiteral("segunda.xlsx"), titulos,
                                  {{QStringLiteral("M-2"), QStringLiteral("Tornillo"), QStringLiteral("PZA"), QStringLiteral("KG"), QStringLiteral("1")}});
    try {
        // Reaching the next line means that no exception came, which is a failure of the test.
        cargar(CargaMateriales(), segunda);
        ADD_FAILURE() << "sin error";
    } catch (const wexa::Error &e) {
        // The exception carries the trigger's own text, with nothing added by the driver.
        EXPECT_EQ(e.mensaje(), QStringLiteral("alta rechazada"));
    }
    EXPECT_EQ(lista(QStringLiteral("select clavematerial from cargamaterial union all select error from ecargamaterial"
                                   " union all select clave from material")),
              antes);
    // The key counter still has exactly one row for the table after the failed load.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from generadores where tabla = 'material'")).toInt(), 1);

    // While another workstation loads the same staging table, a load is refused at once.
    QSqlDatabase otra = db->openConnection(QStringLiteral("otra-estacion"));
    QSqlQuery q(otra);
    // The lock is taken inside an open transaction so that it is still held when the other session
    // asks for it.
    ASSERT_TRUE(otra.transaction());
    // The name is written here in mixed case and below in lower case: both must mean the same
    // lock.
    ASSERT_TRUE(q.exec(QStringLiteral("select dbo.carga_candado('CargaMaterial')"))) << q.lastError().text().toStdString();
    // This session has no transaction open, so the refused statement does not spoil it for the
    // query on tmpproductos further down. Within a transaction PostgreSQL would reject everything
    // after the first error.
    QSqlQuery espera(conexion->db());
    EXPECT_FALSE(espera.exec(QStringLiteral("select dbo.carga_candado('cargamaterial')")));
    // 55P03 is PostgreSQL's lock_not_available: the call fails instead of waiting for the other
    // session.
    EXPECT_EQ(espera.lastError().nativeErrorCode(), QStringLiteral("55P03"));
    // deSql turns the database error into the message meant for the user, which names the busy
    // table.
    EXPECT_EQ(wexa::Error::deSql(espera.lastError()).mensaje(),
              QStringLiteral("Otra carga de cargamaterial está en curso; intente de nuevo cuando termine."));
    // Another staging table is free meanwhile.
    EXPECT_TRUE(espera.exec(QStringLiteral("select dbo.carga_candado('tmpproductos')")));
    // Ends the transaction opened for the other workstation, which changed no data.
    otra.rollback();
}

namespace {

// Runs `accion` once a message dialog (one with the system's message text) is up.
void cuandoHayaMensaje(std::function<void(QDialog *, const QString &)> accion)
{
    // The function lives on the heap and holds a pointer to itself, so that it can schedule its
    // own next attempt. Each timer runs a copy, and the original is deleted once the message is
    // found.
    auto *intento = new std::function<void()>;
    *intento = [accion, intento] {
        // The search is by the Message label and not by class, because the wizard is a modal
        // QDialog too and would be taken for the message.
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *m = d ? d->findChild<QLabel *>(QStringLiteral("Message")) : nullptr;
        if (m) {
            // The action is copied and the heap function freed first, as the action may close
            // dialogs and set further timers.
            std::function<void(QDialog *, const QString &)> a = accion;
            delete intento;
            a(d, m->text());
        } else {
            // No message yet: looks again in 10 ms, which leaves the event loop free to run the
            // load.
            QTimer::singleShot(10, *intento);
        }
    };
    // The first attempt waits for the event loop, so the call returns at once and can come before
    // the step that opens the dialog.
    QTimer::singleShot(0, *intento);
}

} // namespace

// Goes through the import as a user would: wizard, progress dialog, final message, error window
// and export. Modal dialogs block the code that opens them, so each reaction is scheduled before
// the action that brings its dialog up. The last part leaves the wizard without loading and
// compares suppliers with materials.
TEST_F(CargaTest, ImportarRunsTheWizardsLoadAsAJobAndTheErrorDialogListsAndExportsIt)
{
    // P-2 has an empty Idfiscal and is the row that must be rejected.
    const QString archivo = libro(QStringLiteral("proveedores.xlsx"),
                                  {QStringLiteral("Clave"), QStringLiteral("Nombre"), QStringLiteral("Idfiscal"), QStringLiteral("Tipone")},
                                  {{QStringLiteral("P-1"), QStringLiteral("UNO"), QStringLiteral("RFC1"), QStringLiteral("NACIONAL")},
                                   {QStringLiteral("P-2"), QStringLiteral("DOS"), QString(), QStringLiteral("NACIONAL")}});
    wexa::Pantalla pantalla(entorno());
    // The lambdas below write to these two by reference while ImportarCatalogo is running.
    QString terminado;
    bool vioProgreso = false;
    prueba::cuandoAparezca<TAsistenteCarga>([&](TAsistenteCarga *w) {
        w->LoadFile(archivo);
        // Only records that the dialog was seen; it is left alone so that the job can finish.
        prueba::cuandoAparezca<wexa::DlgProgreso>([&](wexa::DlgProgreso *) { vioProgreso = true; });
        cuandoHayaMensaje([&](QDialog *m, const QString &texto) {
            terminado = texto;
            m->findChild<QPushButton *>(QStringLiteral("OK"))->click();
            // Queued instead of called, so that the message can close before the wizard under it
            // does. With w as context, Qt drops the call if the wizard no longer exists.
            QTimer::singleShot(0, w, &QDialog::accept);
        });
        // Clicked last, when the watchers for the progress dialog and the final message are
        // already waiting.
        prueba::pulsar(w, "cxButton2");
    });
    // A rejected row does not make the import fail: it returns true with P-2 left out of the
    // catalogue.
    EXPECT_TRUE(ImportarCatalogo(pantalla, CargaProveedores()));
    EXPECT_TRUE(vioProgreso);
    EXPECT_EQ(terminado, QStringLiteral("Proceso Terminado"));
    EXPECT_EQ(lista(QStringLiteral("select rtrim(clave) from proveedores")), QStringLiteral("P-0 | P-1"));

    // "Ver errores" reads the list; "Exportar" writes it and opens the workbook.
    TFrmErrorproveedor errores(entorno());
    EXPECT_EQ(errores.windowTitle(), QStringLiteral("Errores"));
    // Creating the window does not run the query; the list is read when the button is pressed.
    EXPECT_FALSE(errores.Lista->qErrores.isActive());
    prueba::pulsar(&errores, "VerErrores");
    ASSERT_EQ(errores.Lista->qErrores.recordCount(), 1);
    EXPECT_EQ(errores.Lista->qErrores.field(QStringLiteral("error")).asString(), QStringLiteral("EL ID FISCAL NO PUEDE IR VACIO"));
    // fileNameEdit is the name Qt gives to the line edit of its own file dialog, so this relies on
    // the non-native one. The name is typed without an extension.
    prueba::cuandoAparezca<QFileDialog>([this](QFileDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(dir.filePath(QStringLiteral("errores")));
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
    });
    prueba::pulsar(&errores, "ExportarErrores");
    // The export added .xlsx to the typed name and handed that same file to the shell hook.
    EXPECT_EQ(abiertos, QStringList{dir.filePath(QStringLiteral("errores.xlsx"))});
    // Nothing went through the error hook from the import to the export.
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();

    // Left without loading: the suppliers' merge runs on the emptied table and clears its list;
    // the materials' staging table is only emptied (its list is read through it).
    exec(QStringLiteral("insert into cargamaterial (clavematerial) values ('VIEJA');"
                        "insert into ecargamaterial select cargamaterialkey, 'VIEJO' from cargamaterial"));
    prueba::cuandoAparezca<TAsistenteCarga>([](TAsistenteCarga *w) { w->reject(); });
    // Returns true although the wizard was rejected, while the same exit returns false for the
    // materials below, where no merge runs.
    EXPECT_TRUE(ImportarCatalogo(pantalla, CargaProveedores()));
    // The P-2 error from the first import was still listed until this call.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from ecargaproveedores")).toInt(), 0);
    prueba::cuandoAparezca<TAsistenteCarga>([](TAsistenteCarga *w) { w->reject(); });
    EXPECT_FALSE(ImportarCatalogo(pantalla, CargaMateriales()));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from cargamaterial")).toInt(), 0);
    // The old error row outlives its staging row, but a list that joins the two tables by
    // cargamaterialkey no longer shows it.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from ecargamaterial")).toInt(), 1);
}
