#pragma once

#include "outgoing/services/websoperaciones.h"
#include "app/forms/textossql.h"

#include <QObject>
#include <QSqlDatabase>

// Data module of the special-operations requests; lives for the whole run.
class TSolicitudOE : public QObject {
    Q_OBJECT
public:
    explicit TSolicitudOE(QObject *parent = nullptr);
    ~TSolicitudOE() override;

    // The goods lines of operation `operacionkey` as the request carries them, in the order the
    // database returns them, read on `db` (the sending job's connection). Throws wexa::Error
    // with the server's text.
    ArrayOfMercancias Documento(const QSqlDatabase &db, qint64 operacionkey) const;

    // Kept for the screens that set them; the send does not read them.
    qint64 operacionkey = 0;
    QString folio;

    static const wexa::TextosPantalla Sql;
};

extern TSolicitudOE *SolicitudOE;
