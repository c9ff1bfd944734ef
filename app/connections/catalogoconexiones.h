#pragma once

#include "app/data/connection.h"

#include <QList>
#include <QString>

// One entry of the connection catalogue.
struct EntradaConexion {
    QString server;     // host or socket folder, optionally followed by ":" and the port
    QString database;
    QString user;       // a login, or "WINDOWS" for operating-system authentication
    QString password;   // in clear in memory only; protected in the file
    // A stored password that this workstation's key cannot read: kept as it was, and written
    // back unchanged while no new password is given, so that the old key can still open it.
    QString guardada;
    QString motivo;     // why it could not be read
};

// The catalogue file "OrigenesDAC.VTD" in the user's configuration folder.
QString RutaCatalogoConexiones();

// Reads the catalogue; a missing file is created empty. A password stored in clear by an older
// program is accepted and written protected at the next save; one that cannot be read leaves
// the entry's other fields as they are (see EntradaConexion::guardada). Throws wexa::Error on a
// damaged file.
QList<EntradaConexion> LeerCatalogoConexiones(const QString &ruta);
// Writes the whole catalogue, passwords protected, replacing the file only when complete.
void GuardarCatalogoConexiones(const QString &ruta, const QList<EntradaConexion> &entradas);

// True when `user` names operating-system authentication ("WINDOWS" in any case, nothing else).
bool EsAutenticacionWindows(const QString &user);

// Connection parameters of a set of current fields (each set on its own, never concatenated).
wexa::ConnectionParams ParametrosDeConexion(const QString &server, const QString &database,
                                            const QString &user, const QString &password);

// Protection of stored secrets with a key kept in the user's configuration folder: the folder
// is the user's alone (0700), the key is created readable by its owner only (0600) and never
// written over; a key that others may read, or that is damaged, is refused.
QString ProtegerSecreto(const QString &secreto);
// Returns the clear text; a value without the protection mark is returned as it is.
QString DesprotegerSecreto(const QString &valor);
bool EsSecretoProtegido(const QString &valor);
