/*
 * Loads one request for a change of regime from the database into a tree of plain structures. The
 * constructor gives the six datasets their connection and their SQL; ArmarSolicitud then reads the
 * request's row, its T505 lines and its pedimentos, and for each pedimento its suppliers, invoices
 * and detail lines. The datasets are members that every call reopens, so two calls on one module
 * must not overlap.
 */
#include "outgoing/services/datamodulecr.h"

#include "app/data/error.h"

// The three texts below a pedimento filter on pkey and skey together, so rows of another request
// with the same pkey stay out. The order by clauses fix the order of the lists in the result.
// "505key" is quoted because an SQL identifier cannot otherwise start with a digit.
const wexa::TextosPantalla TDataModuleCR::Sql{
    {.unidad = QStringLiteral("DataModuleCR"),
     .clase = QStringLiteral("TDataModuleCR"),
     .titulo = QStringLiteral("Solicitudes de cambio de regimen"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qSolicitudes"), QStringLiteral("select * from solicitudes where skey = :skey")},
         {QStringLiteral("qPedimentos"), QStringLiteral("select * from pedimentoss where skey = :skey order by pkey")},
         {QStringLiteral("qProveedores"),
          QStringLiteral("select * from proveedoress where pkey = :pkey and skey = :skey order by proveedoresskey")},
         {QStringLiteral("qFacturas"),
          QStringLiteral("select * from facturass where pkey = :pkey and skey = :skey order by facturasskey")},
         {QStringLiteral("qDetalle"),
          QStringLiteral("select * from detalle where pkey = :pkey and skey = :skey order by detallekey")},
         {QStringLiteral("qT505"), QStringLiteral("select * from t505 where skey = :skey order by \"505key\"")},
     }}};

namespace {

// Closes first because the same dataset is opened again for each pedimento; open() then runs the
// query with the values just set. The names in the list must be those of the text's parameters,
// without the colon.
void abrir(wexa::Dataset &q, std::initializer_list<std::pair<const char *, qint64>> parametros)
{
    q.close();
    for (const auto &[nombre, valor] : parametros)
        q.setParam(QLatin1String(nombre), valor);
    q.open();
}

} // namespace

TDataModuleCR::TDataModuleCR(const QSqlDatabase &db)
{
    // Pairs each dataset with the name of its text in Sql; a new dataset needs an entry here and a
    // text under the same name there.
    const std::pair<wexa::Dataset *, const char *> consultas[] = {
        {&qSolicitudes, "qSolicitudes"}, {&qPedimentos, "qPedimentos"}, {&qProveedores, "qProveedores"},
        {&qFacturas, "qFacturas"},       {&qDetalle, "qDetalle"},       {&qT505, "qT505"},
    };
    for (const auto &[q, nombre] : consultas) {
        q->setDatabase(db);
        q->setSql(Sql[QLatin1String(nombre)]);
    }
}

// Opens three queries once and three more for each pedimento, so a request with two pedimentos
// takes 3 + 2 * 3 = 9 openings. A request without pedimentos is no error: it comes back with that
// list empty.
TSolicitud TDataModuleCR::ArmarSolicitud(qint64 skey)
{
    abrir(qSolicitudes, {{"skey", skey}});
    // An unknown key stops here, before the other queries run, so the caller never gets a blank
    // request.
    if (qSolicitudes.isEmpty())
        throw wexa::Error(QStringLiteral("No existe la solicitud %1").arg(skey));
    TSolicitud s;
    s.folio = qSolicitudes[QStringLiteral("folio")].asString();
    s.ClavePedimento = qSolicitudes[QStringLiteral("clavepedimento")].asString();
    const qint64 SKEY = qSolicitudes[QStringLiteral("skey")].asLargeInt();

    abrir(qPedimentos, {{"skey", SKEY}});
    // These lines are selected by request alone and kept beside the pedimentos, not inside them;
    // each one carries its pedimento as text.
    abrir(qT505, {{"skey", SKEY}});
    s.Pedimentos.reserve(size_t(qPedimentos.recordCount()));
    s.PartidasPedimentos.reserve(size_t(qT505.recordCount()));

    // Amounts go through asDecimal rather than a double, so binary rounding does not creep into
    // values and quantities.
    auto texto = [](const wexa::Dataset &q, const char *campo) { return q[QLatin1String(campo)].asString(); };
    auto numero = [](const wexa::Dataset &q, const char *campo) { return q[QLatin1String(campo)].asDecimal(); };

    for (qT505.first(); !qT505.eof(); qT505.next()) {
        T505 t;
        t.Pedimento = texto(qT505, "pedimento");
        t.Fraccion = texto(qT505, "fraccion");
        t.Secuencia = texto(qT505, "secuencia");
        t.SubDivision = texto(qT505, "subdivision");
        t.Drescripcion = texto(qT505, "drescripcion");
        // The unit price is kept as text here, whereas the detail lines below read theirs as a
        // number.
        t.PrecioUnitario = texto(qT505, "preciounitario");
        t.ValorAduana = numero(qT505, "valoraduana");
        t.ValorComercial = numero(qT505, "valorcomercial");
        t.ValorDolares = numero(qT505, "valordolares");
        t.CantidadUMC = numero(qT505, "cantidadumc");
        t.UMC = texto(qT505, "umc");
        t.CantidadUMT = numero(qT505, "cantidadumt");
        t.UMT = texto(qT505, "umt");
        t.ValorAgregado = numero(qT505, "valoragregado");
        t.Vinculacion = texto(qT505, "vinculacion");
        t.MetodoValoracion = texto(qT505, "metodovaloracion");
        t.CodigoProducto = texto(qT505, "codigoproducto");
        t.Marca = texto(qT505, "marca");
        t.Modelo = texto(qT505, "modelo");
        t.PaisOrigen = texto(qT505, "paisorigen");
        t.PasisDestino = texto(qT505, "pasisdestino");
        t.PaisVendedor = texto(qT505, "paisvendedor");
        t.EntidadFederativaOrigen = texto(qT505, "entidadfederativaorigen");
        t.EntidadFederativaDestino = texto(qT505, "entidadfederativadestino");
        t.EntidadFederativaComprador = texto(qT505, "entidadfederativacomprador");
        t.EntidadFederativaVendedor = texto(qT505, "entidadfederativavendedor");
        s.PartidasPedimentos.push_back(std::move(t));
    }

    for (qPedimentos.first(); !qPedimentos.eof(); qPedimentos.next()) {
        TPedimento p;
        p.PedimentoArmado = texto(qPedimentos, "pedimento");
        p.ClavePedimento = texto(qPedimentos, "cve_pedimento");
        p.TipodeCambio = numero(qPedimentos, "tc");
        p.PesoBruto = numero(qPedimentos, "pesobruto");
        p.Vinculacion = texto(qPedimentos, "vinculacion");
        p.Observaciones = texto(qPedimentos, "observaciones");
        p.Importador_rfc = texto(qPedimentos, "rfcimportador");
        p.Importador_nombre = texto(qPedimentos, "razonsocial");
        p.Importador_direccion = texto(qPedimentos, "direccion");
        // Both dates travel as the dataset's display text, not as date values, so a change in how
        // these fields are displayed also changes the request's content.
        p.FechaEntrada = qPedimentos[QStringLiteral("fechadespacho")].displayText();
        p.FechaPago = qPedimentos[QStringLiteral("fechapago")].displayText();

        // The pkey parameter of the three child queries takes this row's pedkey, not the pkey that
        // sorts qPedimentos: a row with pkey 3 and pedkey 7 loads the children whose pkey is 7.
        const qint64 PKEY = qPedimentos[QStringLiteral("pedkey")].asLargeInt();
        abrir(qProveedores, {{"pkey", PKEY}, {"skey", SKEY}});
        // The braces fill the supplier by position, so the order of tax id, name and address must
        // follow the order of the structure's fields.
        for (qProveedores.first(); !qProveedores.eof(); qProveedores.next())
            p.Proveedores.push_back({texto(qProveedores, "rfc"), texto(qProveedores, "razonsocial"),
                                     texto(qProveedores, "direccion")});
        abrir(qFacturas, {{"pkey", PKEY}, {"skey", SKEY}});
        for (qFacturas.first(); !qFacturas.eof(); qFacturas.next()) {
            TFactura f;
            f.FacturaFolioFactura = texto(qFacturas, "numero");
            // The invoice's date is not sent.
            f.FacturaIncoterm = texto(qFacturas, "incoterm");
            f.FacturaValorMonedaExtranjera = numero(qFacturas, "vme");
            f.FacturaMoneda = texto(qFacturas, "moneda");
            f.FacturaFactorConversion = numero(qFacturas, "factor");
            f.FacturaValorDolares = numero(qFacturas, "val_dolares");
            p.Facturas.push_back(std::move(f));
        }
        abrir(qDetalle, {{"pkey", PKEY}, {"skey", SKEY}});
        for (qDetalle.first(); !qDetalle.eof(); qDetalle.next()) {
            Tpartidas d;
            d.Clave = texto(qDetalle, "numparte");
            d.Descripcion = texto(qDetalle, "descripcion");
            d.Fraccion = texto(qDetalle, "fraccion");
            d.Vinculacion = texto(qDetalle, "vinculacion");
            d.UMC = texto(qDetalle, "umc");
            d.CantidadUMC = numero(qDetalle, "cantidadumc");
            d.UMT = texto(qDetalle, "umt");
            d.CantidadUMT = numero(qDetalle, "cantidadumt");
            d.PaisVendedor = texto(qDetalle, "paisvendedor");
            d.PaisOrigen = texto(qDetalle, "paisorigen");
            d.ValorAduanal = numero(qDetalle, "val_aduana");
            d.ValorUSD = numero(qDetalle, "val_dolares");
            d.ImportePrecioPagado = numero(qDetalle, "preciopagado");
            d.PrecioUnitario = numero(qDetalle, "pu");
            d.Iva = numero(qDetalle, "iva");
            d.Factura = texto(qDetalle, "factura");
            d.ValorDesperdicio = numero(qDetalle, "val_desp");
            d.EsDesperdicio = texto(qDetalle, "esdesp");
            p.Partidas.push_back(std::move(d));
        }
        // Moved in only after its three lists are filled, since p must not be read once it has
        // been moved from; the next turn starts with a fresh one.
        s.Pedimentos.push_back(std::move(p));
    }
    return s;
}
