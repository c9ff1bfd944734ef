/*
 * Turns the bytes of a CFDI invoice, in either its 3.2 or its 3.3 spelling, into a Comprobante
 * holding plain values. The XML is first read whole into a tree of nodes, then the namespaces are
 * passed down, and only then are the elements looked up, because the lookups compare a child's
 * namespace with its parent's. One flag, taken from the root's version attribute, picks the
 * attribute spelling for the whole invoice. Missing optional parts leave their fields at the
 * defaults, while a wrong root or an amount that is not a number throws Error. An ECFD found in
 * the addenda is read by looser rules, by local name and as text. The last two functions work on
 * values already read: one folds text, the other converts a folio.
 */
#include "invoices/cfdi.h"

#include "app/data/codificacion.h"
#include "app/data/error.h"
#include "app/data/xmlacotado.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <vector>

namespace wexa::facturas {

namespace {

// The invoice's children are matched in their parent's namespace, and an unprefixed child
// without a declaration of its own takes the namespace of its nearest ancestor.
void heredarEspacios(NodoXml &raiz)
{
    // A stack of its own instead of recursion. A child receives its namespace before it is pushed,
    // so by the time it is popped its own children can inherit from it: the order of these two
    // steps is what carries a namespace down several levels. The stacked pointers stay valid
    // because no hijos list changes size during the walk.
    std::vector<NodoXml *> pendientes{&raiz};
    while (!pendientes.empty()) {
        NodoXml *n = pendientes.back();
        pendientes.pop_back();
        for (NodoXml &h : n->hijos) {
            if (h.espacio.isEmpty())
                h.espacio = n->espacio;
            pendientes.push_back(&h);
        }
    }
}

bool mismoEspacio(const NodoXml &a, const NodoXml &b)
{
    // Case is ignored here as it is in the root check of LeerCfdi, so a root accepted with odd
    // capitals still matches its children.
    return a.espacio.compare(b.espacio, Qt::CaseInsensitive) == 0;
}

// The first child of that name in the element's namespace, and all of them.
const NodoXml *propio(const NodoXml &n, QStringView nombre)
{
    // Looks at direct children only. The pointer returned points into the tree, so it is good only
    // while the root node lives and its lists are left alone.
    for (const NodoXml &h : n.hijos)
        if (h.nombre == nombre && mismoEspacio(h, n))
            return &h;
    return nullptr;
}

std::vector<const NodoXml *> propios(const NodoXml &n, QStringView nombre)
{
    // The matches keep document order, which becomes the order of the concepts, parts and taxes in
    // the result. No match gives an empty vector, so callers loop without a test.
    std::vector<const NodoXml *> r;
    for (const NodoXml &h : n.hijos)
        if (h.nombre == nombre && mismoEspacio(h, n))
            r.push_back(&h);
    return r;
}

// The first element of that name below this one, in any namespace, depth first.
const NodoXml *buscar(const NodoXml &n, QStringView nombre)
{
    // A child is tested before its descendants, and its whole subtree before its next sibling. The
    // starting node itself is never a match.
    for (const NodoXml &h : n.hijos) {
        if (h.nombre == nombre)
            return &h;
        if (const NodoXml *d = buscar(h, nombre))
            return d;
    }
    return nullptr;
}

Importe importe(const NodoXml &n, QStringView nombre)
{
    // Three outcomes: empty text gives no amount, a number gives its Decimal, and anything else
    // throws. An amount left out thus stays distinct from a written zero.
    const QString t = n.atributo(nombre);
    if (t.isEmpty())
        return std::nullopt;
    if (auto d = Decimal::parse(t))
        return d;
    // The message quotes at most 40 characters of the value, so a huge attribute cannot flood it.
    throw Error(QStringLiteral("el importe %1 de %2 no es un número: «%3»").arg(nombre, n.nombre, t.left(40)));
}

// The attribute under its 3.2 or its 3.3 name.
struct Lector {
    // Chosen once per invoice in LeerCfdi and handed on to aduanas, so one invoice is never read
    // with mixed spellings.
    bool v33;
    QString atr(const NodoXml &n, QStringView v32, QStringView v33n) const { return n.atributo(v33 ? v33n : v32); }
    Importe imp(const NodoXml &n, QStringView v32, QStringView v33n) const { return importe(n, v33 ? v33n : v32); }
};

Ubicacion ubicacion(const NodoXml *n)
{
    // A null node gives an address of empty fields, which lets callers pass the result of propio
    // without testing it.
    Ubicacion u;
    if (!n)
        return u;
    u.calle = n->atributo(u"calle");
    u.noExterior = n->atributo(u"noExterior");
    u.noInterior = n->atributo(u"noInterior");
    u.colonia = n->atributo(u"colonia");
    u.localidad = n->atributo(u"localidad");
    u.referencia = n->atributo(u"referencia");
    u.municipio = n->atributo(u"municipio");
    u.estado = n->atributo(u"estado");
    u.pais = n->atributo(u"pais");
    u.codigoPostal = n->atributo(u"codigoPostal");
    return u;
}

QList<InformacionAduanera> aduanas(const NodoXml &n, const Lector &l)
{
    QList<InformacionAduanera> r;
    // Serves both a concept and its parts. Only the number changes its name between versions; the
    // date and the customs office are read under the same name in both.
    for (const NodoXml *a : propios(n, u"InformacionAduanera"))
        r.append({l.atr(*a, u"numero", u"NumeroPedimento"), a->atributo(u"fecha"), a->atributo(u"aduana")});
    return r;
}

void escribirSinPrefijos(QXmlStreamWriter &w, const NodoXml &n)
{
    // Writes the local names only, so neither prefixes nor namespace declarations are put out by
    // this function.
    w.writeStartElement(n.nombre);
    for (const NodoXml::Atributo &a : n.atributos)
        w.writeAttribute(a.nombre, a.valor);
    // Text is written only for an element without children; in one that has children, the text
    // around them is dropped.
    if (n.hijos.empty()) {
        w.writeCharacters(n.texto);
    } else {
        for (const NodoXml &h : n.hijos)
            escribirSinPrefijos(w, h);
    }
    w.writeEndElement();
}

// ECFD children are matched by local name alone: issuers write them with the "ecfd" prefix, with
// a default namespace, or with none.
const NodoXml *hijoEcfd(const NodoXml *n, QStringView nombre)
{
    // Passing null through lets ecfd chain its lookups: if one level is missing, everything below
    // it reads as empty instead of failing.
    return n ? n->hijo(nombre) : nullptr;
}

std::vector<const NodoXml *> hijosEcfd(const NodoXml *n, QStringView nombre)
{
    std::vector<const NodoXml *> r;
    if (n)
        for (const NodoXml &h : n->hijos)
            if (h.nombre == nombre)
                r.push_back(&h);
    return r;
}

QString valorEcfd(const NodoXml *n, QStringView nombre)
{
    // An absent element and an empty one both end up as empty text, and no number or date is
    // checked here.
    const NodoXml *h = hijoEcfd(n, nombre);
    return h ? h->texto : QString();
}

Ecfd ecfd(const NodoXml &raiz)
{
    Ecfd e;
    e.version = raiz.atributo(u"version");
    const NodoXml *doc = hijoEcfd(&raiz, u"Documento");
    if (doc) {
        e.documentoId = doc->atributo(u"ID");
        e.timeStamp = valorEcfd(doc, u"TimeStamp");
    }
    // Without a Documento, doc is null and so are enc and id, and all the fields taken from them
    // stay empty.
    const NodoXml *enc = hijoEcfd(doc, u"Encabezado");
    const NodoXml *id = hijoEcfd(enc, u"IdDoc");
    e.nroAprob = valorEcfd(id, u"NroAprob");
    e.anoAprob = valorEcfd(id, u"AnoAprob");
    e.tipo = valorEcfd(id, u"Tipo");
    e.serie = valorEcfd(id, u"Serie");
    e.folio = valorEcfd(id, u"Folio");
    e.estado = valorEcfd(id, u"Estado");
    e.numeroInterno = valorEcfd(id, u"NumeroInterno");
    e.fechaEmis = valorEcfd(id, u"FechaEmis");
    e.formaPago = valorEcfd(id, u"FormaPago");
    e.medioPago = valorEcfd(id, u"MedioPago");
    e.lugarExpedicion = valorEcfd(id, u"LugarExpedicion");
    e.numCtaPago = valorEcfd(id, u"NumCtaPago");
    e.condPago = valorEcfd(id, u"CondPago");
    e.termPagoCdg = valorEcfd(id, u"TermPagoCdg");
    const NodoXml *emi = hijoEcfd(enc, u"ExEmisor");
    e.rfcEmisor = valorEcfd(emi, u"RFCEmisor");
    e.nmbEmisor = valorEcfd(emi, u"NmbEmisor");
    e.sucursalEmisor = valorEcfd(emi, u"Sucursal");
    const NodoXml *rec = hijoEcfd(enc, u"ExReceptor");
    e.rfcRecep = valorEcfd(rec, u"RFCRecep");
    e.nmbRecep = valorEcfd(rec, u"NmbRecep");
    e.cdgGlnRecep = valorEcfd(rec, u"CdgGLNRecep");
    e.sucursalRecep = valorEcfd(rec, u"Sucursal");
    const NodoXml *tot = hijoEcfd(enc, u"Totales");
    e.moneda = valorEcfd(tot, u"Moneda");
    e.fctConv = valorEcfd(tot, u"FctConv");
    e.subTotal = valorEcfd(tot, u"SubTotal");
    e.mntDcto = valorEcfd(tot, u"MntDcto");
    e.mntRcgo = valorEcfd(tot, u"MntRcgo");
    e.mntImp = valorEcfd(tot, u"MntImp");
    e.vlrPagar = valorEcfd(tot, u"VlrPagar");
    // The detail lines hang from Documento, beside Encabezado, and are kept in document order.
    // Each line may carry several CdgItem codes, stored as type and value pairs.
    for (const NodoXml *d : hijosEcfd(doc, u"Detalle")) {
        DetalleEcfd l;
        l.nroLinDet = valorEcfd(d, u"NroLinDet");
        for (const NodoXml *c : hijosEcfd(d, u"CdgItem"))
            l.codigos.append({valorEcfd(c, u"TpoCodigo"), valorEcfd(c, u"VlrCodigo")});
        l.dscLang = valorEcfd(d, u"DscLang");
        l.dscItem = valorEcfd(d, u"DscItem");
        l.qtyItem = valorEcfd(d, u"QtyItem");
        l.unmdItem = valorEcfd(d, u"UnmdItem");
        l.prcBrutoItem = valorEcfd(d, u"PrcBrutoItem");
        l.prcNetoItem = valorEcfd(d, u"PrcNetoItem");
        l.descuentoPct = valorEcfd(d, u"DescuentoPct");
        l.descuentoMonto = valorEcfd(d, u"DescuentoMonto");
        l.montoBrutoItem = valorEcfd(d, u"MontoBrutoItem");
        l.montoNetoItem = valorEcfd(d, u"MontoNetoItem");
        l.montoTotalItem = valorEcfd(d, u"MontoTotalItem");
        e.detalles.append(std::move(l));
    }
    // The custom fields hang from the root and not from Documento, so they are read even when
    // Documento is absent. The numeric ones are kept as text too.
    const NodoXml *per = hijoEcfd(&raiz, u"Personalizados");
    for (const NodoXml *c : hijosEcfd(per, u"campoString"))
        e.camposTexto.append({c->atributo(u"name"), c->texto});
    for (const NodoXml *c : hijosEcfd(per, u"campoNumero"))
        e.camposNumero.append({c->atributo(u"name"), c->texto});
    // The writer appends straight into e.texto. The whole ECFD is written, including elements that
    // have no field above, and no XML declaration is put before it.
    QXmlStreamWriter w(&e.texto);
    escribirSinPrefijos(w, raiz);
    return e;
}

} // namespace

Comprobante LeerCfdi(const QByteArray &xml, const LimitesXml &limites)
{
    // This local tree owns all the nodes that the pointers below refer to. What goes into the
    // result is copied out as values, so nothing returned depends on the tree.
    NodoXml raiz = LeerXmlAcotado(xml, limites);
    // Must come before the first propio: an unprefixed child whose namespace is still empty would
    // not match its parent, and its whole branch would be missing from the result.
    heredarEspacios(raiz);
    if (raiz.nombre != QLatin1String("Comprobante")
        || raiz.espacio.compare(QLatin1String(EspacioCfdi), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("no es un CFDI: su raíz no es un Comprobante del espacio %1").arg(QLatin1String(EspacioCfdi)));

    Comprobante c;
    // 3.3 writes its attribute names with a capital letter, beginning with the version's own.
    const Lector l{raiz.tieneAtributo(u"Version") && !raiz.tieneAtributo(u"version")};
    // A root with both spellings of the version, or with neither, is read with the lower-case
    // names; only a capital Version on its own selects the 3.3 ones.
    c.version = l.atr(raiz, u"version", u"Version");
    c.serie = l.atr(raiz, u"serie", u"Serie");
    c.folio = l.atr(raiz, u"folio", u"Folio");
    c.fecha = l.atr(raiz, u"fecha", u"Fecha");
    c.sello = l.atr(raiz, u"sello", u"Sello");
    c.formaDePago = l.atr(raiz, u"formaDePago", u"FormaPago");
    c.noCertificado = l.atr(raiz, u"noCertificado", u"NoCertificado");
    c.certificado = l.atr(raiz, u"certificado", u"Certificado");
    c.condicionesDePago = l.atr(raiz, u"condicionesDePago", u"CondicionesDePago");
    c.subTotal = l.imp(raiz, u"subTotal", u"SubTotal");
    c.descuento = l.imp(raiz, u"descuento", u"Descuento");
    // Attributes read straight from the root, here and below, have a single spelling, so they need
    // no choice by version.
    c.motivoDescuento = raiz.atributo(u"motivoDescuento");
    c.tipoCambio = importe(raiz, u"TipoCambio");
    c.moneda = raiz.atributo(u"Moneda");
    c.total = l.imp(raiz, u"total", u"Total");
    c.tipoDeComprobante = l.atr(raiz, u"tipoDeComprobante", u"TipoDeComprobante");
    c.metodoDePago = l.atr(raiz, u"metodoDePago", u"MetodoPago");
    c.lugarExpedicion = raiz.atributo(u"LugarExpedicion");
    c.numCtaPago = raiz.atributo(u"NumCtaPago");
    c.folioFiscalOrig = raiz.atributo(u"FolioFiscalOrig");
    c.serieFolioFiscalOrig = raiz.atributo(u"SerieFolioFiscalOrig");
    c.fechaFolioFiscalOrig = raiz.atributo(u"FechaFolioFiscalOrig");
    c.montoFolioFiscalOrig = importe(raiz, u"MontoFolioFiscalOrig");

    if (const NodoXml *e = propio(raiz, u"Emisor")) {
        c.emisor.rfc = l.atr(*e, u"rfc", u"Rfc");
        c.emisor.nombre = l.atr(*e, u"nombre", u"Nombre");
        c.emisor.domicilioFiscal = ubicacion(propio(*e, u"DomicilioFiscal"));
        c.emisor.expedidoEn = ubicacion(propio(*e, u"ExpedidoEn"));
        // 3.3 holds one regime as an attribute of Emisor, 3.2 a list of child elements. The test
        // for the attribute keeps an absent regime from adding an empty entry.
        if (l.v33) {
            if (e->tieneAtributo(u"RegimenFiscal"))
                c.emisor.regimenes << e->atributo(u"RegimenFiscal");
        } else {
            for (const NodoXml *r : propios(*e, u"RegimenFiscal"))
                c.emisor.regimenes << r->atributo(u"Regimen");
        }
    }
    if (const NodoXml *r = propio(raiz, u"Receptor")) {
        c.receptor.rfc = l.atr(*r, u"rfc", u"Rfc");
        c.receptor.nombre = l.atr(*r, u"nombre", u"Nombre");
        c.receptor.domicilio = ubicacion(propio(*r, u"Domicilio"));
        c.receptor.usoCfdi = r->atributo(u"UsoCFDI");
    }
    // Conceptos is only a wrapper: without it, the list of concepts stays empty and no error is
    // raised.
    if (const NodoXml *cs = propio(raiz, u"Conceptos")) {
        for (const NodoXml *n : propios(*cs, u"Concepto")) {
            Concepto k;
            k.cantidad = l.imp(*n, u"cantidad", u"Cantidad");
            k.unidad = l.atr(*n, u"unidad", u"Unidad");
            k.noIdentificacion = l.atr(*n, u"noIdentificacion", u"NoIdentificacion");
            k.descripcion = l.atr(*n, u"descripcion", u"Descripcion");
            k.valorUnitario = l.imp(*n, u"valorUnitario", u"ValorUnitario");
            k.importe = l.imp(*n, u"importe", u"Importe");
            k.claveProdServ = n->atributo(u"ClaveProdServ");
            k.claveUnidad = n->atributo(u"ClaveUnidad");
            k.informacionAduanera = aduanas(*n, l);
            if (const NodoXml *p = propio(*n, u"CuentaPredial"))
                k.cuentaPredial = l.atr(*p, u"numero", u"Numero");
            for (const NodoXml *p : propios(*n, u"Parte")) {
                Parte parte;
                parte.cantidad = l.imp(*p, u"cantidad", u"Cantidad");
                parte.unidad = l.atr(*p, u"unidad", u"Unidad");
                parte.noIdentificacion = l.atr(*p, u"noIdentificacion", u"NoIdentificacion");
                parte.descripcion = l.atr(*p, u"descripcion", u"Descripcion");
                parte.valorUnitario = l.imp(*p, u"valorUnitario", u"ValorUnitario");
                parte.importe = l.imp(*p, u"importe", u"Importe");
                parte.informacionAduanera = aduanas(*p, l);
                k.partes.append(std::move(parte));
            }
            c.conceptos.append(std::move(k));
        }
    }
    // Only direct children of the root are considered, so an Impuestos inside a Concepto is not
    // taken for the invoice's. The totals are those the invoice states; they are not added up from
    // the lists.
    if (const NodoXml *i = propio(raiz, u"Impuestos")) {
        c.impuestos.totalImpuestosRetenidos = l.imp(*i, u"totalImpuestosRetenidos", u"TotalImpuestosRetenidos");
        c.impuestos.totalImpuestosTrasladados = l.imp(*i, u"totalImpuestosTrasladados", u"TotalImpuestosTrasladados");
        if (const NodoXml *rs = propio(*i, u"Retenciones"))
            for (const NodoXml *r : propios(*rs, u"Retencion"))
                c.impuestos.retenciones.append({l.atr(*r, u"impuesto", u"Impuesto"), l.imp(*r, u"importe", u"Importe")});
        // The rate is stored as written, without conversion: the same VAT is usually 16.00 in a
        // 3.2 invoice and 0.160000 in a 3.3 one, so whoever uses it must know the version.
        if (const NodoXml *ts = propio(*i, u"Traslados"))
            for (const NodoXml *t : propios(*ts, u"Traslado"))
                c.impuestos.traslados.append({l.atr(*t, u"impuesto", u"Impuesto"), l.imp(*t, u"tasa", u"TasaOCuota"),
                                              l.imp(*t, u"importe", u"Importe"), t->atributo(u"TipoFactor")});
    }
    const NodoXml *comp = propio(raiz, u"Complemento");
    const NodoXml *t = comp ? buscar(*comp, u"TimbreFiscalDigital") : nullptr;
    // The stamp's own namespace, or none of its own (then it takes the invoice's).
    if (t && (t->espacio.compare(QLatin1String(EspacioTimbre), Qt::CaseInsensitive) == 0
              || t->espacio.compare(raiz.espacio, Qt::CaseInsensitive) == 0)) {
        // Reached only by a stamp that passes the namespace test; otherwise c.timbre keeps its
        // default. The spelling is decided again from the stamp itself, because its version is
        // independent of the invoice's.
        Timbre s;
        // 1.0 writes these names in lower case, 1.1 with a capital.
        const bool v11 = t->tieneAtributo(u"Version");
        s.version = t->atributo(v11 ? u"Version" : u"version");
        s.uuid = t->atributo(u"UUID");
        s.fechaTimbrado = t->atributo(u"FechaTimbrado");
        s.rfcProvCertif = t->atributo(u"RfcProvCertif");
        s.selloCfd = t->atributo(v11 ? u"SelloCFD" : u"selloCFD");
        s.noCertificadoSat = t->atributo(v11 ? u"NoCertificadoSAT" : u"noCertificadoSAT");
        s.selloSat = t->atributo(v11 ? u"SelloSAT" : u"selloSAT");
        c.timbre = std::move(s);
    }
    if (const NodoXml *a = propio(raiz, u"Addenda")) {
        // Set for any addenda, even one without an ECFD, in which case c.adenda keeps its default.
        c.tieneAddenda = true;
        if (const NodoXml *e = buscar(*a, u"ECFD"))
            c.adenda = ecfd(*e);
    }
    return c;
}

Comprobante LeerArchivoCfdi(const QString &ruta, const LimitesXml &limites)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("no se pudo leer: %1").arg(f.errorString()));
    // A file of exactly the limit passes: with a limit of 1000 bytes, 1000 are accepted and 1001
    // throw. Testing the size first refuses a large file before any of it is loaded.
    if (f.size() > limites.bytes)
        throw Error(QStringLiteral("el archivo pasa de %1 bytes").arg(limites.bytes));
    // Read no more than the limit even if the file grows meanwhile.
    return LeerCfdi(f.read(limites.bytes + 1), limites);
}

QString PlegarTexto(const QString &texto)
{
    // Each 16-bit unit of the input gives exactly one in the output, so the length never changes
    // and the reserve is enough. For example, "Ñandú Ω" becomes "Nandu ?".
    QString r;
    r.reserve(texto.size());
    // Unit by unit: a character beyond 16 bits folds to one "?" for each of its two halves.
    for (const QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            r += ch;
        } else if (ByteWindows1252(u) < 0) {
            // A negative answer marks a character with no Windows-1252 byte. This test comes
            // before the decomposition, so an accented letter outside that code page becomes "?"
            // and not its base letter.
            r += QLatin1Char('?');
        } else if (ch.decompositionTag() == QChar::Canonical) {
            // Only canonical decompositions are folded: "ñ" splits into "n" and a combining tilde,
            // and the first unit is kept. Characters such as "ª", whose decomposition is of
            // another kind, fall to the last branch and stay as they are.
            const QString d = ch.decomposition();
            r += d.isEmpty() ? ch : d.at(0);
        } else {
            r += ch;
        }
    }
    return r;
}

int FolioEcfd(const Ecfd &ecfd)
{
    // toInt answers 0 on failure, so this flag is what tells a bad folio from a real folio 0.
    bool ok = false;
    // Base 10 is fixed, so leading zeros are harmless: " 0123 " gives 123. Empty text, "12A" and
    // values beyond int, such as 2147483648, all throw.
    const int v = ecfd.folio.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("su Folio no es un número entero: «%1»").arg(ecfd.folio.left(40)));
    return v;
}

} // namespace wexa::facturas
