#pragma once

#include "app/data/dataset.h"
#include "outgoing/services/solicitudes.h"
#include "app/forms/textossql.h"

#include <QSqlDatabase>

// Data module of the regime-change requests: assembles one request from the request tables.
// It works on the connection it is given (the sending job's own).
class TDataModuleCR {
public:
    explicit TDataModuleCR(const QSqlDatabase &db);

    // The request of SOLICITUDES row `skey` with its declarations, their suppliers, invoices and
    // lines, and its 551 lines. Throws wexa::Error with the server's text on a failed read.
    TSolicitud ArmarSolicitud(qint64 skey);

    wexa::Dataset qSolicitudes, qPedimentos, qProveedores, qFacturas, qDetalle, qT505;

    static const wexa::TextosPantalla Sql;
};
