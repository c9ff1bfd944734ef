// Numbers typed as a user types them on a 1366 x 768 screen, into the exchange-rate box of an
// import declaration and into the factor cells of a product's and a material's grid: the point
// marks the decimals and a comma only groups thousands; a comma that groups none, NaN, an
// infinity or more digits than the column keeps is refused with the field's message, and
// nothing is written even when the user saves.
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/formacatalogo.h"
#include "catalogs/registro.h"
#include "incoming/frmimportacion.h"
#include "tests/discharges/usuario.h"
#include "tests/incoming/pantallas.h"

#include <QTableView>

using namespace wexa;
using wexa::test::alAlcance;
using wexa::test::clicEn;
using wexa::test::clicFila;
using wexa::test::columnaDe;
using wexa::test::escribirEnCelda;
using wexa::test::teclearEn;

namespace {

// A null pointer marks a refusal and is compared as a pointer, so it cannot be mixed up with an
// expected text, not even an empty one.
constexpr const char *Rechazado = nullptr;

// One typed text with the outcome for each of the three columns. The same number is written
// differently by type: 1234.5 as a double, 1234.50000000 with the eight fixed decimals of the
// numeric column.
struct Caso {
    const char *tecleado;
    const char *tc;        // importaciones.tc, double precision, as the server writes it
    const char *producto;  // factoresprod.factor, double precision
    const char *material;  // factoresmp.factor, numeric(18,8)
};

// A comma needs exactly three digits in the group after it: "12,345" is 12345, while "12,34" has
// two and "1,2345" four. The order counts, since a refused text must leave the value of the last
// accepted one: the nan and inf rows come after "+0.25" and must still find 0.25.
const Caso Casos[] = {
    {"1,5", Rechazado, Rechazado, Rechazado},
    {"0,5", Rechazado, Rechazado, Rechazado},
    {"12,34", Rechazado, Rechazado, Rechazado},
    {"1,2345", Rechazado, Rechazado, Rechazado},
    {"1,234.50", "1234.5", "1234.5", "1234.50000000"},
    {"12,345", "12345", "12345", "12345.00000000"},
    {" 17.5 ", "17.5", "17.5", "17.50000000"},
    {"+0.25", "0.25", "0.25", "0.25000000"},
    {"nan", Rechazado, Rechazado, Rechazado},
    {"NaN", Rechazado, Rechazado, Rechazado},
    {"inf", Rechazado, Rechazado, Rechazado},
    {"-inf", Rechazado, Rechazado, Rechazado},
    {"Infinity", Rechazado, Rechazado, Rechazado},
    {"123456789012345678901234567890", Rechazado, Rechazado, Rechazado},
    // Digits a double does not keep; a numeric(18,8) rounds its further decimals.
    {"0.30000000000000001", Rechazado, Rechazado, "0.30000000"},
    // Eleven whole digits: a double keeps them, numeric(18,8) only ten.
    {"12345678901", "12345678901", "12345678901", Rechazado},
};

class NumerosTecleados : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasCatalogos();
        // The factor rows convert from KG to LT, so both units must exist; a unit already there is
        // left as it is.
        t.exec(QStringLiteral("insert into unidad (cve_unidad, nombre, alias) values ('KG', 'KILO', '1'), ('LT', 'LITRO', '8')"
                              " on conflict do nothing"));
        // The tests click and type at real positions, so the window must be large enough for the
        // controls to be within reach.
        sesion->principal().showMaximized();
    }

    // What a refused text left: one message or more, each the field's; then the user saves
    // anyway and cancels, and the column holds what it held.
    void rechazado(const Caso &c, const QString &campo)
    {
        // One refusal may show the message more than once, so the count is left open, but each
        // text must name what was typed and the field. The list is emptied at the end, so that
        // what the caller checks next comes from later steps.
        EXPECT_FALSE(mensajes.isEmpty()) << c.tecleado;
        for (const QString &m : std::as_const(mensajes))
            EXPECT_EQ(m, QStringLiteral("'%1' no es un valor valido para el campo %2").arg(QString::fromLatin1(c.tecleado), campo))
                << c.tecleado;
        mensajes.clear();
    }
};

} // namespace

TEST_F(NumerosTecleados, TheExchangeRateBoxStoresWhatItReadsOrNothing)
{
    e->importacion(QStringLiteral("240-3456-4000001"), QStringLiteral("2024-03-01"), 17);
    // Customs office, broker and supplier are filled in so that a save with a good rate has
    // nothing to complain about, which the loop demands.
    t.exec(QStringLiteral("update importaciones set aduana = '240', patente = '3456', cveproveedor = 'PROV-1'"));
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    QTableView *vista = f->gridBuscar->tableView();
    ASSERT_TRUE(alAlcance(vista->viewport()));
    // Mouse events of a table go to its viewport, so the click is aimed there, at the centre of
    // the first cell. This single click has to bring up the data tab.
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(vista->model()->index(0, 0)).center());
    QApplication::processEvents();
    ASSERT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
    wexa::test::Capturar(f, QStringLiteral("numeros-tipo-de-cambio"));

    // Holds what the column must contain at each moment: the 17 it was created with, then the text
    // of the last accepted case.
    QString guardado = QStringLiteral("17");
    for (const Caso &c : Casos) {
        teclearEn(f->edTC, QString::fromLatin1(c.tecleado));
        // Save is pressed for refused texts too, since they must not reach the table even then.
        clicEn(f->BitBtn1);
        if (c.tc == Rechazado) {
            rechazado(c, QStringLiteral("Tipo de Cambio"));
            // Cancelling closes the edit that a refused text leaves open, so the next case starts
            // again from the stored value, and it must not bring up the message once more.
            clicEn(f->navEncabezado->button(DBNavigator::Cancel));
            EXPECT_TRUE(mensajes.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
            mensajes.clear();
        } else {
            EXPECT_TRUE(mensajes.isEmpty()) << c.tecleado << ": " << mensajes.join(QLatin1Char('\n')).toStdString();
            mensajes.clear();
            guardado = QString::fromLatin1(c.tc);
        }
        EXPECT_EQ(f->Table1->state(), DatasetState::Browse) << c.tecleado;
        // Read from the database and not from the box. The table has a single declaration, so one
        // value comes back.
        EXPECT_EQ(e->filas(QStringLiteral("select tc from importaciones")), guardado) << c.tecleado;
    }
}

TEST_F(NumerosTecleados, TheFactorCellsStoreWhatTheyReadOrNothing)
{
    const qint64 pt = e->producto(QStringLiteral("PT-1"));
    const qint64 mat = e->valor(QStringLiteral("select materialkey from material where clave = 'MAT-1'")).toLongLong();
    // One factor row for each screen, both starting at 2. The product's unit is set to the KG its
    // factor converts from.
    t.exec(QStringLiteral("update productos set unidad = 'KG' where productokey = %1;"
                          "insert into factoresprod (productokey, clave, unidad, unidadconvertir, factor)"
                          " values (%1, 'PT-1', 'KG', 'LT', 2);"
                          "insert into factoresmp (materialkey, clave, unidad, unidadconvertir, factor)"
                          " values (%2, 'MAT-1', 'KG', 'LT', 2)")
               .arg(pt)
               .arg(mat));

    const struct {
        const char *entrada;
        const char *columnaClave;   // the catalogue grid's column of the code
        const char *clave;
        const char *tabla;
        // A pointer to a member of Caso, which lets one loop serve both screens: it selects the
        // expected column, producto or material, of each case.
        const char *Caso::*esperado;
        const char *inicial;
    } pantallas[] = {
        {"Productos", "Clave de Identificacion", "PT-1", "factoresprod", &Caso::producto, "2"},
        {"Materiales", "Codigo MP Compañia", "MAT-1", "factoresmp", &Caso::material, "2.00000000"},
    };
    for (const auto &p : pantallas) {
        sesion->principal().AbrirPantalla(QString::fromLatin1(p.entrada));
        // The cast gives null if the screen that opened is not a catalogue form, and the check
        // below then stops the test before the pointer is used.
        auto *forma = qobject_cast<catalogos::FormaCatalogo *>(sesion->principal().frmClient.data());
        ASSERT_NE(forma, nullptr) << p.entrada;
        // Typing needs keyboard focus, which only an active window gives its widgets.
        QApplication::setActiveWindow(&sesion->principal());
        QApplication::processEvents();
        wexa::DataGrid *grid = forma->GridDetalle;
        DBNavigator *nav = forma->NavegadorDetalle;
        const int colClave = columnaDe(forma->cxGrid1, QString::fromUtf8(p.columnaClave));
        int renglon = -1;
        // If the column title is not found, colClave is negative, the loop does not run and
        // renglon stays at -1, so the check after it fails instead of a wrong row being clicked.
        for (int r = 0; colClave >= 0 && r < forma->cxGrid1->tableView()->model()->rowCount(); ++r)
            if (forma->cxGrid1->cellText(r, colClave).trimmed() == QLatin1String(p.clave))
                renglon = r;
        ASSERT_GE(renglon, 0) << p.entrada;
        // Choosing the row in the upper grid loads its factors below; exactly one is expected, and
        // the cases are typed into that row 0.
        clicFila(forma->cxGrid1, renglon);
        ASSERT_EQ(grid->tableView()->model()->rowCount(), 1) << p.entrada;
        const int columna = columnaDe(grid, QStringLiteral("Factor"));
        ASSERT_GE(columna, 0) << p.entrada;
        wexa::test::Capturar(forma, QStringLiteral("numeros-factores-") + QString::fromLatin1(p.entrada).toLower());

        const QString consulta = QStringLiteral("select factor from %1").arg(QString::fromLatin1(p.tabla));
        QString guardado = QString::fromLatin1(p.inicial);
        for (const Caso &c : Casos) {
            escribirEnCelda(grid, 0, columna, QString::fromLatin1(c.tecleado));
            // The same text can differ by screen: 12345678901 is stored for the product but
            // refused for the material, whose column has 18 - 8 = 10 whole digits and so keeps the
            // 0.30000000 of the case before.
            if (c.*p.esperado == Rechazado) {
                rechazado(c, QStringLiteral("Factor"));
                // Here a refusal has to end the edit by itself; unlike the exchange-rate box, no
                // cancel follows.
                EXPECT_FALSE(forma->detalle()->isEditing()) << p.entrada << " " << c.tecleado;
            }
            // The user tries to save in either case, as far as the button allows it; after a
            // refusal this must neither write nor show another message.
            if (nav->button(DBNavigator::Post)->isEnabled())
                clicEn(nav->button(DBNavigator::Post));
            EXPECT_TRUE(mensajes.isEmpty()) << p.entrada << " " << c.tecleado << ": "
                                            << mensajes.join(QLatin1Char('\n')).toStdString();
            mensajes.clear();
            if (c.*p.esperado != Rechazado)
                guardado = QString::fromLatin1(c.*p.esperado);
            EXPECT_EQ(e->filas(consulta), guardado) << p.entrada << " " << c.tecleado;
        }
    }
}
