#pragma once

#include "app/data/connection.h"

#include <QObject>
#include <QString>

// The one data module that all screens share: the connections to the company database, the
// signed-in user and the key generator.
class TDescargasdm : public QObject {
    Q_OBJECT
public:
    explicit TDescargasdm(QObject *parent = nullptr);
    ~TDescargasdm() override;

    // Folder of the program file, with its trailing separator.
    QString appdir;
    // Signed-in application user (usuarios.UserID); stamped on what screens save.
    QString usuario;
    // Privilege level of the signed-in user; 1 is the administrator profile.
    int nivel = 0;
    // A user is signed in.
    bool conectado = false;
    // File name read by the warehouse-entries check; nothing sets it.
    QString archivoAsistente;

    // The company database; every screen's datasets use it.
    wexa::Connection MSConnection1{QStringLiteral("MSConnection1")};
    // A second connection to the company database for report screens; it follows MSConnection1.
    wexa::Connection MSConnection2{QStringLiteral("MSConnection2")};
    // The company's VUCEM data: the same database with the VUCEM schema first on the search path.
    wexa::Connection MSConnection3{QStringLiteral("MSConnection3")};

    // Sets the company connection (and the second connection that follows it) and opens it.
    void conectar(const wexa::ConnectionParams &params);
    // The same without opening: both connections closed, holding the new parameters.
    void configurar(const wexa::ConnectionParams &params);
    // Configures MSConnection3 with the credentials of MSConnection1 and the given schema.
    void configurarVucem(const QString &esquemaVucem);

    // Next key of table `tabla` whose key column is `keyfield`; both names come from code.
    // Throws wexa::Error with the server's text when the statement fails.
    qint64 Generador(const QString &tabla, const QString &keyfield);
    // Reserves `cuantos` consecutive keys and returns the first one (bulk writers).
    qint64 GeneradorBloque(const QString &tabla, const QString &keyfield, int cuantos);

    // Refreshes the start messages (table MensajesInicio) in the database.
    void SP_MensajesInicio();

    // Company name and tax id from datosgenerales; empty when closed or missing.
    struct DatosEmpresa {
        QString denominacion;
        QString rfc;
    };
    DatosEmpresa datosEmpresa();

    static const QString qDatosGeneralesSql;
};

extern TDescargasdm *Descargasdm;
