/*
 * Fills a test database with one small fixed company through a single exec call that holds several
 * insert statements. The rows go in from parents to children: company and supplier, import
 * declarations and their lines, outgoing documents and their lines, and last the descarga rows
 * that tie an outgoing line to the import line it used up. Declarations, documents and their lines
 * carry explicit keys, so tests can name a row by number and the link columns can be written as
 * literals.
 */
#include "tests/outgoing/services/datosprueba.h"

namespace wexa::test {

void SembrarEmpresa(const TestDatabase &t)
{
    t.exec(QStringLiteral(
        "insert into datosgenerales (denominacion, rfc, callenumero, colonia, codigopostal, entidad, pais)"
        " values ('CABLES DEL NORTE SA DE CV', 'CNO010101AAA', 'AV. INDUSTRIAL 100', 'PARQUE INDUSTRIAL', '32000',"
        " 'CHIHUAHUA', 'MEX');"
        "insert into proveedores (clave, nombre, idfiscal, calle, colonia, entidad, pais)"
        " values ('PROV-001', 'TEXAS WIRE & CABLE INC', 'TWC-741852', '500 MAIN ST', 'DOWNTOWN', 'TX', 'USA');"
        "insert into importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, fecha_ad, cve_pedimento, tc,"
        " pesototalbruto, cveproveedor, descarga, factorme, observaciones) values"
        " (100, '470', '3210', '24 47 3210 4000100', '2024-03-05 10:30', '2024-03-04', 'IN', 17.2354, 1250.5, 'PROV-001',"
        "  'SI', 1, 'SIN OBSERVACIONES'),"
        " (200, '470', '3210', '24 47 3210 4000200', '2024-04-10', '2024-04-09', 'IN', 16.9, 300, 'PROV-001', 'NO', 1, null),"
        " (300, '470', '3210', '24 47 3210 4000300', '2024-05-20', '2024-05-19', 'IN', 17.1, 80, 'PROV-001', 'SI', 1, null);"
        "insert into partidas (partidakey, importacionlink, partida, clave, descripcion, fraccion, cantidad, saldo, unidad,"
        " cantidadt, unidadt, val_comercial, val_aduanal, val_dolares, valorme, factura, fechafactura, montoiva, fpiva,"
        " origen, paisvendedor, proveedor, incoterm) values"
        " (1001, 100, 1, 'CAB-18', 'CABLE CALIBRE 18', '85444999', 100, 40, 'KG', 200, 'KG', 850, 14650, 850, 850,"
        "  'INV-1', '2024-03-01', 2344, 0, 'USA', 'USA', 'PROV-001', 'FCA'),"
        " (1002, 100, 1, 'CAB-20', 'CABLE CALIBRE 20', '85444999', 50, 50, 'KG', 100, 'KG', 400, 6894, 400, 400,"
        "  'INV-1', '2024-03-01', 1103, 0, 'USA', 'USA', 'PROV-001', 'FCA'),"
        " (1003, 100, 2, 'TERM-250', 'TERMINAL 250', '85369099', 1000, 0.001, 'PZA', 1000, 'PZA', 120, 2068, 120, 120,"
        "  'INV-2', '2024-03-02', null, 0, 'CHN', 'USA', 'PROV-001', 'FCA'),"
        " (2001, 200, 1, 'CONN-6P', 'CONECTOR 6 POLOS', '85366999', 20, 10, 'PZA', 20, 'PZA', 29, 490, 29, 29,"
        "  'INV-3', '2024-04-08', 78, 0, 'MEX', 'USA', 'PROV-001', 'FCA'),"
        " (3001, 300, 1, 'CAJA-40', 'CAJA DE CARTON', '48191001', 10, 7, 'PZA', 10, 'PZA', 9.5, 162, 9.5, 9.5,"
        "  'INV-4', '2024-05-18', 26, 0, 'USA', 'USA', 'PROV-001', 'FCA');"
        "insert into salidas (salidakey, documento, cve_pedimento, fecha, aduana, pais, tc, factorme) values"
        " (500, 'CTM-0001', 'CT', '2024-06-01', '470', 'MEX', 18.1, 1),"
        " (600, 'EXP-0600', 'CT', '2024-06-02', '470', 'USA', 18.2, 1),"
        " (700, 'CTM-0700', 'V1', '2024-06-03', '470', 'MEX', 18.3, 1);"
        "insert into psalidas (psalidakey, salidalink, clave, anexo, cantidad, factura, fecha, unidad, fraccion, pu) values"
        " (5001, 500, 'PROD-1', 'A', 60, 'F-500', '2024-05-30', 'PZA', '85443002', 12.5),"
        " (5002, 500, 'PROD-2', 'B', 5, 'F-500', '2024-05-30', 'PZA', '85443002', 3),"
        " (6001, 600, 'PROD-1', 'A', 10, 'F-600', '2024-05-31', 'PZA', '85443002', 12.5),"
        " (7001, 700, 'PROD-3', 'A', 3, 'F-700', '2024-06-01', 'PZA', '48191001', 1);"
        "insert into descarga (salidalink, psalidalink, entradalink, pentradalink, cantutil, cantutilt, saldodesperdicio) values"
        " (500, 5001, 100, 1001, 60, 120, 2),"
        " (500, 5002, 100, 1002, 5, 10, 0),"
        " (600, 6001, 100, 1001, 10, 20, null),"
        " (700, 7001, 300, 3001, 3, 3, 1.5);"));
}

} // namespace wexa::test
