#include "invoices/cfdi.h"

#include "app/data/error.h"
#include "app/data/xmlacotado.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace wexa::facturas {

namespace {

// An element as read: local name, namespace (its own, or its nearest ancestor's when it has
// none, as the CFDI's unprefixed children are matched), attributes by local name, own text.
struct Nodo {
    QString espacio;
    QString nombre;
    QList<std::pair<QString, QString>> atributos;
    QString texto;
    std::vector<Nodo> hijos;

    QString atributo(QStringView n) const
    {
        for (const auto &[k, v] : atributos)
            if (k == n)
                return v;
        return {};
    }
    bool tieneAtributo(QStringView n) const
    {
        for (const auto &a : atributos)
            if (a.first == n)
                return true;
        return false;
    }
    // The first child of that name in this element's namespace.
    const Nodo *hijo(QStringView n) const
    {
        for (const Nodo &h : hijos)
            if (h.nombre == n && h.espacio.compare(espacio, Qt::CaseInsensitive) == 0)
                return &h;
        return nullptr;
    }
    std::vector<const Nodo *> todos(QStringView n) const
    {
        std::vector<const Nodo *> r;
        for (const Nodo &h : hijos)
            if (h.nombre == n && h.espacio.compare(espacio, Qt::CaseInsensitive) == 0)
                r.push_back(&h);
        return r;
    }
    // The text of a child that holds only a value (empty when there is none).
    QString valor(QStringView n) const
    {
        const Nodo *h = hijo(n);
        return h ? h->texto : QString();
    }
    // The first element of that name below this one, in any namespace, depth first.
    const Nodo *buscar(QStringView n) const
    {
        for (const Nodo &h : hijos) {
            if (h.nombre == n)
                return &h;
            if (const Nodo *d = h.buscar(n))
                return d;
        }
        return nullptr;
    }
};

Nodo leerArbol(const QByteArray &xml, const LimitesXml &limites)
{
    if (xml.size() > limites.bytes)
        throw Error(QStringLiteral("el archivo pasa de %1 bytes").arg(limites.bytes));
    if (AtributosMaximosPorElemento(xml) > limites.atributos)
        throw Error(QStringLiteral("un elemento trae más de %1 atributos").arg(limites.atributos));
    QXmlStreamReader lector(xml);
    lector.setEntityExpansionLimit(0);
    std::vector<Nodo> pila;
    std::optional<Nodo> raiz;
    while (!lector.atEnd()) {
        switch (lector.readNext()) {
        case QXmlStreamReader::DTD:
            throw Error(QStringLiteral("declara un tipo de documento (DTD)"));
        case QXmlStreamReader::EntityReference:
            throw Error(QStringLiteral("usa la entidad %1").arg(lector.name().toString()));
        case QXmlStreamReader::StartElement: {
            if (int(pila.size()) >= limites.profundidad)
                throw Error(QStringLiteral("anida más de %1 elementos").arg(limites.profundidad));
            Nodo n;
            n.nombre = lector.name().toString();
            n.espacio = lector.namespaceUri().toString();
            if (n.espacio.isEmpty() && !pila.empty())
                n.espacio = pila.back().espacio;
            const QXmlStreamAttributes atributos = lector.attributes();
            n.atributos.reserve(atributos.size());
            for (const QXmlStreamAttribute &a : atributos)
                n.atributos.append({a.name().toString(), a.value().toString()});
            pila.push_back(std::move(n));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!pila.empty())
                pila.back().texto += lector.text();
            break;
        case QXmlStreamReader::EndElement: {
            Nodo n = std::move(pila.back());
            pila.pop_back();
            if (pila.empty())
                raiz = std::move(n);
            else
                pila.back().hijos.push_back(std::move(n));
            break;
        }
        default:
            break;
        }
    }
    // The reader's own texts are English: the user reads where the file breaks.
    if (lector.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        throw Error(QStringLiteral("no es un XML bien formado (línea %1: el archivo termina antes de cerrar sus elementos)")
                        .arg(lector.lineNumber()));
    if (lector.hasError())
        throw Error(QStringLiteral("no es un XML bien formado (línea %1, columna %2)").arg(lector.lineNumber()).arg(lector.columnNumber()));
    if (!raiz)
        throw Error(QStringLiteral("no contiene ningún elemento"));
    return std::move(*raiz);
}

Importe importe(const Nodo &n, QStringView nombre)
{
    const QString t = n.atributo(nombre);
    if (t.isEmpty())
        return std::nullopt;
    if (auto d = Decimal::parse(t))
        return d;
    throw Error(QStringLiteral("el importe %1 de %2 no es un número: «%3»").arg(nombre, n.nombre, t.left(40)));
}

// The attribute under its 3.2 or its 3.3 name.
struct Lector {
    bool v33;
    QString atr(const Nodo &n, QStringView v32, QStringView v33n) const { return n.atributo(v33 ? v33n : v32); }
    Importe imp(const Nodo &n, QStringView v32, QStringView v33n) const { return importe(n, v33 ? v33n : v32); }
};

Ubicacion ubicacion(const Nodo *n)
{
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

QList<InformacionAduanera> aduanas(const Nodo &n, const Lector &l)
{
    QList<InformacionAduanera> r;
    for (const Nodo *a : n.todos(u"InformacionAduanera"))
        r.append({l.atr(*a, u"numero", u"NumeroPedimento"), a->atributo(u"fecha"), a->atributo(u"aduana")});
    return r;
}

void escribirSinPrefijos(QXmlStreamWriter &w, const Nodo &n)
{
    w.writeStartElement(n.nombre);
    for (const auto &[k, v] : n.atributos)
        w.writeAttribute(k, v);
    if (n.hijos.empty()) {
        w.writeCharacters(n.texto);
    } else {
        for (const Nodo &h : n.hijos)
            escribirSinPrefijos(w, h);
    }
    w.writeEndElement();
}

// ECFD children are matched by local name alone: issuers write them with the "ecfd" prefix, with
// a default namespace, or with none.
const Nodo *hijoEcfd(const Nodo *n, QStringView nombre)
{
    if (!n)
        return nullptr;
    for (const Nodo &h : n->hijos)
        if (h.nombre == nombre)
            return &h;
    return nullptr;
}

std::vector<const Nodo *> hijosEcfd(const Nodo *n, QStringView nombre)
{
    std::vector<const Nodo *> r;
    if (n)
        for (const Nodo &h : n->hijos)
            if (h.nombre == nombre)
                r.push_back(&h);
    return r;
}

QString valorEcfd(const Nodo *n, QStringView nombre)
{
    const Nodo *h = hijoEcfd(n, nombre);
    return h ? h->texto : QString();
}

Ecfd ecfd(const Nodo &raiz)
{
    Ecfd e;
    e.version = raiz.atributo(u"version");
    const Nodo *doc = hijoEcfd(&raiz, u"Documento");
    if (doc) {
        e.documentoId = doc->atributo(u"ID");
        e.timeStamp = valorEcfd(doc, u"TimeStamp");
    }
    const Nodo *enc = hijoEcfd(doc, u"Encabezado");
    const Nodo *id = hijoEcfd(enc, u"IdDoc");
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
    const Nodo *emi = hijoEcfd(enc, u"ExEmisor");
    e.rfcEmisor = valorEcfd(emi, u"RFCEmisor");
    e.nmbEmisor = valorEcfd(emi, u"NmbEmisor");
    e.sucursalEmisor = valorEcfd(emi, u"Sucursal");
    const Nodo *rec = hijoEcfd(enc, u"ExReceptor");
    e.rfcRecep = valorEcfd(rec, u"RFCRecep");
    e.nmbRecep = valorEcfd(rec, u"NmbRecep");
    e.cdgGlnRecep = valorEcfd(rec, u"CdgGLNRecep");
    e.sucursalRecep = valorEcfd(rec, u"Sucursal");
    const Nodo *tot = hijoEcfd(enc, u"Totales");
    e.moneda = valorEcfd(tot, u"Moneda");
    e.fctConv = valorEcfd(tot, u"FctConv");
    e.subTotal = valorEcfd(tot, u"SubTotal");
    e.mntDcto = valorEcfd(tot, u"MntDcto");
    e.mntRcgo = valorEcfd(tot, u"MntRcgo");
    e.mntImp = valorEcfd(tot, u"MntImp");
    e.vlrPagar = valorEcfd(tot, u"VlrPagar");
    for (const Nodo *d : hijosEcfd(doc, u"Detalle")) {
        DetalleEcfd l;
        l.nroLinDet = valorEcfd(d, u"NroLinDet");
        for (const Nodo *c : hijosEcfd(d, u"CdgItem"))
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
    const Nodo *per = hijoEcfd(&raiz, u"Personalizados");
    for (const Nodo *c : hijosEcfd(per, u"campoString"))
        e.camposTexto.append({c->atributo(u"name"), c->texto});
    for (const Nodo *c : hijosEcfd(per, u"campoNumero"))
        e.camposNumero.append({c->atributo(u"name"), c->texto});
    QXmlStreamWriter w(&e.texto);
    escribirSinPrefijos(w, raiz);
    return e;
}

} // namespace

Comprobante LeerCfdi(const QByteArray &xml, const LimitesXml &limites)
{
    const Nodo raiz = leerArbol(xml, limites);
    if (raiz.nombre != QLatin1String("Comprobante")
        || raiz.espacio.compare(QLatin1String(EspacioCfdi), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("no es un CFDI: su raíz no es un Comprobante del espacio %1").arg(QLatin1String(EspacioCfdi)));

    Comprobante c;
    // 3.3 writes its attribute names with a capital letter, beginning with the version's own.
    const Lector l{raiz.tieneAtributo(u"Version") && !raiz.tieneAtributo(u"version")};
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

    if (const Nodo *e = raiz.hijo(u"Emisor")) {
        c.emisor.rfc = l.atr(*e, u"rfc", u"Rfc");
        c.emisor.nombre = l.atr(*e, u"nombre", u"Nombre");
        c.emisor.domicilioFiscal = ubicacion(e->hijo(u"DomicilioFiscal"));
        c.emisor.expedidoEn = ubicacion(e->hijo(u"ExpedidoEn"));
        if (l.v33) {
            if (e->tieneAtributo(u"RegimenFiscal"))
                c.emisor.regimenes << e->atributo(u"RegimenFiscal");
        } else {
            for (const Nodo *r : e->todos(u"RegimenFiscal"))
                c.emisor.regimenes << r->atributo(u"Regimen");
        }
    }
    if (const Nodo *r = raiz.hijo(u"Receptor")) {
        c.receptor.rfc = l.atr(*r, u"rfc", u"Rfc");
        c.receptor.nombre = l.atr(*r, u"nombre", u"Nombre");
        c.receptor.domicilio = ubicacion(r->hijo(u"Domicilio"));
        c.receptor.usoCfdi = r->atributo(u"UsoCFDI");
    }
    if (const Nodo *cs = raiz.hijo(u"Conceptos")) {
        for (const Nodo *n : cs->todos(u"Concepto")) {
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
            if (const Nodo *p = n->hijo(u"CuentaPredial"))
                k.cuentaPredial = l.atr(*p, u"numero", u"Numero");
            for (const Nodo *p : n->todos(u"Parte")) {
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
    if (const Nodo *i = raiz.hijo(u"Impuestos")) {
        c.impuestos.totalImpuestosRetenidos = l.imp(*i, u"totalImpuestosRetenidos", u"TotalImpuestosRetenidos");
        c.impuestos.totalImpuestosTrasladados = l.imp(*i, u"totalImpuestosTrasladados", u"TotalImpuestosTrasladados");
        if (const Nodo *rs = i->hijo(u"Retenciones"))
            for (const Nodo *r : rs->todos(u"Retencion"))
                c.impuestos.retenciones.append({l.atr(*r, u"impuesto", u"Impuesto"), l.imp(*r, u"importe", u"Importe")});
        if (const Nodo *ts = i->hijo(u"Traslados"))
            for (const Nodo *t : ts->todos(u"Traslado"))
                c.impuestos.traslados.append({l.atr(*t, u"impuesto", u"Impuesto"), l.imp(*t, u"tasa", u"TasaOCuota"),
                                              l.imp(*t, u"importe", u"Importe"), t->atributo(u"TipoFactor")});
    }
    const Nodo *comp = raiz.hijo(u"Complemento");
    const Nodo *t = comp ? comp->buscar(u"TimbreFiscalDigital") : nullptr;
    // The stamp's own namespace, or none of its own (then it takes the invoice's).
    if (t && (t->espacio.compare(QLatin1String(EspacioTimbre), Qt::CaseInsensitive) == 0
              || t->espacio.compare(raiz.espacio, Qt::CaseInsensitive) == 0)) {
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
    if (const Nodo *a = raiz.hijo(u"Addenda")) {
        c.tieneAddenda = true;
        if (const Nodo *e = a->buscar(u"ECFD"))
            c.adenda = ecfd(*e);
    }
    return c;
}

Comprobante LeerArchivoCfdi(const QString &ruta, const LimitesXml &limites)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("no se pudo leer: %1").arg(f.errorString()));
    if (f.size() > limites.bytes)
        throw Error(QStringLiteral("el archivo pasa de %1 bytes").arg(limites.bytes));
    // Read no more than the limit even if the file grows meanwhile.
    return LeerCfdi(f.read(limites.bytes + 1), limites);
}

QString PlegarTexto(const QString &texto)
{
    // Windows-1252 where it differs from Latin-1.
    static constexpr char16_t k1252[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                         0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                         0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178,
                                         0x0081, 0x008D, 0x008F, 0x0090, 0x009D};
    QString r;
    r.reserve(texto.size());
    for (const QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            r += ch;
            continue;
        }
        bool cabe = u >= 0xA0 && u <= 0xFF;
        for (const char16_t w : k1252)
            cabe = cabe || u == w;
        if (!cabe) {
            r += QLatin1Char('?');
            continue;
        }
        if (ch.decompositionTag() == QChar::Canonical) {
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
    bool ok = false;
    const int v = ecfd.folio.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("su Folio no es un número entero: «%1»").arg(ecfd.folio.left(40)));
    return v;
}

} // namespace wexa::facturas
