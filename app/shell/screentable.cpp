/*
 * Holds the fixed data that ties a caption or typed code to a screen class: one table for the
 * screens, one for the pages, and the tree of side-bar captions. Both public lookups run the same
 * linear search, buscar, and answer a pointer into their table or nullptr. The menu tree stores
 * captions only, with no link to a row, so a caption there and the texto in kPantallas must agree
 * for BuscarPantalla to find it. The tables are constant once built, which keeps the returned
 * pointers and references valid for the rest of the run.
 */
#include "app/shell/screentable.h"

namespace {

// Order matters only between rows that could match the same text, since buscar stops at the first.
// A Titulo row needs the exact text: "Activo Fijo." leads to TfrmImportacionAF and "Activo Fijo"
// to TfrmCatActivo, so the final period is part of the key. The texto of a Codigo row must be
// written in capitals, because it is compared with an upper-cased input. The number is no key for
// the lookups and can repeat: 322 stands on two rows. A class can repeat too, as
// TFrmMondSubmaquila does with 100 and 1004.
const QList<EntradaPantalla> kPantallas = {
    {u"Inicio", Coincidencia::Titulo, u"TfrmInicio", 90},
    {u"Division/Almacenes", Coincidencia::Titulo, u"TfrmCatalogoDACPlantas", 41},
    {u"Exportar Informe de Descargos", Coincidencia::Titulo, u"TfrmConsultasDescargas", 42},
    {u"Exportar Informe de Descargos Facturas", Coincidencia::Titulo, u"TfrmDescargaFacturas", 52016},
    {u"Saldos PIE", Coincidencia::Titulo, u"TfrmInformeA24PieSaldo", 41565},
    {u"Importacion", Coincidencia::Titulo, u"TfrmImportacion", 1},
    {u"Materiales Nacionales", Coincidencia::Titulo, u"TfrmCompraNacional", 51},
    {u"Exportacion, Retorno o Transferencias", Coincidencia::Titulo, u"TfrmModExportacion", 2},
    {u"Cambio de Regimen", Coincidencia::Titulo, u"TfrmModCambioRegimen", 52},
    {u"Transferencia submaquila", Coincidencia::Titulo, u"TFrmMondSubmaquila", 100},
    {u"Activo Fijo.", Coincidencia::Titulo, u"TfrmImportacionAF", 53},
    {u"Descargos", Coincidencia::Titulo, u"TfrmDescargas", 3},
    {u"Clientes", Coincidencia::Titulo, u"TfrmCatClientes", 5},
    {u"Datos Generales", Coincidencia::Titulo, u"TfrmdatosGenerales", 6},
    {u"Activo Fijo", Coincidencia::Titulo, u"TfrmCatActivo", 7},
    {u"Agentes y/o Apoderados Aduanales", Coincidencia::Titulo, u"TfrmCatAgentes", 8},
    {u"Submaquilas", Coincidencia::Titulo, u"TfrmCatSubMaquila", 9},
    {u"Proveedores", Coincidencia::Titulo, u"TfrmCatProveedores", 10},
    {u"Categorias", Coincidencia::Titulo, u"TfrmCatCategorias", 15},
    {u"Saldos a la fecha", Coincidencia::Titulo, u"TfrmInformeA24SaldosAFecha", 17123},
    {u"Vencimientos", Coincidencia::Titulo, u"TfrmInformeA24Vencimientos", 21},
    {u"Consultas", Coincidencia::Titulo, u"TConsultasFrm", 22},
    {u"Productos", Coincidencia::Titulo, u"TfrmCatProductos", 23},
    {u"Tipos de material", Coincidencia::Titulo, u"TfrmCatalogoTipoMaterial", 50},
    {u"Materiales", Coincidencia::Titulo, u"TfrmCatalogoDACMateriales", 24},
    {u"Facturacion.", Coincidencia::Titulo, u"TfrmModFacturacion", 81},
    {u"Regularizaciones", Coincidencia::Titulo, u"TfrmModRegularizacion", 82},
    {u"i-Glosa", Coincidencia::Titulo, u"TfrmGlosa", 86},
    {u"Carga Archivo Pedimentos", Coincidencia::Titulo, u"TfrmCargaFacturas", 201},
    {u"Carga Carta de Materiales", Coincidencia::Titulo, u"TfrmCargaGenCartadeMateriales", 204},
    {u"Exportar Saldos", Coincidencia::Titulo, u"TfrmConsultasSaldos", 205},
    {u"Trazo", Coincidencia::Titulo, u"TfrmInformeA24Trazo", 206},
    {u"Actas Destruccion", Coincidencia::Titulo, u"TfrmModDesperdicio", 211},
    {u"Exportar Descargos", Coincidencia::Titulo, u"TfrmConsultasDescarga", 212},
    {u"Almacen de desperdicios", Coincidencia::Titulo, u"TfrmConsultasAlmacenDesperdicio", 213},
    {u"Descargos Dirigidos", Coincidencia::Titulo, u"TfrmDirigidos", 214},
    {u"i-Facturas Exportacion", Coincidencia::Titulo, u"TCargaFacturasfrm", 216},
    {u"Saldos", Coincidencia::Titulo, u"TfrmInformeSaldos", 301},
    {u"Estructuras", Coincidencia::Titulo, u"TfrmInformeA24estructura", 302},
    {u"Importaciones", Coincidencia::Titulo, u"TfrmInformeImportaciones", 303},
    {u"Exportaciones", Coincidencia::Titulo, u"TfrmInformeA24Exportaciones", 304},
    {u"Descarga por Importacion", Coincidencia::Titulo, u"TfrmInformeCBA24DescargaImportacion", 305},
    {u"Descarga por Exportacion", Coincidencia::Titulo, u"TfrmInformeCBA24DescargaExportacion", 306},
    {u"Productos Exportados", Coincidencia::Titulo, u"TfrmInformeCBA24Productos", 307},
    {u"Materiales Importados", Coincidencia::Titulo, u"TfrmInformeCBA24Insumos", 308},
    {u"Historia de descarga (Entradas)", Coincidencia::Titulo, u"TfrmInformeHistoriaDescargas", 309},
    {u"Desperdicios y Mermas", Coincidencia::Titulo, u"TfrmInformeCBA24DesperdicosMermas", 310},
    {u"Compulsa Detallada", Coincidencia::Titulo, u"TfrmInformeA24Compulsa", 311},
    {u"Constancias de Transferencia", Coincidencia::Titulo, u"TfrmModConstanciasTransferencia", 312},
    {u"Carga facturas venta", Coincidencia::Titulo, u"TfrmCargaFacturasVenta", 313},
    {u"Historia de descarga (Salidas)", Coincidencia::Titulo, u"TfrmInformeHistoriaDescargasSalidas", 314},
    {u"Compulsa General", Coincidencia::Titulo, u"TfrmInformeA24GenCompulsa", 315},
    {u"Complementarios 303", Coincidencia::Titulo, u"TfrmModComplementarios", 316},
    {u"Crear Facturas", Coincidencia::Titulo, u"TfrmGeneracionFacturas", 1024},
    {u"Complementarios", Coincidencia::Titulo, u"TfrmInformeA24Complementarios", 317},
    {u"Permisos", Coincidencia::Titulo, u"TfrmCatPermisos", 318},
    {u"Informe Permisos", Coincidencia::Titulo, u"TfrmInformeA24Permisos", 319},
    {u"Informe Rectificaciones", Coincidencia::Titulo, u"TfrmInformeA24Rectificaciones", 320},
    {u"Informe Proveedores", Coincidencia::Titulo, u"TfrmInformeA24Proveedores", 322},
    {u"Compulsa Pedimentos", Coincidencia::Titulo, u"TfrmInformeA24InformePedimentos", 322},
    {u"Status Descarga", Coincidencia::Titulo, u"TfrmInformeA24StatusDescarga", 323},
    {u"Configuracion", Coincidencia::Titulo, u"TfrmM_ConfiguracionServer", 1001},
    {u"Compulsa VUCEM", Coincidencia::Titulo, u"TfrmCompulsaRuvoVucem", 14122016},
    {u"Archivos", Coincidencia::Titulo, u"TfrmInformeA24DACArchivos", 1002},
    {u"Pedimentos", Coincidencia::Titulo, u"TfrmInformeA24DACPedimentos", 1003},
    {u"Relacion SubMaquila", Coincidencia::Titulo, u"TFrmMondSubmaquila", 1004},
    {u"Carga de constancias", Coincidencia::Titulo, u"TfrmCargaConstancias", 1005},
    {u"Claves a importar", Coincidencia::Titulo, u"TfrmCatClavesImportar", 1006},
    {u"Importar al A24", Coincidencia::Titulo, u"TfrmInformeA24DACArchivosImportar", 1007},
    {u"Unidades", Coincidencia::Titulo, u"TfrmCatalogoDACUnidades", 1008},
    {u"Informe de F4 con CTM A", Coincidencia::Titulo, u"TfrmInformeF4CTMA", 1009},
    {u"Informe destino desperdicio", Coincidencia::Titulo, u"TfrmInformeDesperdicios", 1010},
    {u"Informe analisis material", Coincidencia::Titulo, u"TfrmInformeTrazoReport", 1011},
    {u"Descarga de desperdicio", Coincidencia::Titulo, u"TfrmInformeDescargadesperdicios", 1012},
    {u"Inventario inicial", Coincidencia::Titulo, u"TfrmInformeInventarioInicial2", 1013},
    {u"Informe de descargos", Coincidencia::Titulo, u"TfrmInformeDescargosA31", 1014},
    {u"Carga Data Stage", Coincidencia::Titulo, u"TfrmDataStage", 1015},
    {u"Catálogo destinatarios A31", Coincidencia::Titulo, u"TfrmCatalogoDestinatariosA31", 1016},
    {u"Catálogo periodos A31", Coincidencia::Titulo, u"TfrmCatalogoPeriodosA31", 1017},
    {u"Informe descargos F4", Coincidencia::Titulo, u"TfrmInformeDescargosA31F4", 1019},
    {u"Bloquear descargos", Coincidencia::Titulo, u"TfrmDescargasBloqueadas", 1018},
    {u"Generar Facturas", Coincidencia::Titulo, u"TfrmCapturaFacturas", 1020},
    {u"VUCEM", Coincidencia::Titulo, u"TFrmValidacionVucem", 1022},
    {u"Informe F4/CTMA", Coincidencia::Titulo, u"TfrmDESCCTMAF4", 1019},
    {u"Informe Clientes", Coincidencia::Titulo, u"TfrmInformeClientes", 1024},
    {u"Informe Agentes", Coincidencia::Titulo, u"TfrmInformeAgentes", 1025},
    {u"Analisis Descarga", Coincidencia::Titulo, u"TfrmTrazoCompleto", 1023},
    {u"Certificacion de IVA IEPS", Coincidencia::Titulo, u"TfrmA31_Certificacion_De_IVA_IEPS", 1025},
    {u"Fracciones sensibles", Coincidencia::Titulo, u"TfrmCatalogoFraccionesSensibles", 1026},
    {u"Informe importaciones con fracciones sensibles", Coincidencia::Titulo, u"TfrmInformeA24ImportacionesFraccionesSensibles", 1027},
    {u"Revision A31", Coincidencia::Titulo, u"TFrmRevisionA31", 1028},
    {u"AANUAL", Coincidencia::Codigo, u"TfrmModAjusteAnual", 1040},
    {u"DDESP", Coincidencia::Codigo, u"TfrmDescargaDesp", 1030},
    {u"FSAT", Coincidencia::Codigo, u"TfrmInformeA24FormatoSAT", 1031},
    {u"BREVONS", Coincidencia::Codigo, u"TfrmInformeA4", 1035},
    {u"BREVONA", Coincidencia::Codigo, u"TfrmInformeA2", 1036},
    {u"BREVOND", Coincidencia::Codigo, u"TfrmInformeA3", 1037},
    {u"IMPOFSAT", Coincidencia::Codigo, u"TfrmInformeImportaconesFSAT", 1038},
    {u"MATERIALES SIN ESTRUCTURA", Coincidencia::Codigo, u"TfrmInformeMaterialesSinEstructura", 1039},
    {u"Informe descargas", Coincidencia::Titulo, u"TfrmInformeA24DescargosV2", 1040},
    {u"CTM Factura", Coincidencia::Titulo, u"TFrmCTMFacturas", 1041},
    {u"RF", Coincidencia::Codigo, u"TfrmRecintoFiscalizado", 1042},
    {u"Compulsa vs Data Stage", Coincidencia::Titulo, u"TfrmInformeCompulsaDetallada2", 1043},
    {u"Plantas", Coincidencia::Titulo, u"TfrmCatalogoDACDIRPLANTAS", 1044},
    {u"303", Coincidencia::Titulo, u"TfrmInformeA24303", 1045},
    {u"Solicitud de Cambios de Regimen", Coincidencia::Titulo, u"TfrmSolicitudesF4", 1046},
    {u"Informe Materiales", Coincidencia::Titulo, u"TfrmInformeA24Materiales", 1047},
    {u"Informe Productos", Coincidencia::Titulo, u"TfrmInformeA24PRODUCTOS", 1048},
    {u"Informe Plantas", Coincidencia::Titulo, u"TfrmInformePlantas", 1049},
    {u"CALVERO", Coincidencia::Codigo, u"TfrmInformeA5", 1050},
    {u"CONCENTRADO", Coincidencia::Codigo, u"TfrmInformeA24SALDOSCONCENTRADO", 1051},
    {u"Modulo de informacion sobre materiales utilizados", Coincidencia::Titulo, u"TfrmInformematerialesutilizados", 1052},
    {u"EML", Coincidencia::Codigo, u"TFrmcargaestructurasml", 1053},
    {u"EDESENSAMBLE", Coincidencia::Codigo, u"TFrmCargaestructurasdesensamble", 1054},
    {u"SOLICITUDES OP", Coincidencia::Codigo, u"TfrmOperacionesEspeciales", 1055},
};

// A separate table, so a text found here need not exist in kPantallas: "CARGAFACTURAS" and
// "ValidacionEntradas" are known only to BuscarPagina. "Crear Facturas" is in both with the same
// class and number, so a change to that row has to be made twice to keep the two lookups in
// agreement. The capitals rule for Codigo rows holds here as well: "cargafacturas" finds its row,
// "validacionentradas" does not.
const QList<EntradaPantalla> kPaginas = {
    {u"ValidacionEntradas", Coincidencia::Titulo, u"TfrmValidacionAlmacenEntradas", 3122015},
    {u"Crear Facturas", Coincidencia::Titulo, u"TfrmGeneracionFacturas", 1024},
    {u"CARGAFACTURAS", Coincidencia::Codigo, u"TfrmCFDICanceladas", 2048},
};

// A leaf of the menu tree: the empty second member is its child list. The text must end in a null
// character, as fromUtf16 gets no length; a u"" literal does.
NodoMenu item(const char16_t *texto)
{
    return {QString::fromUtf16(texto), {}};
}

// Makes leaves only, in the order written. A list that mixes leaves and groups is spelled out with
// item and grupo instead, as under "C. Módulos del sistema".
QList<NodoMenu> items(std::initializer_list<const char16_t *> textos)
{
    QList<NodoMenu> l;
    for (const char16_t *t : textos)
        l << item(t);
    return l;
}

// A node with children, for a second level below a GrupoMenu. It takes the list by value and moves
// it in, so the temporary that items returns is not copied.
NodoMenu grupo(const char16_t *texto, QList<NodoMenu> hijos)
{
    return {QString::fromUtf16(texto), std::move(hijos)};
}

// Compares whole texts, never parts, so "303", "Complementarios" and "Complementarios 303" reach
// three different rows. Nothing is trimmed and accents count: "Catalogo periodos A31" without its
// accent finds nothing. Inside this function item is the parameter, which hides the helper of that
// name. The pointer returned belongs to the table; the caller must not delete it.
const EntradaPantalla *buscar(const QList<EntradaPantalla> &tabla, const QString &item)
{
    // Computed once before the loop, as it does not change from row to row. "aanual" and "Aanual"
    // both become "AANUAL".
    const QString mayusculas = item.toUpper();
    // Iterating by reference is what makes &e an address inside the table; a copy would leave the
    // caller with a dangling pointer.
    for (const EntradaPantalla &e : tabla) {
        const QString texto = QString::fromUtf16(e.texto);
        // The row's kind picks the comparison. For the menu caption "Materiales sin estructura" no
        // earlier row matches, then the Codigo row "MATERIALES SIN ESTRUCTURA" equals the
        // upper-cased input and gives TfrmInformeMaterialesSinEstructura. "inicio" fails against
        // the Titulo row "Inicio", since that side keeps the case as typed.
        if (e.coincidencia == Coincidencia::Titulo ? item == texto : mayusculas == texto)
            return &e;
    }
    // Reached for an empty text too, since no row has an empty texto. Callers have to test for
    // nullptr before reading the row.
    return nullptr;
}

} // namespace

const QList<EntradaPantalla> &TablaPantallas()
{
    return kPantallas;
}

const QList<EntradaPantalla> &TablaPaginas()
{
    return kPaginas;
}

// Looks among the screens only; "CARGAFACTURAS" gives nullptr here although BuscarPagina finds it.
// The table is a namespace-scope object, so code that runs while other files' globals are still
// being initialised must not rely on it.
const EntradaPantalla *BuscarPantalla(const QString &item)
{
    return buscar(kPantallas, item);
}

// The counterpart for pages: "Inicio" and "AANUAL" give nullptr here, because neither is in
// kPaginas.
const EntradaPantalla *BuscarPagina(const QString &item)
{
    return buscar(kPaginas, item);
}

// Each entry pairs a caption with a number and its nodes; the numbers are written out and are not
// positions, as the fourth entry has 4. A group's caption may also name a screen: "Descargos" and
// "VUCEM" are groups here and Titulo rows in kPantallas, while "Interfases" and "Informes" have no
// row and only hold children.
const QList<GrupoMenu> &GruposMenuLateral()
{
    // Built on the first call and kept, so later calls return the same list. Captions such as
    // "Solicitudes OP" can use ordinary case because their row is a Codigo one; "Facturacion." and
    // "Activo Fijo." carry the final period their Titulo rows have.
    static const QList<GrupoMenu> grupos = {
        {QStringLiteral("A. Catálogos"), 0,
         items({u"Datos Generales", u"Tipos de material", u"Materiales", u"Productos", u"Proveedores", u"Clientes",
                u"Agentes y/o Apoderados Aduanales", u"Submaquilas", u"Activo Fijo", u"Categorias",
                u"Division/Almacenes", u"Unidades", u"Permisos", u"Catálogo destinatarios A31",
                u"Catálogo periodos A31", u"Fracciones sensibles", u"Plantas"})},
        {QStringLiteral("B. Módulos de aduanas"), 1,
         items({u"Importacion", u"Materiales Nacionales", u"Exportacion, Retorno o Transferencias",
                u"Constancias de Transferencia", u"Cambio de Regimen", u"Activo Fijo.", u"Facturacion.",
                u"Regularizaciones", u"Complementarios 303", u"Actas Destruccion", u"Descargos Dirigidos",
                u"Transferencia submaquila", u"Bloquear descargos", u"Crear Facturas", u"CTM Factura",
                u"Solicitud de Cambios de Regimen", u"Modulo de informacion sobre materiales utilizados"})},
        {QStringLiteral("C. Módulos del sistema"), 2,
         {grupo(u"Descargos", items({u"Analisis Descarga"})),
          grupo(u"Interfases", items({u"Carga Carta de Materiales", u"Carga Archivo Pedimentos",
                                     u"i-Facturas Exportacion", u"Carga facturas venta", u"Carga de constancias"})),
          grupo(u"Informes",
                items({u"Saldos", u"Saldos a la fecha", u"Estructuras", u"Importaciones", u"Exportaciones",
                       u"Complementarios", u"Descarga por Importacion", u"Descarga por Exportacion",
                       u"Desperdicios y Mermas", u"Productos Exportados", u"Materiales Importados",
                       u"Historia de descarga (Entradas)", u"Historia de descarga (Salidas)",
                       u"Exportar Informe de Descargos", u"Vencimientos", u"Informe Permisos",
                       u"Informe Rectificaciones", u"Informe Proveedores", u"Trazo", u"Status Descarga",
                       u"Informe F4/CTMA", u"Informe destino desperdicio", u"Informe analisis material",
                       u"Consultas", u"Saldos PIE", u"Informe Clientes", u"Informe Agentes",
                       u"Informe importaciones con fracciones sensibles", u"Exportar Informe de Descargos Facturas",
                       u"Materiales sin estructura", u"Informe descargas", u"Informe Materiales",
                       u"Informe Productos", u"Informe Plantas"})),
          grupo(u"Informes Anexo 31", items({u"Inventario inicial", u"Informe de descargos", u"Informe descargos F4",
                                            u"Certificacion de IVA IEPS"})),
          grupo(u"Compulsa", items({u"Compulsa vs Data Stage"})),
          grupo(u"VUCEM", items({u"Compulsa VUCEM"})),
          item(u"Revision A31"),
          grupo(u"Operaciones Especiales", items({u"Solicitudes OP", u"Informes OP"}))}},
        {QStringLiteral("Información aduanera"), 4,
         items({u"Archivos", u"Pedimentos", u"Configuracion", u"Claves a importar", u"Importar al A24"})},
    };
    return grupos;
}
